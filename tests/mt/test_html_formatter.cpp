/*
 * Drives real translations of HTML through the engine fixture and checks where formatting, code,
 * references and addresses land, and that whole pages keep their element tree. Engines are opened
 * on first use for each mode and cached in m_engines, each over its own data folder in the test's
 * temporary directory. Translate writes a numbered input file, runs the translation and reads the
 * output back; TranslateBody wraps a fragment in the UTF-8 meta head and strips that head off
 * again. Slots that change translator properties or reserved words on a cached engine set them,
 * translate, and reset them before comparing. The block-cutting tests open fixtures of their own
 * with small block sizes.
 */
#include "EngineFixture.h"

#include <mt/Charset.h>
#include <mt/HtmlTokens.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <map>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Prefix given to every fragment so the engine reads it as UTF-8; TranslateBody removes it from
// the output only when the output still starts with exactly these 22 bytes.
const QByteArray kHead = "<meta charset=\"utf-8\">";

// The pages folder comes from a build-time macro; the name is appended with no check that the file
// exists, so a missing page only shows up when ReadAll returns nothing.
QString PagePath(const QString& name) {
    return QStringLiteral(LINGWIN_MT_TEST_DATA "/pages/") + name;
}

// Start and end tags by name, counted: what a lost, doubled or invented
// element changes whatever the order.
std::map<QString, int> TagCounts(const QString& html) {
    std::map<QString, int> counts;
    // Only start and end tags are counted, end tags under a leading slash, so "<b>x</b>" gives
    // {"b": 1, "/b": 1}; text and any other token kind are ignored.
    for (const CHtmlToken& t : TokenizeHtml(html)) {
        if (t.kind == CHtmlToken::StartTag)
            ++counts[t.name];
        else if (t.kind == CHtmlToken::EndTag)
            ++counts[QLatin1Char('/') + t.name];
    }
    return counts;
}

// Reduces HTML to its word sequence so two outputs can be compared on words alone: tags are
// deleted, a *, # or @ directly before a word character is dropped, and the rest is split on runs
// of non-word characters. For example "<p>Hi @x, *y</p>" becomes "Hi @x, *y", then "Hi x, y", then
// Hi, x, y.
QStringList Words(const QByteArray& html) {
    QString text = QString::fromUtf8(html);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // The lookahead drops a mark only when a word follows it, and Unicode properties make \w match
    // accented and Cyrillic letters too.
    text.remove(QRegularExpression(QStringLiteral("[*#@](?=\\w)"), QRegularExpression::UseUnicodePropertiesOption));
    // Without Unicode properties \W would split "Módulos" at the ó; SkipEmptyParts drops the empty
    // piece left by leading punctuation.
    return text.split(QRegularExpression(QStringLiteral("\\W+"), QRegularExpression::UseUnicodePropertiesOption),
                      Qt::SkipEmptyParts);
}

} // namespace

// The formatter with the installed pairs: where formatting, code and
// addresses end up in real translations, and that pages keep their tree.
class TestHtmlFormatter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One fixture per mode, kept for the whole run; std::map does not move its elements on
    // insertion, so references returned by Engine stay valid as more modes are added.
    std::map<QString, CEngineFixture> m_engines;
    // Numbers each Translate call's input and output files so no call overwrites another's file in
    // the shared temporary directory.
    int m_nFiles = 0;

    // Returns the cached fixture for a mode, opening it over a data folder named after the mode
    // the first time; a failed open aborts the whole test binary through qFatal instead of failing
    // one row.
    CEngineFixture& Engine(const QString& mode) {
        auto it = m_engines.find(mode);
        if (it == m_engines.end()) {
            // try_emplace default-constructs the fixture in place, and Open runs only once it sits
            // in the map.
            it = m_engines.try_emplace(mode).first;
            if (!it->second.Open(RealConfig(m_dir.filePath("data-" + mode)), mode))
                qFatal("cannot open %s", qPrintable(mode));
        }
        return it->second;
    }

    // Writes the source to a fresh file, runs the mode's translator on it and returns the output
    // bytes; any final state other than done yields the text "(failed)", which then shows in the
    // comparison.
    QByteArray Translate(const QString& mode, const QByteArray& source) {
        CEngineFixture& e = Engine(mode);
        // The counter is incremented once here and reused on the next line, so in3.html pairs with
        // out3.html.
        const QString in = m_dir.filePath(QStringLiteral("in%1.html").arg(++m_nFiles));
        const QString out = m_dir.filePath(QStringLiteral("out%1.html").arg(m_nFiles));
        WriteAll(in, source);
        if (RunTranslation(*e.translator, e.settings, in, out).FinalState() != kStateDone)
            return "(failed)";
        return ReadAll(out);
    }

    // Translate for a body fragment: an output "<meta charset=\"utf-8\"><p>x</p>" comes back as
    // "<p>x</p>"; if the head was changed the output is returned whole, so the comparison shows
    // the change.
    QByteArray TranslateBody(const QString& mode, const QByteArray& body) {
        QByteArray out = Translate(mode, kHead + body);
        return out.startsWith(kHead) ? out.mid(kHead.size()) : out;
    }

private Q_SLOTS:
    // Formatting marks the words its source words became, wherever the
    // pair puts them. A word the pair drops or merges into another leaves
    // its formatting on the words between its unformatted neighbours, or on
    // the neighbour it went into; never on a word of another element.
    void formattingFollowsWords_data() {
        // Each row gives a mode, a fragment and the exact bytes expected from TranslateBody;
        // comparison is byte for byte, so spacing, such as the space left where a dropped subject
        // stood, is part of the expectation.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one word each, moved")
            << "eng-spa" << QByteArray("<p>The <b>old</b> house has a <i>blue</i> door.</p>")
            << QByteArray("<p>La casa <b>vieja</b> tiene una puerta <i>azul</i>.</p>");
        QTest::newRow("three words, reordered")
            << "eng-spa" << QByteArray("<p>The <b>quick brown fox</b> jumps over the dog.</p>")
            << QByteArray("<p>El <b>zorro marrón rápido</b> salta el perro.</p>");
        QTest::newRow("link holding bold, moved")
            << "eng-spa" << QByteArray("<p><a href=\"/\"><b>Home</b></a> page</p>")
            << QByteArray("<p>Página de <a href=\"/\"><b>casa</b></a></p>");
        QTest::newRow("emphasis inside a link")
            << "eng-spa" << QByteArray("<p>See <a href=\"m.html\">the <em>user</em> manual</a> now.</p>")
            << QByteArray("<p>Ver <a href=\"m.html\">el manual de <em>usuario</em></a> ahora.</p>");
        // "He" and "will" become the single word "Vendrá", which carries the bold of "will".
        QTest::newRow("word merged into the next one")
            << "eng-spa" << QByteArray("<p>He <b>will</b> come.</p>") << QByteArray("<p> <b>Vendrá</b>.</p>");
        QTest::newRow("word merged, more words after")
            << "eng-spa" << QByteArray("<p>He <b>will</b> come to the old house.</p>")
            << QByteArray("<p> <b>Vendrá</b> a la casa vieja.</p>");
        // "do" has no translation of its own; its bold lands on "No", the word now between its
        // unformatted neighbours.
        QTest::newRow("word dropped between two kept ones")
            << "eng-spa" << QByteArray("<p>I <b>do</b> not know.</p>") << QByteArray("<p><b>No</b> sé.</p>");
        // Both formatted words merge into one: the italic takes the word and the bold stays as an
        // empty element, so both elements survive.
        QTest::newRow("two formatted words merged into one")
            << "eng-spa" << QByteArray("<p>He <b>will</b> <i>come</i>.</p>")
            << QByteArray("<p> <b></b><i>Vendrá</i>.</p>");
        // A bar between links or phrases (a manual's row of sections) is no
        // part of a sentence: the phrases on each side stay apart.
        QTest::newRow("bars between links")
            << "eng-spa"
            << QByteArray("<div><a href=\"#g\">Modules</a> &#124; <a href=\"#n\">Data Structures</a> &#124; "
                          "<a href=\"#t\">Typedefs</a></div>")
            << QByteArray("<div><a href=\"#g\">Módulos</a> | <a href=\"#n\">Estructuras de dato</a> | "
                          "<a href=\"#t\">Typedefs</a></div>");
        // Inside one element the bars still keep the phrases apart, and the bar after the bold
        // stays outside it.
        QTest::newRow("bars in text, inside an element")
            << "eng-spa" << QByteArray("<p><b>Modules | Data Structures</b> | Typedefs</p>")
            << QByteArray("<p><b>Módulos | Estructuras de dato</b> | Typedefs</p>");
        // The page's own word that spells an element's placeholder stays.
        QTest::newRow("a word like a placeholder")
            << "eng-spa" << QByteArray("<p>The <code>x</code> and Zqxvw stay.</p><p>The word Zqxvw stays here.</p>")
            << QByteArray("<p>El <code>x</code> y Zqxvw estancia.</p><p>La palabra Zqxvw se queda aquí.</p>");
        // Here the bar has letters on both sides, so it is not taken as a place to split the
        // sentence; the expected output keeps it between words.
        QTest::newRow("a bar inside a word is not cut")
            << "eng-spa" << QByteArray("<p>The old|new house.</p>") << QByteArray("<p>La casa|nueva vieja.</p>");
        // The Cyrillic rows check the same rules where each letter takes two bytes in UTF-8, so
        // byte and character positions differ.
        QTest::newRow("Russian: one word")
            << "bel-rus" << QByteArray("<p>Гэта <b>стары</b> дом.</p>")
            << QByteArray("<p>Эта <b>старый</b> дом.</p>");
        QTest::newRow("Russian: a link") << "bel-rus" << QByteArray("<p><a href=\"/\">Галоўная</a> старонка</p>")
                                         << QByteArray("<p><a href=\"/\">Главная</a> страница</p>");
        QTest::newRow("Russian: nested")
            << "bel-rus" << QByteArray("<p>Гэта <b>вельмі <i>стары</i> дом</b>.</p>")
            << QByteArray("<p>Эта <b>очень <i>старый</i> дом</b>.</p>");
        // Two formatted words separated only by a space must each keep their own element.
        QTest::newRow("Russian: two neighbours")
            << "bel-rus" << QByteArray("<p>Мы чытаем <b>новыя</b> <i>кнігі</i> ўвечары.</p>")
            << QByteArray("<p>Мы чытаем <b>новые</b> <i>книги</i> вечером.</p>");
    }
    void formattingFollowsWords() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        // Any change in attributes, spacing or the form of a reference fails the row.
        QCOMPARE(TranslateBody(mode, source), expected);
    }

    // Code, no-translate parts and addresses come back byte for byte, at
    // the place the sentence gives them; the words around are translated.
    void leftAloneAsWritten_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        // keepClasses and keepTags are the KeepClasses and KeepTags values for the row; an empty
        // string sets the list to nothing.
        QTest::addColumn<QString>("keepClasses");
        QTest::addColumn<QString>("keepTags");
        QTest::newRow("code in a sentence")
            << QByteArray("<p>Use the <code>list.append(x)</code> method here.</p>")
            << QByteArray("<p>Uso el <code>list.append(x)</code> método aquí.</p>") << QString() << QString();
        QTest::newRow("kbd, samp, var, tt")
            << QByteArray("<p>Call <kbd>Ctrl+C</kbd> and <samp>done</samp> or <var>n</var> and <tt>x.y</tt>.</p>")
            << QByteArray("<p>Llamada <kbd>Ctrl+C</kbd> y <samp>done</samp> o <var>n</var> y <tt>x.y</tt>.</p>")
            << QString() << QString();
        // Text inside pre, nested bold included, is copied unchanged while the paragraph after it
        // is translated.
        QTest::newRow("pre") << QByteArray("<pre>the old house\n  is <b>here</b></pre><p>The old house.</p>")
                             << QByteArray("<pre>the old house\n  is <b>here</b></pre><p>La casa vieja.</p>")
                             << QString() << QString();
        // translate="yes" nested inside translate="no" turns translation back on for that
        // paragraph only.
        QTest::newRow("translate=no with translate=yes inside")
            << QByteArray("<div translate=\"no\"><p>Keep this house.</p><p translate=\"yes\">Translate this "
                          "house.</p></div>")
            << QByteArray("<div translate=\"no\"><p>Keep this house.</p><p translate=\"yes\">Traducir esta "
                          "casa.</p></div>")
            << QString() << QString();
        // notranslate is found as one class among several, not only as the whole attribute value.
        QTest::newRow("notranslate on a div") << QByteArray("<div class=\"x notranslate\">Keep the old house.</div>")
                                              << QByteArray("<div class=\"x notranslate\">Keep the old house.</div>")
                                              << QString() << QString();
        QTest::newRow("a class the user added")
            << QByteArray("<p class=\"verbatim\">Keep the old house.</p><p>The old house.</p>")
            << QByteArray("<p class=\"verbatim\">Keep the old house.</p><p>La casa vieja.</p>")
            << QStringLiteral("verbatim") << QString();
        // A user tag keeps its contents untranslated, in place inside the translated sentence.
        QTest::newRow("a tag the user added")
            << QByteArray("<p>The <output>old house</output> is here.</p><p>The old house.</p>")
            << QByteArray("<p>El <output>old house</output> es aquí.</p><p>La casa vieja.</p>") << QString()
            << QStringLiteral("output");
        // Path, web and mail addresses must come back intact although they contain words the pair
        // would translate.
        QTest::newRow("a path") << QByteArray("<p>Edit /usr/local/bin/python3.11 now.</p>")
                                << QByteArray("<p>Edita /usr/local/bin/python3.11 ahora.</p>") << QString() << QString();
        QTest::newRow("a web address") << QByteArray("<p>Open https://example.org/local/bin?x=1 now.</p>")
                                       << QByteArray("<p>Abierto https://example.org/local/bin?x=1 ahora.</p>")
                                       << QString() << QString();
        QTest::newRow("an e-mail address") << QByteArray("<p>Write to bug-standards@gnu.org today.</p>")
                                           << QByteArray("<p>Escribe a bug-standards@gnu.org hoy.</p>")
                                           << QString() << QString();
    }
    void leftAloneAsWritten() {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        QFETCH(QString, keepClasses);
        QFETCH(QString, keepTags);
        // All rows share the cached eng-spa engine, so the keep lists are cleared before QCOMPARE;
        // a failing QCOMPARE returns from the slot and would otherwise leave them set for later
        // rows.
        CEngineFixture& e = Engine("eng-spa");
        QVERIFY(SUCCEEDED(e.translator->SetProperty("KeepClasses", keepClasses)));
        QVERIFY(SUCCEEDED(e.translator->SetProperty("KeepTags", keepTags)));
        const QByteArray out = TranslateBody("eng-spa", source);
        QVERIFY(SUCCEEDED(e.translator->SetProperty("KeepClasses", QString())));
        QVERIFY(SUCCEEDED(e.translator->SetProperty("KeepTags", QString())));
        QCOMPARE(out, expected);
    }

    // A list with a name that is none is refused whole; the one set before stays.
    void keepListsWithBadNamesAreRefused() {
        CEngineFixture& e = Engine("eng-spa");
        // A valid list is set first so the refusals below can be seen to keep it.
        QCOMPARE(e.translator->SetProperty("KeepTags", "output"), S_OK);
        // One bad entry refuses the whole list: "samp" is not taken either, and "output" stays
        // kept.
        QCOMPARE(e.translator->SetProperty("KeepTags", "samp <b>"), E_INVALIDARG);
        // A class list is refused the same way, leaving KeepClasses as it was.
        QCOMPARE(e.translator->SetProperty("KeepClasses", "ok .dotted"), E_INVALIDARG);
        const QByteArray out = TranslateBody("eng-spa", "<p>The <output>old house</output> is here.</p>");
        // Cleared before the check so a failure does not leave output kept for later tests.
        QCOMPARE(e.translator->SetProperty("KeepTags", ""), S_OK);
        QVERIFY2(out.contains("<output>old house</output>"), out.constData());
    }

    // A reserved word inside formatting keeps it wherever the sentence puts
    // the word, coloured like any reserved word when colours are on.
    void reservedWordKeepsItsFormatting_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("colours");
        QTest::addColumn<QByteArray>("expected");
        // The reserved word was added as "velo" and matches "Velo" here, and the bold stays around
        // it.
        QTest::newRow("alone in bold") << QByteArray("<p>The <b>Velo</b> house is here.</p>") << false
                                       << QByteArray("<p>La <b>Velo</b> casa es aquí.</p>");
        // With colours on, the colour span goes inside the bold, so the source's element still
        // wraps the word.
        QTest::newRow("alone in bold, coloured")
            << QByteArray("<p>The <b>Velo</b> house is here.</p>") << true
            << QByteArray("<p>La <b><span style=\"color:#008000\">Velo</span></b> casa es aquí.</p>");
        QTest::newRow("among translated words") << QByteArray("<p>The <i>old Velo house</i> is here.</p>") << false
                                                << QByteArray("<p>La <i>casa Velo vieja</i> es aquí.</p>");
        // The reserved word leads a stretch the pair reorders and still stays first inside the
        // bold.
        QTest::newRow("first in a stretch the pair reorders")
            << QByteArray("<p>I see <b>Velo old houses</b> here.</p>") << false
            << QByteArray("<p> Veo <b>Velo casas viejas</b> aquí.</p>");
        QTest::newRow("outside formatting, as before") << QByteArray("<p>The Velo house is <b>old</b>.</p>")
                                                       << false << QByteArray("<p>La Velo casa es <b>vieja</b>.</p>");
    }
    void reservedWordKeepsItsFormatting() {
        QFETCH(QByteArray, source);
        QFETCH(bool, colours);
        QFETCH(QByteArray, expected);
        CEngineFixture& e = Engine("eng-spa");
        // Added for this slot and removed after translating but before comparing, so later tests
        // get the cached engine without reserved words.
        QCOMPARE(e.settings->AddReservedWord("velo"), S_OK);
        QVERIFY(SUCCEEDED(e.translator->SetProperty("UseColors", colours)));
        const QByteArray out = TranslateBody("eng-spa", source);
        QVERIFY(SUCCEEDED(e.translator->SetProperty("UseColors", false)));
        QCOMPARE(e.settings->RemoveReservedWord("velo"), S_OK);
        QCOMPARE(out, expected);
        // The tree check runs for every row, the coloured one included.
        QVERIFY(SameElementTree(QString::fromUtf8(source), QString::fromUtf8(out)));
    }

    // Character references are text the pair reads as the characters they
    // stand for ("AT&amp;T" is one name, "isn&rsquo;t" one word), written
    // back as references where HTML needs one; a no-break space stays one.
    void referencesAreText_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ampersand inside a name") << QByteArray("<p>AT&amp;T is a company.</p>")
                                                 << QByteArray("<p>AT&amp;T es una empresa.</p>");
        // The named and the numeric reference for the apostrophe are read alike.
        QTest::newRow("typographic apostrophe") << QByteArray("<p>It isn&rsquo;t open; it&#8217;s closed.</p>")
                                                << QByteArray("<p>No es abrir;  está cerrado.</p>");
        // The no-break space comes back as a reference, not as a plain space.
        QTest::newRow("no-break space") << QByteArray("<p>It costs 10&nbsp;euros.</p>")
                                        << QByteArray("<p> Cuesta 10&nbsp;euros.</p>");
        // &quot; comes back as a plain quote in text, while &lt;, &gt; and &amp; stay references
        // because text needs them there.
        QTest::newRow("markup characters") << QByteArray("<p>Write &lt;b&gt; &amp; &quot;x&quot; here.</p>")
                                           << QByteArray("<p>Escribe &lt;b&gt; &amp; \"x\" aquí.</p>");
        // Read as one name, "R&D" gets the pair's own translation inside the kept bold.
        QTest::newRow("inside formatting") << QByteArray("<p>The <b>R&amp;D</b> house.</p>")
                                           << QByteArray("<p>La casa de <b>I+D</b>.</p>");
    }
    void referencesAreText() {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        QCOMPARE(TranslateBody("eng-spa", source), expected);
    }

    // Text cut from the middle of a sentence (a list item or table cell in
    // small letters, text beside a tag that cannot be placed) is not given
    // the capital the pair gives a sentence's first word.
    void textInSmallLettersStaysSo_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        // Each item is translated on its own: the lower-case one stays lower-case and the
        // capitalised one keeps its capital.
        QTest::newRow("list items") << QByteArray("<ul><li>see the old house</li><li>See the old house</li></ul>")
                                    << QByteArray("<ul><li>ver la casa vieja</li><li>Ver la casa vieja</li></ul>");
        QTest::newRow("a table cell") << QByteArray("<table><tr><td>the new books</td></tr></table>")
                                      << QByteArray("<table><tr><td>los libros nuevos</td></tr></table>");
        // The unclosed tags stay unclosed, and the text after them is not capitalised.
        QTest::newRow("after unclosed inline tags")
            << QByteArray("<p>The <b>old <i>house</p>") << QByteArray("<p>El <b>viejo <i>casa</p>");
        // Attribute text is translated as well and keeps its small letters, while the paragraph's
        // sentence keeps its capital.
        QTest::newRow("an attribute") << QByteArray("<p title=\"the old house\">The old house.</p>")
                                      << QByteArray("<p title=\"la casa vieja\">La casa vieja.</p>");
    }
    void textInSmallLettersStaysSo() {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        QCOMPARE(TranslateBody("eng-spa", source), expected);
    }

    // Pages made like the ones documentation tools write: the translation
    // has the source's elements, each once, in the same tree.
    void pagesKeepTheirElementTree_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("manual with a sidebar") << "manual-with-sidebar.html";
        QTest::newRow("API reference") << "api-reference.html";
        QTest::newRow("GNU-style manual") << "gnu-manual.html";
        QTest::newRow("tables and forms") << "tables.html";
    }
    // Whole page files are given to Translate without kHead; tag counts and tree are compared
    // against the source after DeclareUtf8, while the word check uses the raw source.
    void pagesKeepTheirElementTree() {
        QFETCH(QString, page);
        const QByteArray source = ReadAll(PagePath(page));
        const QByteArray out = Translate("eng-spa", source);
        const QString declared = DeclareUtf8(QString::fromUtf8(source));
        // Differing word lists show something was translated; an untranslated copy would otherwise
        // pass the tree checks.
        QVERIFY2(Words(out) != Words(source), "translated");
        QVERIFY(TagCounts(declared) == TagCounts(QString::fromUtf8(out)));
        QVERIFY(SameElementTree(declared, QString::fromUtf8(out)));
        // Scripts, styles and code blocks whole.
        for (const char* pattern : {"<script[^>]*>.*?</script>", "<style[^>]*>.*?</style>", "<pre[^>]*>.*?</pre>"}) {
            // DotMatchesEverything lets a block span lines, and the lazy .*? stops at the first
            // closing tag, so each script, style or pre block is matched on its own.
            const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::DotMatchesEverythingOption);
            for (auto it = re.globalMatch(QString::fromUtf8(source)); it.hasNext();) {
                const QString block = it.next().captured(0);
                // Each block must appear verbatim in the output; the failure message shows its
                // first 80 characters.
                QVERIFY2(QString::fromUtf8(out).contains(block), qPrintable(block.left(80)));
            }
        }
    }

    // Where there is no formatting, no code and no attribute to read, the
    // words are the pair's own: what Apertium's HTML mode gives.
    void plainPageHasThePairsWords() {
        const QString page = PagePath("plain-text-page.html");
        const QByteArray mine = Translate("eng-spa", ReadAll(page));
        QProcess p;
        // The apertium command itself: -f html selects its HTML format and -u leaves unknown words
        // unmarked.
        p.start("apertium", {"-u", "-f", "html", "eng-spa", page});
        // Waits up to a minute; if the program cannot be started, waitForFinished returns false
        // and the test fails here.
        QVERIFY(p.waitForFinished(60000));
        const QByteArray theirs = p.readAllStandardOutput();
        QVERIFY(!theirs.isEmpty());
        // Only word sequences are compared, so differences in whitespace and markup between the
        // two outputs do not count.
        QCOMPARE(Words(mine), Words(theirs));
    }

    // Where the document is cut into blocks changes nothing, even with
    // markup the stages would choke on ("^" in scripts and selectors).
    void blockCutsDoNotChangeTheResult() {
        // The selector's "^" appears before any of the repeated content.
        QByteArray page = "<html><head><style>a[class^=x] { color: red }</style></head><body>\n";
        // Twelve copies of a nav list, a sentence and a script make a page of a few kilobytes, far
        // longer than the small engine's blocks.
        for (int i = 0; i < 12; ++i) {
            page += "<ul class=\"nav\"><li><a href=\"index.html\">Search</a></li><li>Contents</li></ul>\n"
                    "<p>The library is open on Monday and the books are new.</p>\n"
                    "<script>var t = s.replace(/^\\s+/, ''); if (/^#/.test(h)) {}</script>\n";
        }
        page += "</body></html>\n";
        CEngineFixture large;
        CEngineConfig config = RealConfig(m_dir.filePath("data-large"));
        // A 1 MiB block is far larger than the page, so this engine's output is the reference to
        // compare against.
        config.blockBytes = 1 << 20;
        config.blocksPerDocument = 1;
        QVERIFY(large.Open(config, "eng-spa"));
        CEngineFixture small;
        config = RealConfig(m_dir.filePath("data-small"));
        // 40 bytes is shorter than the 63-byte sentence alone, so the page is cut many times.
        config.blockBytes = 40;
        QVERIFY(small.Open(config, "eng-spa"));
        QByteArray outs[2];
        CEngineFixture* engines[2] = {&large, &small};
        for (int k = 0; k < 2; ++k) {
            const QString in = m_dir.filePath(QStringLiteral("cut%1.html").arg(k));
            WriteAll(in, page);
            QCOMPARE(RunTranslation(*engines[k]->translator, engines[k]->settings, in, in + ".out").FinalState(),
                     long(kStateDone));
            outs[k] = ReadAll(in + ".out");
        }
        // Identical bytes show the block boundaries leave no trace in the result.
        QCOMPARE(outs[1], outs[0]);
        // All 12 "Search" links are translated, and none is left in English.
        QCOMPARE(outs[0].count(">Búsqueda<"), 12);
        QVERIFY(!outs[0].contains("Search<"));
        // The script, with its "^" and regular expression, comes through byte for byte.
        QVERIFY(outs[0].contains("<script>var t = s.replace(/^\\s+/, ''); if (/^#/.test(h)) {}</script>"));
    }

    // A paragraph longer than a block, formatted all through, is cut only
    // between word-bound stretches: every sentence comes back translated
    // with its formatting, none word by word.
    void longFormattedParagraphIsCutBetweenStretches() {
        QByteArray page = kHead + "<p>";
        // Each copy is 41 bytes, so 40 copies give a 1640-byte paragraph against 64-byte blocks,
        // room for one sentence but not two.
        for (int i = 0; i < 40; ++i)
            page += "He <b>will</b> come to <i>the</i> house. ";
        page += "</p>";
        CEngineFixture e;
        CEngineConfig config = RealConfig(m_dir.filePath("data-long"));
        config.blockBytes = 64;
        QVERIFY(e.Open(config, "eng-spa"));
        const QString in = m_dir.filePath("long.html");
        WriteAll(in, page);
        QCOMPARE(RunTranslation(*e.translator, e.settings, in, in + ".out").FinalState(), long(kStateDone));
        const QByteArray out = ReadAll(in + ".out");
        // Exactly 40 matches means no copy was split into pieces that translate differently.
        QVERIFY2(out.count("<b>Vendrá</b> a <i>la</i> casa.") == 40, out.constData());
        QVERIFY(SameElementTree(QString::fromUtf8(page), QString::fromUtf8(out)));
    }

    // Engine marks never reach the text, in either kind of output.
    void noEngineMarksInTheOutput() {
        const QByteArray html = TranslateBody("eng-spa", "<p>Prices are subject to change.</p>");
        // The sentence has no '@' of its own, so any in the output came from the engine.
        QVERIFY2(!html.contains('@'), html.constData());
        // Requires "subject" in the output as written, so the '@' check covers a word that passes
        // through untranslated.
        QVERIFY(html.contains("subject"));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHtmlFormatter)
#include "test_html_formatter.moc"
