// The small rules of downloads: charsets, data addresses, status codes,
// freshness and write errors.
#include <platform/DownloadHelpers.h>
#include <platform/InetErrors.h>
#include <platform/UrlCache.h>

#include <QTest>

#include <cerrno>

using namespace lingwin;

// Table-driven checks of the download helper functions, fed inputs directly with no network or
// files.
class TestDownloadHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The charset comes only from a parameter after the media type, matched regardless of case,
    // unquoted, and returned in lower case. The last row shows that "charset=" inside the type
    // itself is ignored.
    void charset_data() {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("charset");
        QTest::newRow("plain") << "text/html; charset=windows-1251"
                               << "windows-1251";
        QTest::newRow("quoted, upper") << "text/html;CHARSET=\"KOI8-R\""
                                       << "koi8-r";
        QTest::newRow("among others") << "text/html; q=1; charset = utf-8 ; x=y"
                                      << "utf-8";
        QTest::newRow("none") << "text/html"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a parameter") << "text/charset=x"
                                         << "";
    }
    void charset() {
        QFETCH(QString, contentType);
        QFETCH(QString, charset);
        QCOMPARE(CharsetFromContentType(contentType), charset);
    }

    // Without a type the default is text/plain;charset=US-ASCII. A type made only of parameters
    // gets text/plain prepended. ";base64" is dropped from the returned type.
    void dataUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("escaped") << "data:text/html,%3Cb%3Ehi%3C%2Fb%3E" << true << "text/html"
                                 << QByteArray("<b>hi</b>");
        QTest::newRow("base64") << "data:text/plain;charset=koi8-r;base64,aGk=" << true
                                << "text/plain;charset=koi8-r" << QByteArray("hi");
        QTest::newRow("default type")
            << "data:,x" << true << "text/plain;charset=US-ASCII" << QByteArray("x");
        QTest::newRow("parameters only")
            << "data:;charset=utf-8,x" << true << "text/plain;charset=utf-8" << QByteArray("x");
        // A missing comma, invalid base64, or a scheme other than data: makes the decoder return
        // false.
        QTest::newRow("no comma") << "data:text/html" << false << "" << QByteArray();
        QTest::newRow("bad base64") << "data:;base64,a*b" << false << "" << QByteArray();
        QTest::newRow("not data") << "http://a/,x" << false << "" << QByteArray();
    }
    void dataUrl() {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QString gotType;
        QByteArray gotBytes;
        QCOMPARE(DecodeDataUrl(url, gotType, gotBytes), ok);
        // The outputs are compared only on success.
        if (ok) {
            QCOMPARE(gotType, type);
            QCOMPARE(gotBytes, bytes);
        }
    }

    // 2xx and 304 succeed, and 404 and 410 both mean not found. Statuses without a specific code,
    // such as 500 and 300, fall to the generic download failure.
    void httpStatus_data() {
        QTest::addColumn<long>("status");
        QTest::addColumn<HRESULT>("hr");
        QTest::newRow("200") << 200L << S_OK;
        QTest::newRow("204") << 204L << S_OK;
        QTest::newRow("304") << 304L << S_OK;
        QTest::newRow("401") << 401L << INET_E_AUTHENTICATION_REQUIRED;
        QTest::newRow("403") << 403L << E_ACCESSDENIED;
        QTest::newRow("404") << 404L << INET_E_RESOURCE_NOT_FOUND;
        QTest::newRow("410") << 410L << INET_E_RESOURCE_NOT_FOUND;
        QTest::newRow("504") << 504L << INET_E_CONNECTION_TIMEOUT;
        QTest::newRow("500") << 500L << INET_E_DOWNLOAD_FAILURE;
        QTest::newRow("300") << 300L << INET_E_DOWNLOAD_FAILURE;
    }
    void httpStatus() {
        QFETCH(long, status);
        QFETCH(HRESULT, hr);
        QCOMPARE(HttpStatusToHResult(status), hr);
    }

    void freshness_data() {
        QTest::addColumn<QString>("cacheControl");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<qint64>("seconds"); // -1: must be checked
        QTest::newRow("max-age") << "public, max-age=600"
                                 << "" << qint64(600);
        // max-age takes precedence: 60 seconds, even though Expires is an hour after the fixed
        // now.
        QTest::newRow("max-age wins over expires") << "max-age=60"
                                                   << "Sat, 12 Dec 2026 13:00:00 GMT" << qint64(60);
        QTest::newRow("expires") << ""
                                 << "Sat, 12 Dec 2026 13:00:00 GMT" << qint64(3600);
        // An Expires time before now is treated the same as an unparsable date: revalidate.
        QTest::newRow("expired") << ""
                                 << "Sat, 12 Dec 2026 11:00:00 GMT" << qint64(-1);
        QTest::newRow("bad date") << ""
                                  << "tomorrow" << qint64(-1);
        // no-cache forces revalidation even alongside max-age=600.
        QTest::newRow("no-cache") << "no-cache, max-age=600"
                                  << "" << qint64(-1);
        QTest::newRow("no-store") << "no-store"
                                  << "" << qint64(-1);
        // A zero max-age gives no fresh period at all.
        QTest::newRow("max-age=0") << "max-age=0"
                                   << "" << qint64(-1);
        QTest::newRow("nothing") << ""
                                 << "" << qint64(-1);
    }
    void freshness() {
        QFETCH(QString, cacheControl);
        QFETCH(QString, expires);
        QFETCH(qint64, seconds);
        // A fixed now of 12:00 UTC makes the Expires rows exact: 13:00 GMT is 3600 seconds ahead.
        const QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        const QDateTime until = FreshUntil(cacheControl, expires, now);
        if (seconds < 0)
            QVERIFY(!until.isValid());
        else
            QCOMPARE(now.secsTo(until), seconds);
    }

    // ENOSPC and EDQUOT both map to a full medium, and EIO maps to a write fault.
    void writeErrors() {
        QCOMPARE(WriteErrorToHResult(ENOSPC), STG_E_MEDIUMFULL);
        QCOMPARE(WriteErrorToHResult(EDQUOT), STG_E_MEDIUMFULL);
        QCOMPARE(WriteErrorToHResult(EIO), STG_E_WRITEFAULT);
        // All three codes must be negative, so FAILED treats them as errors.
        QVERIFY(STG_E_MEDIUMFULL < 0 && STG_E_WRITEFAULT < 0 && E_FILE_TOO_LARGE < 0);
    }
};

QTEST_MAIN(TestDownloadHelpers)
#include "test_download_helpers.moc"
