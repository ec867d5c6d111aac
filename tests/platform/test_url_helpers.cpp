/*
 * Table-driven Qt tests fix the behaviour of the URL helpers. Each _data slot adds rows of input
 * and expected output, and the matching slot fetches one row at a time and compares the helper's
 * result. The rows cover several helpers: the slash correction for file, http and ftp addresses,
 * splitting off a fragment, stripping a known scheme prefix, decoding for display, turning a file
 * address into a local path, building the address a pane loads, and comparing two addresses as the
 * same document. The localPath and loadableAddress slots also chain helpers, checking that a page
 * key built with NormalizeUrl and StripFragment still leads back to the same file or document.
 */
#include <platform/UrlHelpers.h>

#include <QTest>

using namespace lingwin;

class TestUrlHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void correctIEUrlBug_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("file three slashes, encoded blank") << "file:///C:/My%20Pages/a%20b.htm"
                                                           << "file://C:/My Pages/a b.htm";
        QTest::newRow("file one slash") << "file:/home/u/x.htm" << "file://home/u/x.htm";
        QTest::newRow("file no slash") << "file:x.htm" << "file://x.htm";
        QTest::newRow("blank after ? stays") << "file:///a%20b.htm?q=%20x" << "file://a b.htm?q=%20x";
        QTest::newRow("blank after # stays") << "file://a%20b.htm#p%20q" << "file://a b.htm#p%20q";
        QTest::newRow("http keeps %20") << "http:///a%20b/c" << "http://a%20b/c";
        QTest::newRow("ftp single slash") << "ftp:/host/file" << "ftp://host/file";
        QTest::newRow("already right") << "http://host/p" << "http://host/p";
        // A scheme with nothing after it is left as it is rather than gaining two slashes.
        QTest::newRow("scheme alone") << "http:" << "http:";
        QTest::newRow("other scheme untouched") << "https:///x%20y" << "https:///x%20y";
        QTest::newRow("scheme match is case-sensitive") << "HTTP:/x" << "HTTP:/x";
        QTest::newRow("about:blank") << "about:blank" << "about:blank";
    }
    void correctIEUrlBug() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(CorrectIEUrlBug(in), out);
    }

    void splitFragment_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("file name then fragment") << "http://h.com/dir/page.html#sec" << "http://h.com/dir/page.html"
                                                 << "#sec";
        QTest::newRow("folder-like last segment dropped") << "http://h.com/dir/page#sec" << "http://h.com/dir"
                                                          << "#sec";
        QTest::newRow("no dot anywhere keeps base") << "http://localhost/dir/page#s" << "http://localhost/dir/page"
                                                    << "#s";
        // Only the first %23 is turned into the fragment mark; the second stays encoded inside the
        // fragment.
        QTest::newRow("%23 decoded once") << "http://h.com/a.htm%23x%23y" << "http://h.com/a.htm" << "#x%23y";
        QTest::newRow("%23 makes the fragment") << "http://h.com/a.htm%23top" << "http://h.com/a.htm" << "#top";
        // With two # marks the split is at the last one, so the first stays in the base.
        QTest::newRow("last # splits") << "http://h.com/a.htm#x#y" << "http://h.com/a.htm#x" << "#y";
        QTest::newRow("no fragment") << "http://h.com/dir/page" << "http://h.com/dir/page" << "";
        // Backslashes count as path separators for both the split and the dropped folder-like
        // segment.
        QTest::newRow("backslash separator") << "file://c:\\dir\\page#f" << "file://c:\\dir\\page" << "#f";
        QTest::newRow("backslash path with dot") << "file://c:\\d.x\\page#f" << "file://c:\\d.x" << "#f";
    }
    void splitFragment() {
        QFETCH(QString, in);
        QFETCH(QString, base);
        QFETCH(QString, fragment);
        const CUrlParts parts = SplitFragment(in);
        QCOMPARE(parts.base, base);
        QCOMPARE(parts.fragment, fragment);
    }

    // NormalizeUrl applies the slash correction and also turns %23 into #, as the first check
    // shows; an address already in form comes back unchanged.
    void normalizeAndStrip() {
        QCOMPARE(NormalizeUrl("file:///C:/a%20b/p.htm%23top"), QStringLiteral("file://C:/a b/p.htm#top"));
        QCOMPARE(NormalizeUrl("http://h.org/x.html"), QStringLiteral("http://h.org/x.html"));
        // StripFragment does not fix slashes.
        QCOMPARE(StripFragment("file:///a.htm#x"), QStringLiteral("file:///a.htm"));
    }

    // The scheme column is the number written through the pointer: 0 for file, 1 for http, 2 for
    // ftp, and -1 when none of the three starts the address, in which case the input comes back
    // whole. File paths are percent-decoded as UTF-8.
    void stripSchemePrefix_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("scheme");
        QTest::newRow("http") << "http://host/dir/p.htm" << "host/dir/p.htm" << 1;
        QTest::newRow("ftp") << "ftp://host/f" << "host/f" << 2;
        QTest::newRow("file decoded") << "file:///tmp/a%20b.htm" << "/tmp/a b.htm" << 0;
        QTest::newRow("file utf-8 escapes") << "file:///tmp/%D0%BC%D0%B8%D1%80.htm" << "/tmp/мир.htm" << 0;
        QTest::newRow("https is not one of them") << "https://h/p" << "https://h/p" << -1;
        QTest::newRow("prefix not at start") << "x http://h" << "x http://h" << -1;
    }
    void stripSchemePrefix() {
        QFETCH(QString, in);
        QFETCH(QString, path);
        QFETCH(int, scheme);
        // n starts at 99 so the check proves the helper writes -1 itself instead of leaving the
        // value alone.
        int n = 99;
        QCOMPARE(StripSchemePrefix(in, &n), path);
        QCOMPARE(n, scheme);
    }

    // Escapes are decoded for showing: valid UTF-8 sequences as UTF-8, while a lone %E9 that is
    // not valid UTF-8 is read as Latin-1, giving é. A % not followed by two hex digits stays as
    // written, and lowercase hex digits are accepted.
    void displayUrl_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "http://h/p" << "http://h/p";
        QTest::newRow("blank") << "http://h/a%20b" << "http://h/a b";
        QTest::newRow("cyrillic utf-8") << "http://h/%D0%B4%D0%B0" << "http://h/да";
        QTest::newRow("latin-1 byte") << "http://h/caf%E9" << "http://h/café";
        QTest::newRow("broken escape kept") << "http://h/100%" << "http://h/100%";
        QTest::newRow("non-hex escape kept") << "http://h/%zz" << "http://h/%zz";
        QTest::newRow("lowercase hex") << "a%2fb" << "a/b";
    }
    void displayUrl() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DisplayUrl(in), out);
    }

    void localPath_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("three slashes") << "file:///home/u/a.html" << "/home/u/a.html";
        QTest::newRow("normalised two") << "file://home/u/a%20b.html" << "/home/u/a b.html";
        QTest::newRow("one slash") << "file:/tmp/x.htm" << "/tmp/x.htm";
        QTest::newRow("query dropped") << "file:///tmp/x.htm?a=1" << "/tmp/x.htm";
        QTest::newRow("cyrillic") << "file:///tmp/%D0%B4.htm" << "/tmp/д.htm";
        QTest::newRow("plain path") << "/tmp/y.htm" << "/tmp/y.htm";
        QTest::newRow("web address") << "http://h/p" << "http://h/p";
    }
    void localPath() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(LocalPathFromAddress(in), out);
        // The page key of a file, turned back into its path, is the same file.
        if (in.startsWith("file:"))
            QCOMPARE(LocalPathFromAddress(StripFragment(NormalizeUrl(in))), out);
    }

    // What a pane loads for an address: a frame page of a local manual picks
    // its frame's page from the query, so the query has to reach the page.
    void loadableAddress_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("query kept") << "file:///tmp/doc/index.html?some/Class.html"
                                    << "file:///tmp/doc/index.html?some/Class.html";
        // A page key with two slashes gets its third slash back, and its query, which comes before
        // the fragment, is kept.
        QTest::newRow("page key with query") << "file://tmp/doc/index.html?a=1#top" << "file:///tmp/doc/index.html?a=1#top";
        // A ? after # belongs to the fragment, so there is no query here, and the already encoded
        // %20 is not encoded a second time.
        QTest::newRow("fragment without query") << "file:///tmp/a%20b.html#s?x" << "file:///tmp/a%20b.html#s?x";
        // A raw blank in the path is percent-encoded for loading.
        QTest::newRow("blank in the path") << "file:///tmp/a b.html" << "file:///tmp/a%20b.html";
        QTest::newRow("web address") << "http://h/p?q=1" << "http://h/p?q=1";
    }
    void loadableAddress() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(LoadableAddress(in), out);
        // Its page key is the same document's.
        QVERIFY(SameDocumentUrl(LoadableAddress(StripFragment(NormalizeUrl(in))), StripFragment(in)));
    }

    // The comparison ignores letter case and the fragment and evens out file slashes and %20; the
    // scheme must still match.
    void sameDocument_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case differs") << "http://Host/Page.htm" << "http://host/page.htm" << true;
        QTest::newRow("fragment ignored") << "http://h/p.htm#a" << "http://h/p.htm" << true;
        QTest::newRow("file slashes and blanks") << "file:///tmp/a%20b.htm" << "file://tmp/a b.htm" << true;
        QTest::newRow("different pages") << "http://h/a.htm" << "http://h/b.htm" << false;
        QTest::newRow("different schemes") << "http://h/a.htm" << "ftp://h/a.htm" << false;
    }
    void sameDocument() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SameDocumentUrl(a, b), same);
    }
};

QTEST_GUILESS_MAIN(TestUrlHelpers)
#include "test_url_helpers.moc"
