/*
 * Tests that build small DOM snapshots by hand with CDomBuilder and check the HTML that the
 * rendered-document code makes from them. FirstScreenDocument is tested for picking the blocks in
 * view from node chains. SerializeRenderedDocument is tested for a full, inert copy of the page.
 * ParseDomSnapshot is tested for reading a JSON snapshot into the same CDomSnapshot that the
 * serializer takes. The last tests are table-driven checks of ChooseSource and
 * CSettlePolicy::RemainingMs.
 */
#include <translate/FirstScreen.h>
#include <translate/RenderedDocument.h>

#include <QTest>

using namespace lingwin;

namespace {

using Attrs = QList<QPair<QString, QString>>;

// A page of the usual shape around `body`.
CDomSnapshot Page(const std::function<void(CDomBuilder&)>& body, const std::function<void(CDomBuilder&)>& head = {}) {
    // Builds doctype, html, head (filled by the optional callback) and body around the body
    // callback, so each test row only gives the part it cares about.
    CDomBuilder b;
    b.Doctype("html").Open("html").Open("head");
    if (head)
        head(b);
    // Close here ends head; the two Closes below end body and html, so every Page is balanced.
    b.Close().Open("body");
    body(b);
    b.Close().Close();
    return b.Take();
}

} // namespace

// Lets CDomSnapshot be a QTest data column, as copy_data and QFETCH need.
Q_DECLARE_METATYPE(CDomSnapshot)

// The copy of a rendered document, over small DOMs made by hand.
class TestRenderedDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the reader sees first: the innermost block at each point of the
    // view, once, in the page's order; text the page keeps, blocks too big
    // and blocks inside another one chosen are left out.
    void firstScreenIsTheBlocksInView() {
        CDomBuilder b;
        // The trailing numbers are the node numbers the builder gives elements in the order they
        // are opened; the chains passed below refer to them.
        b.Open("html").Open("body").Open("div");                  // 0 1 2
        b.Element("h2", "Title");                                 // 3
        b.Open("p").Text("Hello ").Element("b", "world").Close(); // 4 5
        b.Element("p", "Keep", {{"translate", "no"}});            // 6
        b.Open("ul").Element("li", "One").Close();                // 7 8
        // A 5000-character block, expected to be dropped as too big: no "xxxx" may appear in the
        // result.
        b.Element("div", QString(5000, 'x'));                     // 9
        b.Open("div").ShowsAsCode().Text("#define KEEP").Close(); // 10
        b.Close().Close().Close();
        const CDomSnapshot snapshot = b.Take();
        const QString attr = QStringLiteral("data-n");
        // Each chain runs from a node out to the root, and the chains are not in page order. The
        // chains through 5 and through 4 both resolve to paragraph 4, which must appear once. The
        // chain {99} names no node in the snapshot.
        const QString first = FirstScreenDocument(
            snapshot,
            {{5, 4, 2, 1, 0}, {8, 7, 2, 1, 0}, {4, 2, 1, 0}, {3, 2, 1, 0}, {6, 2, 1, 0}, {9, 2, 1, 0}, {10, 2, 1, 0}, {99}},
            attr);
        // Chosen blocks come out as div elements tagged with the node-number attribute, while the
        // inline b keeps its own tag and number.
        const qsizetype h2 = first.indexOf(QLatin1String("<div data-n=\"3\">Title</div>"));
        const qsizetype p =
            first.indexOf(QLatin1String("<div data-n=\"4\">Hello <b data-n=\"5\">world</b></div>"));
        const qsizetype li = first.indexOf(QLatin1String("<div data-n=\"8\">One</div>"));
        // The three blocks must come in page order (3, 4, 8) even though their chains were given
        // as 5, 8, 4, 3.
        QVERIFY2(h2 >= 0 && p > h2 && li > p, qPrintable(first));
        QCOMPARE(first.count(QLatin1String("data-n=\"4\"")), 1);
        QVERIFY(!first.contains(QLatin1String("Keep")) && !first.contains(QLatin1String("KEEP")));
        QVERIFY(!first.contains(QLatin1String("xxxx")));
        // Even a partial document starts with a doctype.
        QVERIFY(first.startsWith(QLatin1String("<!DOCTYPE html>")));
        // A block around others chosen takes them in.
        const QString outer = FirstScreenDocument(snapshot, {{3, 2, 1, 0}, {7, 2, 1, 0}}, attr, 100000);
        QCOMPARE(outer.count(QLatin1String("<div data-n=")), 2); // the block's own, and the one inside it
        QVERIFY(outer.contains(QLatin1String("<div data-n=\"2\"><h2 data-n=\"3\">Title</h2>")));
        // Nothing in view, or nothing to translate there: nothing.
        QVERIFY(FirstScreenDocument(snapshot, {}, attr).isEmpty());
        // A view holding only the block marked translate="no" gives an empty string, the same as
        // an empty view.
        QVERIFY(FirstScreenDocument(snapshot, {{6, 2, 1, 0}}, attr).isEmpty());
    }

    // Each row gives a snapshot, substrings the copy must contain, and substrings it must not
    // contain. The copy() test checks the absent ones without regard to case.
    void copy_data() {
        QTest::addColumn<CDomSnapshot>("dom");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // Public and system identifiers both go into the doctype line.
        QTest::newRow("doctype with its ids")
            << [] {
                   CDomBuilder b;
                   b.Doctype("html", "-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd")
                       .Open("html").Open("body").Text("x").Close().Close();
                   return b.Take();
               }()
            << QStringList{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                           "\"http://www.w3.org/TR/html4/strict.dtd\">"}
            << QStringList{};
        // The script element stays in place, but its body, src and type are dropped and its type
        // becomes text/plain, so nothing runs.
        QTest::newRow("script kept in place, inert and empty")
            << Page([](CDomBuilder& b) {
                   b.Element("script", "document.write('twice')", Attrs{{"src", "/app.js"}, {"type", "module"}});
               })
            << QStringList{"<script type=\"text/plain\"></script>"} << QStringList{"twice", "app.js", "module"};
        // Attributes beginning with "on" go in any letter case; other attributes such as class
        // stay.
        QTest::newRow("event handler attributes in any case")
            << Page([](CDomBuilder& b) {
                   b.Element("button", "Go", Attrs{{"onclick", "steal()"}, {"ONMOUSEOVER", "steal()"}, {"class", "b"}});
               })
            << QStringList{"<button class=\"b\">Go</button>"} << QStringList{"steal", "onmouseover"};
        // A javascript: address is still caught with leading space, a tab inside and mixed case. A
        // link gets href="#", while the iframe loses src entirely; ordinary addresses are kept.
        QTest::newRow("script addresses")
            << Page([](CDomBuilder& b) {
                   b.Element("a", "Run", Attrs{{"href", " java\tScript:steal()"}})
                       .Element("iframe", "", Attrs{{"src", "javascript:steal()"}})
                       .Element("a", "Home", Attrs{{"href", "/home.html"}});
               })
            << QStringList{"<a href=\"#\">Run</a>", "<iframe></iframe>", "<a href=\"/home.html\">Home</a>"}
            << QStringList{"steal"};
        // The live state wins over the markup. Value() replaces the value attribute, and
        // Checked/Selected decide checked and selected whatever the attribute said. A password's
        // value is never written, and textarea content comes from Value() and is escaped.
        QTest::newRow("form values as they are now")
            << Page([](CDomBuilder& b) {
                   b.Open("form")
                       .Open("input", Attrs{{"name", "q"}, {"value", "default"}}).Value("typed \"words\"").Close()
                       .Open("input", Attrs{{"type", "checkbox"}}).Checked(true).Close()
                       .Open("input", Attrs{{"type", "radio"}, {"checked", ""}}).Checked(false).Close()
                       .Open("input", Attrs{{"type", "password"}}).Value("secret").Close()
                       .Open("select").Open("option").Selected(false).Text("One").Close()
                       .Open("option").Selected(true).Text("Two").Close().Close()
                       .Open("textarea").Value("\nnow <b>").Text("then").Close()
                       .Close();
               })
            << QStringList{"<input name=\"q\" value=\"typed &quot;words&quot;\">", "<input type=\"checkbox\" checked>",
                           "<input type=\"radio\">", "<input type=\"password\">", "<option>One</option>",
                           "<option selected>Two</option>", "<textarea>\n\nnow &lt;b&gt;</textarea>"}
            << QStringList{"default", "secret", "then"};
        // A noscript whose content is raw markup text is emptied, while one with element children
        // keeps them.
        QTest::newRow("noscript as a page with scripts shows it")
            << Page([](CDomBuilder& b) {
                   b.Element("noscript", "<img src=\"/pixel\">").Open("noscript").Element("p", "Enable scripts").Close();
               })
            << QStringList{"<noscript></noscript>", "<noscript><p>Enable scripts</p></noscript>"}
            << QStringList{"pixel"};
        // The copy declares utf-8 once at the start of head. The page's charset meta, http-equiv
        // content-type and refresh go; other meta such as viewport stay.
        QTest::newRow("charset declared once, refresh gone")
            << Page([](CDomBuilder& b) { b.Text("x"); },
                    [](CDomBuilder& b) {
                        b.Element("meta", "", Attrs{{"charset", "windows-1252"}})
                            .Element("meta", "", Attrs{{"http-equiv", "Refresh"}, {"content", "0; url=/away"}})
                            .Element("meta", "", Attrs{{"http-equiv", "content-type"}, {"content", "text/html; charset=koi8-r"}})
                            .Element("meta", "", Attrs{{"name", "viewport"}, {"content", "width=device-width"}})
                            .Element("title", "T");
                    })
            << QStringList{"<head><meta charset=\"utf-8\"><meta name=\"viewport\"", "<title>T</title>"}
            << QStringList{"windows-1252", "away", "koi8-r"};
        // Text escapes <, & and > and writes U+00A0 as &nbsp;, but leaves double quotes alone;
        // attribute values also escape the quote.
        QTest::newRow("text and attributes escaped")
            << Page([](CDomBuilder& b) {
                   b.Element("p", QString::fromUtf8("a < b & c > d\u00a0e \"q\""), Attrs{{"title", "x\"<y>&z"}});
               })
            << QStringList{"<p title=\"x&quot;&lt;y&gt;&amp;z\">a &lt; b &amp; c &gt; d&nbsp;e \"q\"</p>"}
            << QStringList{};
        QTest::newRow("the engine's stream characters stay text")
            << Page([](CDomBuilder& b) { b.Element("p", "[a] ^b$ @c *d #e /f \\g {h}"); })
            << QStringList{"<p>[a] ^b$ @c *d #e /f \\g {h}</p>"} << QStringList{};
        // Inside style, the "</" before STYLE becomes "<\/", so the raw text cannot close the
        // element early; the case-insensitive absent check covers "</style>" too.
        QTest::newRow("style cannot end itself early")
            << Page([](CDomBuilder& b) { b.Text("x"); },
                    [](CDomBuilder& b) { b.Element("style", "p{color:red}</STYLE><script>steal()</script>"); })
            << QStringList{"<style>p{color:red}<\\/STYLE><script>steal()</script></style>"}
            << QStringList{"</STYLE><script>"};
        // NUL and U+0001 are removed and the tab is kept.
        QTest::newRow("control characters dropped")
            << Page([](CDomBuilder& b) { b.Element("p", QString("a") + QChar(0) + "b" + QChar(1) + "\tc"); })
            << QStringList{"<p>ab\tc</p>"} << QStringList{};
        // Void elements get no end tag, and SVG names keep their mixed case (viewBox,
        // linearGradient).
        QTest::newRow("void elements and foreign names")
            << Page([](CDomBuilder& b) {
                   b.Text("one").Element("br", "").Element("img", "", Attrs{{"src", "a.png"}})
                       .Open("svg", Attrs{{"viewBox", "0 0 1 1"}}).Element("linearGradient", "").Close();
               })
            << QStringList{"one<br><img src=\"a.png\"><svg viewBox=\"0 0 1 "
                           "1\"><linearGradient></linearGradient></svg>"}
            << QStringList{"</br>", "</img>"};
        // An iframe's src comes from its FrameUrl when it has one: an http address is written, and
        // about:srcdoc or about:blank give no src, with srcdoc dropped. An iframe without FrameUrl
        // keeps its src.
        QTest::newRow("frames at their documents now")
            << Page([](CDomBuilder& b) {
                   b.Open("iframe", Attrs{{"src", "/first.html"}}).FrameUrl("http://127.0.0.1/moved.html").Close()
                       .Open("iframe", Attrs{{"srcdoc", "<script>steal()</script>"}}).FrameUrl("about:srcdoc").Close()
                       .Open("iframe").FrameUrl("about:blank").Close()
                       .Element("iframe", "", Attrs{{"src", "http://127.0.0.2/other.html"}});
               })
            << QStringList{"<iframe "
                           "src=\"http://127.0.0.1/moved.html\"></iframe><iframe></iframe><iframe></iframe>"
                           "<iframe src=\"http://127.0.0.2/other.html\"></iframe>"}
            << QStringList{"first.html", "steal", "about:"};
        QTest::newRow("comments left out")
            << Page([](CDomBuilder& b) { b.Comment("[if IE]>secret<![endif]").Text("shown"); })
            << QStringList{"<body>shown</body>"} << QStringList{"secret", "<!--"};
        // The leading newline of pre is doubled for the same parser reason as textarea.
        QTest::newRow("a line break kept after pre")
            << Page([](CDomBuilder& b) { b.Element("pre", "\nline"); }) << QStringList{"<pre>\n\nline</pre>"}
            << QStringList{};
        // Content that ShowsAsCode gets translate="no" added, unless the element already has its
        // own translate attribute, which is kept as it is.
        QTest::newRow("what shows as code kept, the page's own word first")
            << Page([](CDomBuilder& b) {
                   b.Open("div", Attrs{{"class", "line"}}).ShowsAsCode().Text("#define x").Close()
                       .Open("h4", Attrs{{"translate", "yes"}}).ShowsAsCode().Text("fn").Close();
               })
            << QStringList{"<div class=\"line\" translate=\"no\">#define x</div>", "<h4 translate=\"yes\">fn</h4>"}
            << QStringList{};
        // A Close before any Open, and elements never closed, still give a balanced copy, with the
        // charset meta inside html even with no head.
        QTest::newRow("items that do not nest")
            << [] {
                   CDomBuilder b;
                   b.Close().Open("html").Open("body").Open("div").Text("open");
                   return b.Take();
               }()
            << QStringList{"<html><meta charset=\"utf-8\"><body><div>open</div></body></html>"} << QStringList{};
    }

    void copy() {
        QFETCH(CDomSnapshot, dom);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString html = SerializeRenderedDocument(dom);
        for (const QString& p : present)
            QVERIFY2(html.contains(p), qPrintable(p + "\n in \n" + html));
        for (const QString& a : absent)
            QVERIFY2(!html.contains(a, Qt::CaseInsensitive), qPrintable(a + "\n in \n" + html));
        // Every row, including ones with no head or their own charset, must end up with exactly
        // one utf-8 declaration.
        QCOMPARE(html.count("<meta charset=\"utf-8\">"), 1);
    }

    // Each element of the copy can name its source node; a page's own
    // attribute of that name does not get in the way.
    void nodeNumbers() {
        const CDomSnapshot dom = Page([](CDomBuilder& b) {
            b.Element("p", "One", Attrs{{"data-n", "forged"}}).Element("p", "Two");
        });
        CRenderedHtmlOptions options;
        options.nodeIdAttribute = "data-n";
        const QString html = SerializeRenderedDocument(dom, options);
        int expected = 0;
        // Open items are numbered from 0 in document order, and each number shows up in the copy.
        for (const CDomItem& item : dom.items) {
            if (item.kind != CDomItem::Open)
                continue;
            QCOMPARE(item.node, expected++);
            QVERIFY2(html.contains(QStringLiteral("data-n=\"%1\"").arg(item.node)), qPrintable(html));
        }
        // The page's own data-n value "forged" is replaced, not kept beside the number.
        QVERIFY(!html.contains("forged"));
        // Without nodeIdAttribute set, no numbers are written.
        QVERIFY(!SerializeRenderedDocument(dom).contains("data-n=\"0\""));
    }

    // A snapshot is an object with u, cs, ct and big fields and an n array of items, each an array
    // led by its kind. In kind 1 items the attributes come as a flat name/value list, and the last
    // field is 0 or an object whose c gives checked and whose f gives the frame address.
    void parse_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("a page")
            << QByteArray(
                   "{\"u\":\"http://127.0.0.1/a\",\"cs\":\"windows-1252\",\"ct\":\"text/html\",\"big\":false,"
                   "\"n\":[[0,\"html\",\"\",\"\"],[1,0,\"html\",[],0],[1,1,\"body\",[\"class\",\"x\"],0],"
                   "[1,2,\"input\",[\"type\",\"checkbox\"],{\"c\":true}],[2],[1,3,\"iframe\",[],{\"f\":"
                   "\"about:blank\"}],[2],"
                   "[3,\"caf\\u00e9\"],[4,\"note\"],[2],[2]]}")
            << true;
        QTest::newRow("not JSON") << QByteArray("{\"n\":[[1,0,") << false;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false;
        QTest::newRow("an unknown kind") << QByteArray("{\"n\":[[9]]}") << false;
        // An element with an empty name is refused.
        QTest::newRow("an element without a name") << QByteArray("{\"n\":[[1,0,\"\",[],0]]}") << false;
    }

    void parse() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        CDomSnapshot snapshot;
        QString error;
        // The return value and an empty error string must agree: success leaves error empty,
        // failure fills it.
        QCOMPARE(ParseDomSnapshot(json, snapshot, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (!ok)
            return;
        QCOMPARE(snapshot.characterSet, QString("windows-1252"));
        // The eleven arrays in n become eleven items, closes included.
        QCOMPARE(int(snapshot.items.size()), 11);
        QCOMPARE(snapshot.items[2].attributes, (Attrs{{"class", "x"}}));
        // checked is read as the integer 1, not a bool.
        QCOMPARE(snapshot.items[3].checked, 1);
        QCOMPARE(snapshot.items[5].frameUrl, QString("about:blank"));
        QCOMPARE(snapshot.items[7].text, QString::fromUtf8("café"));
        QCOMPARE(snapshot.items[8].kind, CDomItem::Comment);
        const QString html = SerializeRenderedDocument(snapshot);
        // The comment item (kind 4) is left out of the copy, so café follows the iframe directly.
        QVERIFY2(html.contains(QString::fromUtf8("<body class=\"x\"><input type=\"checkbox\" checked><iframe></iframe>café</body>")),
                 qPrintable(html));
    }

    // Many nodes and a deep tree: the copy is whole and closes every element,
    // with no recursion to run out of stack.
    void bigAndDeep_data() {
        QTest::addColumn<int>("siblings");
        QTest::addColumn<int>("depth");
        // Each row is large in one direction only: wide (many siblings) or deep (long nesting).
        QTest::newRow("100,000 paragraphs") << 100000 << 1;
        QTest::newRow("100,000 nested divisions") << 1 << 100000;
    }

    void bigAndDeep() {
        QFETCH(int, siblings);
        QFETCH(int, depth);
        CDomBuilder b;
        b.Open("html").Open("body");
        for (int d = 0; d < depth; ++d)
            b.Open("div");
        for (int i = 0; i < siblings; ++i)
            b.Element("p", "The dog [" + QString::number(i) + "]");
        for (int d = 0; d < depth; ++d)
            b.Close();
        b.Close().Close();
        const QString html = SerializeRenderedDocument(b.Take());
        // Open and close tags must match the depth exactly, so no element is dropped or left open.
        QCOMPARE(html.count("<div>"), depth);
        QCOMPARE(html.count("</div>"), depth);
        QCOMPARE(html.count("</p>"), siblings);
        QVERIFY(html.contains("The dog [" + QString::number(siblings - 1) + "]"));
        QVERIFY(html.endsWith("</body></html>"));
    }

    void sourceChoice_data() {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        // HTML and XHTML types use the rendered DOM; any other type, matched without regard to
        // case ("Text/Plain"), uses what was delivered. The delivered option forces Delivered even
        // for text/html.
        QTest::newRow("a page") << false << "text/html" << int(SourceKind::Rendered);
        QTest::newRow("XHTML") << false << "application/xhtml+xml" << int(SourceKind::Rendered);
        QTest::newRow("plain text") << false << "Text/Plain" << int(SourceKind::Delivered);
        QTest::newRow("the option") << true << "text/html" << int(SourceKind::Delivered);
    }

    void sourceChoice() {
        QFETCH(bool, delivered);
        QFETCH(QString, type);
        QFETCH(int, kind);
        QCOMPARE(int(ChooseSource(delivered, type)), kind);
    }

    void settle_data() {
        QTest::addColumn<qint64>("quiet");
        QTest::addColumn<qint64>("sinceLoad");
        QTest::addColumn<int>("remaining");
        // These rows fit a required quiet time of 500 ms capped at 10000 ms since load. 100 ms
        // quiet leaves 400. At 9800 ms the cap leaves only 200 instead of 500, and at 12000 ms it
        // leaves 0.
        QTest::newRow("still long enough") << qint64(600) << qint64(700) << 0;
        QTest::newRow("changed a moment ago") << qint64(100) << qint64(2000) << 400;
        QTest::newRow("nearly at the cap") << qint64(0) << qint64(9800) << 200;
        QTest::newRow("past the cap") << qint64(0) << qint64(12000) << 0;
    }

    void settle() {
        QFETCH(qint64, quiet);
        QFETCH(qint64, sinceLoad);
        QFETCH(int, remaining);
        // The policy is default-constructed, so these rows check its default times.
        QCOMPARE(CSettlePolicy{}.RemainingMs(quiet, sinceLoad), remaining);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestRenderedDocument)
#include "test_rendered_document.moc"
