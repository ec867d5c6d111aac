// The download worker against a loopback server: results, the URL cache,
// conditional requests, abort, limits and what is left on disk.
#include "LoopbackServer.h"

#include <platform/DownloadThread.h>
#include <platform/InetErrors.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// Returns a marker instead of empty bytes when the file can't be opened, so a missing file never
// matches an expected body.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Polls as the translation driver does: the window's events keep running.
CDownloadResult Download(const QString& url, CUrlCache& cache, const CDownloadSettings& settings = {}) {
    CDownloadThread worker(url, cache, settings);
    // A worker whose thread fails to start yields a default-constructed result.
    if (!worker.CreateThread())
        return {};
    QElapsedTimer timer;
    timer.start();
    // qWait keeps this thread's event loop running, and with it the loopback server, which lives
    // in the same thread as the test.
    while (!worker.IsFinished() && timer.elapsed() < 60000)
        QTest::qWait(5);
    CDownloadResult result = worker.GetResult();
    worker.Release();
    return result;
}

// Files a failed download could have left behind in the cache folder.
QStringList Leftovers(const QString& dir) {
    // Only *.part files count; finished cache entries from earlier tests stay in the shared folder
    // and are not leftovers.
    return QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files);
}

CDownloadSettings Direct() {
    CDownloadSettings s;
    s.strProxy.clear(); // loopback only, whatever the machine's proxy is
    // A long stall timeout, so that only stalledServerTimesOut, which sets its own, can hit it.
    s.nStallTimeoutMs = 60000;
    return s;
}

} // namespace

class TestDownloadThread : public QObject {
    Q_OBJECT

private:
    // Every test uses the same urlcache folder inside this directory, so cache entries persist
    // from one test to the next.
    QTemporaryDir m_tmp;
    CLoopbackServer m_server;
    // /etag serves these. conditionalRequestUsesCachedCopy changes them between downloads to
    // present a changed page.
    QByteArray m_etagBody = "<p>first</p>";
    QByteArray m_etag = "\"v1\"";
    // Sockets held open by the stall routes, aborted in cleanupTestCase.
    QList<QTcpSocket*> m_stalled;

    QString CacheDir() const { return m_tmp.filePath(QStringLiteral("urlcache")); }

private Q_SLOTS:
    // Routes are set once for all tests; /nowhere is left unrouted so the server answers 404.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_server.Route("/page", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(
                s, CLoopbackServer::Response("200 OK", "Content-Type: text/html\r\n", "<b>hi</b>"));
        });
        m_server.Route("/cp1251", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(
                s, CLoopbackServer::Response("200 OK", "Content-Type: text/html; charset=windows-1251\r\n",
                                             "<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>"));
        });
        m_server.Route("/gone", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(s, CLoopbackServer::Response("410 Gone", "", "gone"));
        });
        m_server.Route("/forbidden", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(s, CLoopbackServer::Response("403 Forbidden", "", "no"));
        });
        m_server.Route("/broken", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(s, CLoopbackServer::Response("500 Internal Server Error", "", "oops"));
        });
        m_server.Route("/reset", [](QTcpSocket* s, const CLoopbackRequest&) { CLoopbackServer::Reset(s); });
        m_server.Route("/reset-midway", [](QTcpSocket* s, const CLoopbackRequest&) {
            // Announces 100000 bytes, sends 5000, then resets, so the client sees the transfer cut
            // short.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, 'x'));
            s->flush();
            CLoopbackServer::Reset(s);
        });
        // Keeps the socket and never answers.
        m_server.Route("/stall", [this](QTcpSocket* s, const CLoopbackRequest&) { m_stalled.append(s); });
        m_server.Route("/stall-body", [this](QTcpSocket* s, const CLoopbackRequest&) {
            // Sends headers and 1000 of the announced 100000 bytes, then goes silent. This
            // triggers the stall timeout, or lets an abort land mid-body.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(1000, 'x'));
            m_stalled.append(s);
        });
        m_server.Route("/big", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(s, CLoopbackServer::Response("200 OK", "", QByteArray(5000, 'b')));
        });
        m_server.Route("/big-unannounced", [](QTcpSocket* s, const CLoopbackRequest&) {
            // No length: only counting the bytes can stop it.
            s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'b'));
            s->disconnectFromHost();
        });
        m_server.Route("/etag", [this](QTcpSocket* s, const CLoopbackRequest& r) {
            // Answers 304 when If-None-Match equals the current tag. Otherwise it sends the full
            // page with ETag and Last-Modified for the next conditional request.
            if (r.headers.value("if-none-match") == m_etag)
                CLoopbackServer::Answer(s, "HTTP/1.1 304 Not Modified\r\nETag: " + m_etag +
                                               "\r\nConnection: close\r\n\r\n");
            else
                CLoopbackServer::Answer(s, CLoopbackServer::Response(
                                               "200 OK",
                                               "Content-Type: text/html; charset=koi8-r\r\nETag: " + m_etag +
                                                   "\r\nLast-Modified: Sat, 12 Dec 2026 10:00:00 GMT\r\n",
                                               m_etagBody));
        });
        m_server.Route("/fresh", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(
                s, CLoopbackServer::Response("200 OK",
                                             "Content-Type: text/html\r\nCache-Control: max-age=3600\r\n",
                                             "<p>fresh</p>"));
        });
        // Redirects to /page on this same server, built from the live port.
        m_server.Route("/redirect", [this](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(
                s, CLoopbackServer::Response("302 Found",
                                             "Location: " + m_server.Url("/page").toLatin1() + "\r\n", ""));
        });
        // Redirects to a file: address, which the test expects to be refused as an unknown
        // protocol.
        m_server.Route("/to-file", [](QTcpSocket* s, const CLoopbackRequest&) {
            CLoopbackServer::Answer(
                s, CLoopbackServer::Response("302 Found", "Location: file:///etc/hostname\r\n", ""));
        });
    }

    void cleanupTestCase() {
        // Aborting the kept sockets closes connections the stall routes never finished.
        for (QTcpSocket* s : std::as_const(m_stalled))
            if (s)
                s->abort();
    }

    // Checks the cached file byte for byte and its permissions, along with the reported status,
    // charset and content type.
    void successFillsCacheAndCharset() {
        CUrlCache cache(CacheDir());
        const CDownloadResult r = Download(m_server.Url("/cp1251"), cache, Direct());
        QCOMPARE(r.hr, S_OK);
        QCOMPARE(r.nHttpStatus, 200L);
        QCOMPARE(r.strCharset, QStringLiteral("windows-1251"));
        QCOMPARE(r.strContentType, QStringLiteral("text/html; charset=windows-1251"));
        QVERIFY(r.strPath.startsWith(CacheDir() + u'/'));
        QCOMPARE(ReadAll(r.strPath), QByteArray("<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>"));
        // Neither group nor others may read the cached file, and others may not list or enter the
        // cache folder.
        QCOMPARE(QFileInfo(r.strPath).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(CacheDir()).permissions() & (QFile::ExeOther | QFile::ReadOther),
                 QFile::Permissions());
    }

    void redirectIsFollowed() {
        CUrlCache cache(CacheDir());
        const CDownloadResult r = Download(m_server.Url("/redirect"), cache, Direct());
        QCOMPARE(r.hr, S_OK);
        QCOMPARE(ReadAll(r.strPath), QByteArray("<b>hi</b>"));
    }

    // Each row must produce its code, an empty path, and no *.part file in the cache.
    void failuresGiveCodeAndNoFile_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<HRESULT>("expected");
        QTest::newRow("404") << m_server.Url("/nowhere") << INET_E_RESOURCE_NOT_FOUND;
        QTest::newRow("410") << m_server.Url("/gone") << INET_E_RESOURCE_NOT_FOUND;
        QTest::newRow("403") << m_server.Url("/forbidden") << E_ACCESSDENIED;
        QTest::newRow("500") << m_server.Url("/broken") << INET_E_DOWNLOAD_FAILURE;
        QTest::newRow("reset") << m_server.Url("/reset") << INET_E_DOWNLOAD_FAILURE;
        QTest::newRow("reset midway") << m_server.Url("/reset-midway") << INET_E_DOWNLOAD_FAILURE;
        QTest::newRow("redirect to a local file") << m_server.Url("/to-file") << INET_E_UNKNOWN_PROTOCOL;
        // These rows use no network: an unsupported scheme, a data: address whose base64 does not
        // decode, and a local file that does not exist.
        QTest::newRow("unknown scheme") << QStringLiteral("javascript:alert(1)") << INET_E_UNKNOWN_PROTOCOL;
        QTest::newRow("bad data") << QStringLiteral("data:text/html;base64,@@@") << INET_E_INVALID_URL;
        QTest::newRow("missing file")
            << QStringLiteral("file:///no/such/file.html") << INET_E_RESOURCE_NOT_FOUND;
    }
    void failuresGiveCodeAndNoFile() {
        QFETCH(QString, url);
        QFETCH(HRESULT, expected);
        CUrlCache cache(CacheDir());
        const CDownloadResult r = Download(url, cache, Direct());
        QCOMPARE(r.hr, expected);
        QVERIFY(r.strPath.isEmpty());
        QCOMPARE(Leftovers(CacheDir()), QStringList());
    }

    void refusedConnection() {
        // Binds a server only to get a free port, then destroys it, so connecting to that port is
        // refused.
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress(QHostAddress::LocalHost), 0));
            port = closed.serverPort();
        }
        CUrlCache cache(CacheDir());
        const CDownloadResult r = Download(QStringLiteral("http://127.0.0.1:%1/").arg(port), cache, Direct());
        QCOMPARE(r.hr, INET_E_CANNOT_CONNECT);
    }

    void sizeLimit_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("announced") << QByteArray("/big");
        QTest::newRow("unannounced") << QByteArray("/big-unannounced");
    }
    // Both rows fail at a 1000-byte limit. They succeed when the limit equals the 5000-byte body,
    // so the limit is inclusive.
    void sizeLimit() {
        QFETCH(QByteArray, path);
        CUrlCache cache(CacheDir());
        CDownloadSettings settings = Direct();
        settings.nMaxBytes = 1000;
        const CDownloadResult r = Download(m_server.Url(path), cache, settings);
        QCOMPARE(r.hr, E_FILE_TOO_LARGE);
        QVERIFY(r.strPath.isEmpty());
        QCOMPARE(Leftovers(CacheDir()), QStringList());
        settings.nMaxBytes = 5000;
        QCOMPARE(Download(m_server.Url(path), cache, settings).hr, S_OK);
    }

    void stalledServerTimesOut() {
        CUrlCache cache(CacheDir());
        CDownloadSettings settings = Direct();
        // 300 ms of silence after the first 1000 body bytes must end the download with a timeout
        // and leave no file.
        settings.nStallTimeoutMs = 300;
        const CDownloadResult r = Download(m_server.Url("/stall-body"), cache, settings);
        QCOMPARE(r.hr, INET_E_CONNECTION_TIMEOUT);
        QVERIFY(r.strPath.isEmpty());
        QCOMPARE(Leftovers(CacheDir()), QStringList());
    }

    void abortWhileServerStalls_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("no answer") << QByteArray("/stall");
        QTest::newRow("half a body") << QByteArray("/stall-body");
    }
    void abortWhileServerStalls() {
        QFETCH(QByteArray, path);
        CUrlCache cache(CacheDir());
        // Taking the count first lets the wait below detect this request, even though earlier
        // tests hit the same path.
        const int before = m_server.Count(path);
        QElapsedTimer timer;
        {
            CDownloadThread worker(m_server.Url(path), cache, Direct());
            QVERIFY(worker.CreateThread());
            // Waits until the server has the request, so the abort lands during the stalled
            // transfer rather than before it.
            QTRY_COMPARE_WITH_TIMEOUT(m_server.Count(path), before + 1, 10000);
            QTest::qWait(200); // let it sit in the stalled transfer
            QVERIFY(!worker.IsFinished());
            worker.Abort(true);
            QVERIFY(worker.IsFinished()); // the caller gives up at once
            QCOMPARE(worker.GetStatus(), E_ABORT);
            QVERIFY(worker.GetPath().isEmpty());
            worker.Release();
            // Timing starts after Release, so it measures only the join done when the worker
            // leaves scope.
            timer.start();
        } // joins the thread
        QVERIFY2(timer.elapsed() < 5000, "the worker did not end after the abort");
        QCOMPARE(Leftovers(CacheDir()), QStringList());
    }

    void abortBeforeStartSkipsDownload() {
        CUrlCache cache(CacheDir());
        const int before = m_server.Count("/page");
        CDownloadThread worker(m_server.Url("/page"), cache, Direct());
        // Aborting before CreateThread: the thread still starts, but the worker must be finished
        // with E_ABORT at once and never contact the server.
        worker.Abort(true);
        QVERIFY(worker.CreateThread());
        QVERIFY(worker.IsFinished());
        QCOMPARE(worker.GetStatus(), E_ABORT);
        worker.Release();
        // Gives any stray request time to reach the server before the count is compared.
        QTest::qWait(100);
        QCOMPARE(m_server.Count("/page"), before);
    }

    void abortAfterTheEndKeepsTheResult() {
        CUrlCache cache(CacheDir());
        CDownloadThread worker(m_server.Url("/page"), cache, Direct());
        QVERIFY(worker.CreateThread());
        QTRY_VERIFY_WITH_TIMEOUT(worker.IsFinished(), 30000);
        // Aborting a finished worker, with either argument, must keep its S_OK result and its
        // file.
        worker.Abort(false);
        QVERIFY(worker.IsFinished());
        worker.Abort(true);
        QCOMPARE(worker.GetStatus(), S_OK);
        QCOMPARE(ReadAll(worker.GetPath()), QByteArray("<b>hi</b>"));
        worker.Release();
    }

    // Leaving scope without Release, while the server stalls, must still end the thread within 5
    // seconds.
    void destroyingUnreleasedWorkerEndsThread() {
        CUrlCache cache(CacheDir());
        QElapsedTimer timer;
        {
            CDownloadThread worker(m_server.Url("/stall"), cache, Direct());
            QVERIFY(worker.CreateThread());
            QTest::qWait(100);
            timer.start();
        }
        QVERIFY(timer.elapsed() < 5000);
    }

    // Three downloads through one cache: a fresh fetch, a revalidation answered 304, and a full
    // fetch after the tag changes.
    void conditionalRequestUsesCachedCopy() {
        CUrlCache cache(CacheDir());
        // Reset here because these members keep whatever an earlier run of the test left.
        m_etag = "\"v1\"";
        m_etagBody = "<p>first</p>";
        const CDownloadResult first = Download(m_server.Url("/etag"), cache, Direct());
        QCOMPARE(first.hr, S_OK);
        QVERIFY(!first.bFromCache);

        const CDownloadResult second = Download(m_server.Url("/etag"), cache, Direct());
        // The second request carries the ETag and Last-Modified taken from the first response.
        QCOMPARE(m_server.Requests().last().headers.value("if-none-match"), m_etag);
        QCOMPARE(m_server.Requests().last().headers.value("if-modified-since"),
                 QByteArray("Sat, 12 Dec 2026 10:00:00 GMT"));
        QCOMPARE(second.hr, S_OK);
        QCOMPARE(second.nHttpStatus, 304L);
        QVERIFY(second.bFromCache);
        // A 304 reuses the same cached file and keeps the first response's charset.
        QCOMPARE(second.strPath, first.strPath);
        QCOMPARE(second.strCharset, QStringLiteral("koi8-r"));
        QCOMPARE(ReadAll(second.strPath), QByteArray("<p>first</p>"));

        m_etag = "\"v2\"";
        m_etagBody = "<p>second</p>";
        const CDownloadResult third = Download(m_server.Url("/etag"), cache, Direct());
        QCOMPARE(third.hr, S_OK);
        QVERIFY(!third.bFromCache);
        QCOMPARE(ReadAll(third.strPath), QByteArray("<p>second</p>"));
    }

    void freshCopyNeedsNoRequest() {
        // The cache reads the time from now, captured by reference, so the test can move the
        // clock.
        QDateTime now = QDateTime::currentDateTimeUtc();
        CUrlCache cache(CacheDir(), [&now] { return now; });
        QCOMPARE(Download(m_server.Url("/fresh"), cache, Direct()).hr, S_OK);
        const int after = m_server.Count("/fresh");
        // The fragment is expected not to affect the cache lookup: "/fresh#part" is served from
        // the copy stored for "/fresh" without any request.
        const CDownloadResult again = Download(m_server.Url("/fresh#part"), cache, Direct());
        QCOMPARE(again.hr, S_OK);
        QVERIFY(again.bFromCache);
        QCOMPARE(m_server.Count("/fresh"), after);
        now = now.addSecs(7200); // past max-age: ask again
        QCOMPARE(Download(m_server.Url("/fresh"), cache, Direct()).hr, S_OK);
        QCOMPARE(m_server.Count("/fresh"), after + 1);
    }

    void offlineServesOnlyTheCache() {
        CUrlCache cache(CacheDir());
        QCOMPARE(Download(m_server.Url("/page"), cache, Direct()).hr, S_OK);
        CDownloadSettings offline = Direct();
        offline.bOffline = true;
        const int requests = m_server.Requests().size();
        const CDownloadResult cached = Download(m_server.Url("/page"), cache, offline);
        QCOMPARE(cached.hr, S_OK);
        QVERIFY(cached.bFromCache);
        QCOMPARE(ReadAll(cached.strPath), QByteArray("<b>hi</b>"));
        // A query the cache has never stored, so the lookup must miss.
        const CDownloadResult missing = Download(m_server.Url("/cp1251?never-fetched"), cache, offline);
        QCOMPARE(missing.hr, INET_E_DATA_NOT_AVAILABLE);
        QVERIFY(missing.strPath.isEmpty());
        QCOMPARE(m_server.Requests().size(), requests);
    }

    void dataAndFileAddresses() {
        CUrlCache cache(CacheDir());
        // The body is base64-encoded into a data: address, and the charset is expected back in
        // lower case.
        const QByteArray html = "<p>\xd0\x9f\xd1\x80\xd0\xb8</p>";
        const CDownloadResult data = Download(QStringLiteral("data:text/html;charset=UTF-8;base64,") +
                                                  QString::fromLatin1(html.toBase64()),
                                              cache, Direct());
        QCOMPARE(data.hr, S_OK);
        QCOMPARE(data.strCharset, QStringLiteral("utf-8"));
        QCOMPARE(ReadAll(data.strPath), html);

        const QString local = m_tmp.filePath(QStringLiteral("a page.html"));
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("local");
        f.close();
        // The space is sent as %20, so the address must be decoded to find the file. Default
        // settings are used here.
        const CDownloadResult file =
            Download(QStringLiteral("file://") + local.toUtf8().replace(' ', "%20"), cache);
        QCOMPARE(file.hr, S_OK);
        QCOMPARE(file.strPath, local); // read in place, not copied
    }

    void failedWriteLeavesNothing() {
        // A helper process whose files may not grow past 1000 bytes: the
        // write fails midway as on a full disk.
        const QString dir = m_tmp.filePath(QStringLiteral("limited"));
        // download_probe is expected to sit next to the test executable.
        QProcess probe;
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/download_probe"),
                    {m_server.Url("/big"), dir, QStringLiteral("1000")});
        QVERIFY(probe.waitForStarted());
        // QTRY keeps the event loop, and so the loopback server, running while the probe
        // downloads.
        QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 30000);
        QCOMPARE(probe.exitCode(), 0);
        const QByteArray out = probe.readAllStandardOutput().trimmed();
        // The probe prints the status in hex, so the expected value is formatted the same way, as
        // an unsigned 32-bit number.
        QCOMPARE(out, QByteArray::number(static_cast<quint32>(STG_E_WRITEFAULT), 16));
        // No file of any kind, not only *.part, may remain in the probe's cache folder.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestDownloadThread)
#include "test_download_thread.moc"
