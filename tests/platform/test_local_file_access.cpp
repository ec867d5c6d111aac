/*
 * Checks which local resources LocalRequestAllowed lets a page load, using a table of rows. Each
 * row gives the top page's address, the requested address, the request kind, whether the target is
 * a folder and the expected verdict. A page opened from a file may frame or fetch files in its own
 * folder or below it. It may not reach system files, escape its folder with "..", enter a sibling
 * folder whose name starts the same way, or list a folder. Pictures and pages the user opens pass
 * from anywhere, and requests made by an http page are not restricted by this check.
 */
#include <platform/LocalFileAccess.h>

#include <QTest>

using namespace lingwin;

class TestLocalFileAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data() {
        using K = CLocalRequest::EKind;
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("requested");
        // The kind is stored as an int and cast back to CLocalRequest::EKind when the row is used.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("allowed");
        const QString page = "file:///home/u/saved/page1.html";
        QTest::newRow("a frame beside the page") << page << "file:///home/u/saved/page1-f0.html" << int(K::Frame) << false << true;
        QTest::newRow("a frame below it") << page << "file:///home/u/saved/api/some/Class.html" << int(K::Frame) << false << true;
        QTest::newRow("a fetch of its index") << page << "file:///home/u/saved/index.js" << int(K::Readable) << false << true;
        QTest::newRow("a system file in a frame") << page << "file:///etc/hostname" << int(K::Frame) << false << false;
        QTest::newRow("a system file fetched") << page << "file:///etc/hostname" << int(K::Readable) << false << false;
        QTest::newRow("out of its folder by dots") << page << "file:///home/u/saved/../.ssh/id_rsa" << int(K::Readable)
                                                   << false << false;
        // "saved2" starts with the characters of "saved", so only a comparison of whole path
        // segments can refuse this row.
        QTest::newRow("a folder beside it that starts alike") << page << "file:///home/u/saved2/x.html" << int(K::Frame)
                                                              << false << false;
        // Even the page's own folder is refused when the request lists it as a folder.
        QTest::newRow("its own folder listed") << page << "file:///home/u/saved/" << int(K::Frame) << true << false;
        QTest::newRow("a picture from anywhere") << page << "file:///usr/share/pixmaps/a.png" << int(K::Other) << false << true;
        QTest::newRow("the user opens any file") << page << "file:///etc/hostname" << int(K::Page) << false << true;
        QTest::newRow("a web page's frames are the browser's business")
            << "http://127.0.0.1/p.html" << "http://127.0.0.1/f.html" << int(K::Frame) << false << true;
        QTest::newRow("a web page reaching for a file") << "http://127.0.0.1/p.html" << "file:///etc/hostname"
                                                        << int(K::Frame) << false << true;
    }
    void requests() {
        QFETCH(QString, top);
        QFETCH(QString, requested);
        QFETCH(int, kind);
        QFETCH(bool, folder);
        QFETCH(bool, allowed);
        // The braces fill the request positionally: top page, requested address, kind, folder
        // flag.
        QCOMPARE(LocalRequestAllowed({top, requested, CLocalRequest::EKind(kind), folder}), allowed);
    }
};

QTEST_GUILESS_MAIN(TestLocalFileAccess)
#include "test_local_file_access.moc"
