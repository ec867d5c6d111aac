/*
 * Tests translating many HTML pieces in a single engine call. CFragmentBatch wraps the pieces into
 * one document between numbered comment marks, and Split takes the engine's result apart again,
 * counting pieces it could not recover. Upper upper-cases text outside markup, and FileEngine
 * turns such a function into the file-to-file form that TranslateFragmentsThroughFiles calls. The
 * last test checks the serialiser's fragment mode, which produces such pieces with node ids.
 */
#include <translate/FragmentBatch.h>
#include <translate/RenderedDocument.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// An engine that "translates" by upper-casing text; markup and comments
// pass through as they are, as the real formatter keeps them.
QString Upper(const QString& html) {
    // Comments are tried first and matched lazily, so a whole comment counts as one piece of
    // markup; DotMatchesEverything lets it span lines. Text between matches is upper-cased and
    // markup copied as is, so <b>two</b> three becomes <b>TWO</b> THREE.
    static const QRegularExpression markup(QStringLiteral("<!--.*?-->|<[^>]*>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    for (auto it = markup.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += html.mid(at, m.capturedStart() - at).toUpper();
        out += m.captured();
        at = m.capturedEnd();
    }
    out += html.mid(at).toUpper();
    return out;
}

// A file-to-file engine over a function of the whole document.
TranslateFileFn FileEngine(std::function<QString(const QString&)> translate, long result = 0) {
    // The engine ignores its first argument, the text flag and the last string. It returns -1 when
    // either file cannot be opened and otherwise the fixed result, so tests can play out stop and
    // failure codes while output is still written.
    return [translate, result](const QString&, const QString& source, const QString& target, bool, const QString&) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return -1L;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return -1L;
        out.write(translate(QString::fromUtf8(in.readAll())).toUtf8());
        return result;
    };
}

} // namespace

class TestFragmentBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pieces of any shape come back translated, each in its own place.
    void roundTrip_data() {
        QTest::addColumn<QStringList>("fragments");
        QTest::newRow("several") << QStringList{"one", "<b>two</b> three", "four five"};
        QTest::newRow("nested markup") << QStringList{"<ul><li><a href=\"/x?a=b\" title=\"t\">link <i>here</i></a></li></ul>",
                                                      "<table><tr><td>cell</td></tr></table>"};
        QTest::newRow("stray closing tag") << QStringList{"before", "a</div>b</body>c", "after"};
        QTest::newRow("empty ones") << QStringList{"", "text", ""};
        // Pieces holding comments shaped like batch marks, with key 0000, must still come back
        // whole.
        QTest::newRow("a page's own look-alike comment")
            << QStringList{"<!--lingwin-fragment 0000 1-->x", "y<!--/lingwin-fragment 0000 0-->"};
        // With eleven pieces, marks 1 and 10 start with the same digit, so a mark has to match its
        // full number.
        QTest::newRow("eleven, so 1 and 10 differ")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    }
    void roundTrip() {
        QFETCH(QStringList, fragments);
        const CFragmentBatch batch(fragments);
        int damaged = -1;
        // damaged starts at -1 so the check shows Split wrote the count of pieces it could not
        // recover.
        const QStringList out = batch.Split(Upper(batch.Document()), &damaged);
        QCOMPARE(damaged, 0);
        QCOMPARE(out.size(), fragments.size());
        for (qsizetype i = 0; i < fragments.size(); ++i)
            QCOMPARE(out[i], Upper(fragments[i]));
    }

    // What the engine broke gives that piece's source back, never another
    // piece's text; the pieces it kept whole are still taken.
    void damaged_data() {
        QTest::addColumn<QString>("edit"); // what happens to the translated document
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("damaged");
        // A damaged piece comes back as its lower-case source. After the swap only piece 1, now
        // out of order, is lost, while 0 and 2 are still taken; when two pieces are run together,
        // both are lost.
        QTest::newRow("nothing back") << "empty" << QStringList{"a", "b", "c"} << 3;
        QTest::newRow("a closing mark lost") << "drop close 1" << QStringList{"A", "b", "C"} << 1;
        QTest::newRow("an opening mark lost") << "drop open 0" << QStringList{"a", "B", "C"} << 1;
        QTest::newRow("two pieces run together") << "merge 0 1" << QStringList{"a", "b", "C"} << 2;
        QTest::newRow("pieces in another order") << "swap 0 1" << QStringList{"A", "b", "C"} << 1;
    }
    void damaged() {
        QFETCH(QString, edit);
        QFETCH(QStringList, expected);
        QFETCH(int, damaged);
        // A fixed key makes the marks' text known, so the edits below can find them by string.
        const CFragmentBatch batch(QStringList{"a", "b", "c"}, QStringLiteral("feedface"));
        QString doc = Upper(batch.Document());
        auto open = [](int i) { return QStringLiteral("<!--lingwin-fragment feedface %1-->").arg(i); };
        auto close = [](int i) { return QStringLiteral("<!--/lingwin-fragment feedface %1-->").arg(i); };
        if (edit == "empty") {
            doc.clear();
        } else if (edit == "drop close 1") {
            doc.remove(close(1));
        } else if (edit == "drop open 0") {
            doc.remove(open(0));
        } else if (edit == "merge 0 1") {
            // The engine moved the boundary: both marks of 0 end up after 1's opening.
            doc.remove(close(0));
            doc.replace(close(1), close(0) + close(1));
        } else if (edit == "swap 0 1") {
            // Moves piece 1's whole span, marks included, in front of piece 0's.
            const qsizetype a = doc.indexOf(open(0)), b = doc.indexOf(open(1)), c = doc.indexOf(open(2));
            doc = doc.left(a) + doc.mid(b, c - b) + doc.mid(a, b - a) + doc.mid(c);
        }
        int bad = -1;
        QCOMPARE(batch.Split(doc, &bad), expected);
        QCOMPARE(bad, damaged);
    }

    // Through files, as the window does it: the pieces, the engine's
    // result, and no temporary file left behind.
    void throughFiles_data() {
        QTest::addColumn<long>("engineResult");
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("translated") << 0L << QStringList{"x <b>y</b>", ""} << QStringList{"X <b>Y</b>", ""};
        QTest::newRow("stopped") << 1L << QStringList{"x"} << QStringList{};
        QTest::newRow("failed") << 13L << QStringList{"x"} << QStringList{};
        QTest::newRow("nothing to do") << 0L << QStringList{} << QStringList{};
    }
    void throughFiles() {
        QFETCH(long, engineResult);
        QFETCH(QStringList, fragments);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        int n = 0;
        int calls = 0;
        // Each call hands out a new path, t0, t1 and so on, inside dir, so the test can afterwards
        // see whether any temporary file is left.
        auto temp = [&] { return dir.filePath(QStringLiteral("t%1").arg(n++)); };
        auto engine = FileEngine(Upper, engineResult);
        // out starts with a stale entry, so a successful run must replace it rather than append;
        // after a nonzero result its content is not checked.
        QStringList out{"stale"};
        const long result = TranslateFragmentsThroughFiles(
            fragments, &out,
            [&](const QString& a, const QString& s, const QString& t, bool text, const QString& cs) {
                ++calls;
                return engine(a, s, t, text, cs);
            },
            temp);
        // The engine's result comes back unchanged, 1 and 13 included.
        QCOMPARE(result, engineResult);
        // All pieces go through a single engine call, and no call is made when there is nothing to
        // translate.
        QCOMPARE(calls, fragments.isEmpty() ? 0 : 1);
        if (result == 0)
            QCOMPARE(out, expected);
        QVERIFY2(QDir(dir.path()).entryList(QDir::Files).isEmpty(), "temporary files left behind");
    }

    // The contents of one element serialised for such a batch: no charset
    // declaration, every element naming its source node.
    void fragmentSerialisation() {
        // The p and b elements are numbered 0 and 1 in the order they open. The fragment output
        // has no document wrapper, while the full output declares UTF-8.
        CDomBuilder b;
        b.Open("p").Text("Hello ").Element("b", "world").Close();
        CDomSnapshot s = b.Take();
        CRenderedHtmlOptions options;
        options.nodeIdAttribute = QString::fromLatin1(kCopyNodeAttribute);
        options.fragment = true;
        QCOMPARE(SerializeRenderedDocument(s, options),
                 QStringLiteral("<p data-lingwin-node=\"0\">Hello <b data-lingwin-node=\"1\">world</b></p>"));
        options.fragment = false;
        QVERIFY(SerializeRenderedDocument(s, options).contains("<meta charset=\"utf-8\">"));
    }
};

QTEST_GUILESS_MAIN(TestFragmentBatch)
#include "test_fragment_batch.moc"
