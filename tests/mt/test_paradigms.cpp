/*
 * Builds a small dictionary, compiles it with lt-comp into a temporary directory, and reads the
 * result into one CParadigmIndex that initTestCase fills before any other test runs. The tests
 * then look up lemmas, propose a like word for a new lemma by its ending, and inflect new lemmas
 * as their like words. They also round-trip the index through its text form and read a
 * hand-written transducer that has loops. The cache and user-entry tests reuse the same index or
 * the compiled file in m_dir, so they depend on initTestCase having succeeded.
 */
#include "MtTestSupport.h"

#include <mt/Paradigms.h>
#include <mt/UserDictionaryBuild.h>
#include <mt/UserEntryInflection.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// A small analyser: two feminine nouns of one paradigm, a masculine noun,
// a verb and an adjective.
const char* const kDix = R"(<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
<alphabet>абвгдеёжзийклмнопрстуфхцчшщъыьэюя</alphabet>
<sdefs>
<sdef n="n"/><sdef n="f"/><sdef n="m"/><sdef n="aa"/><sdef n="nn"/><sdef n="sg"/><sdef n="pl"/>
<sdef n="nom"/><sdef n="gen"/><sdef n="ins"/><sdef n="vblex"/><sdef n="impf"/><sdef n="tv"/>
<sdef n="inf"/><sdef n="pres"/><sdef n="p3"/><sdef n="past"/><sdef n="mfn"/><sdef n="adj"/>
</sdefs>
<pardefs>
<pardef n="мам/а__n"><e><p><l>а</l><r>а<s n="n"/><s n="f"/><s n="aa"/><s n="sg"/><s n="nom"/></r></p></e>
<e><p><l>ы</l><r>а<s n="n"/><s n="f"/><s n="aa"/><s n="sg"/><s n="gen"/></r></p></e>
<e><p><l>ами</l><r>а<s n="n"/><s n="f"/><s n="aa"/><s n="pl"/><s n="ins"/></r></p></e></pardef>
<pardef n="стол__n"><e><p><l></l><r><s n="n"/><s n="m"/><s n="nn"/><s n="sg"/><s n="nom"/></r></p></e>
<e><p><l>а</l><r><s n="n"/><s n="m"/><s n="nn"/><s n="sg"/><s n="gen"/></r></p></e>
<e><p><l>ами</l><r><s n="n"/><s n="m"/><s n="nn"/><s n="pl"/><s n="ins"/></r></p></e></pardef>
<pardef n="чита/ть__vblex"><e><p><l>ть</l><r>ть<s n="vblex"/><s n="impf"/><s n="tv"/><s n="inf"/></r></p></e>
<e><p><l>ет</l><r>ть<s n="vblex"/><s n="impf"/><s n="tv"/><s n="pres"/><s n="p3"/><s n="sg"/></r></p></e>
<e><p><l>ли</l><r>ть<s n="vblex"/><s n="impf"/><s n="tv"/><s n="past"/><s n="mfn"/><s n="pl"/></r></p></e></pardef>
<pardef n="нов/ый__adj"><e><p><l>ый</l><r>ый<s n="adj"/><s n="m"/><s n="sg"/><s n="nom"/></r></p></e>
<e><p><l>ая</l><r>ый<s n="adj"/><s n="f"/><s n="sg"/><s n="nom"/></r></p></e></pardef>
</pardefs>
<section id="main" type="standard">
<e lm="мама"><i>мам</i><par n="мам/а__n"/></e>
<e lm="лампа"><i>ламп</i><par n="мам/а__n"/></e>
<e lm="стол"><i>стол</i><par n="стол__n"/></e>
<e lm="читать"><i>чита</i><par n="чита/ть__vblex"/></e>
<e lm="новый"><i>нов</i><par n="нов/ый__adj"/></e>
</section>
</dictionary>
)";

// Writes the dictionary and runs lt-comp in the lr direction on it, waiting up to 30 seconds; the
// binary's path comes back only when the exit code is zero, otherwise an empty string that
// initTestCase rejects.
QString Compile(const QTemporaryDir& dir) {
    WriteAll(dir.filePath("toy.dix"), kDix);
    const QString bin = dir.filePath("toy.bin");
    QProcess p;
    p.start("lt-comp", {"lr", dir.filePath("toy.dix"), bin});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? bin : QString();
}

// Renders each form as its surface and dot-joined tags, then sorts, so comparisons do not depend
// on the order in which Inflect returns the forms.
QStringList Lines(const std::vector<CWordForm>& forms) {
    QStringList out;
    for (const CWordForm& f : forms)
        out << f.surface + " " + f.tags.join('.');
    out.sort();
    return out;
}

} // namespace

// Paradigms recovered from a compiled dictionary and applied to new words.
class TestParadigms : public QObject {
    Q_OBJECT

    CParadigmIndex m_index;
    // Holds toy.bin for the whole run; cacheKeepsTheIndex reads that file from here again, so it
    // must outlive every test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // A failure here stops QtTest from running any other test, since every test reads m_index or
    // the compiled file.
    void initTestCase() {
        const QString bin = Compile(m_dir);
        QVERIFY(!bin.isEmpty());
        QString error;
        QVERIFY2(CParadigmIndex::Read(bin, false, &m_index, &error), qPrintable(error));
        // Five section entries give five lexemes.
        QCOMPARE(m_index.LexemeCount(), size_t(5));
        QCOMPARE(m_index.ParadigmCount(), size_t(4)); // мама and лампа share one
    }

    // Each row pairs a full tag string with the part LexicalTags must keep: the part of speech and
    // the word's own tags such as m, aa or impf. Number, case, person, tense and the gender of an
    // adjective or participle form are dropped. For example, n.m.aa.sg.nom keeps n.m.aa, and
    // np.ant.m.sg keeps np.ant.m.
    void lexicalTagsAreTheWordsOwn_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("lexical");
        QTest::newRow("noun") << "n.m.aa.sg.nom" << "n.m.aa";
        QTest::newRow("noun, number only") << "n.sg" << "n";
        QTest::newRow("plural-only noun keeps no number") << "n.mfn.nn.pl.gen" << "n.mfn.nn";
        QTest::newRow("adjective: gender is the form's") << "adj.m.an.sg.acc" << "adj";
        QTest::newRow("verb with aspect") << "vblex.impf.tv.pres.p3.sg" << "vblex.impf.tv";
        QTest::newRow("verb, participle's gender") << "vblex.perf.pp.pasv.f.an.sg" << "vblex.perf";
        QTest::newRow("proper noun") << "np.ant.m.sg" << "np.ant.m";
    }
    // Splits the row's tags on dots, passes them as a list and joins the result back for
    // comparison.
    void lexicalTagsAreTheWordsOwn() {
        QFETCH(QString, tags);
        QFETCH(QString, lexical);
        QCOMPARE(LexicalTags(tags.split('.')).join('.'), lexical);
    }

    // The мама paradigm must report а as its lemma ending, the part of the lemma after the stem
    // мам given in the section entry.
    void findsLemmasWithTheirParadigm() {
        const auto found = m_index.Find("мама", "n");
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0]->lexical.join('.'), QStringLiteral("n.f.aa"));
        QCOMPARE(m_index.ParadigmOf(*found[0]).lemmaEnding, QStringLiteral("а"));
        QCOMPARE(m_index.Find("Мама", "n").size(), size_t(1)); // letter case aside
        QVERIFY(m_index.Find("мама", "vblex").empty());
        // An empty part of speech matches any, so читать is found as the verb.
        QCOMPARE(m_index.Find("читать", "").front()->Pos(), QStringLiteral("vblex"));
        QVERIFY(m_index.Find("кошка", "").empty());
    }

    // Propose picks the lexeme, of the given part of speech and gender when one is given, whose
    // lemma shares the longest ending with the new lemma. панама shares -ама with мама but only -а
    // with лампа, so мама wins; with gender m only стол is left, although it shares no ending.
    // мечтай is expected to get nothing because it does not end in -ть like читать.
    void proposesTheLongestCommonEnding_data() {
        QTest::addColumn<QString>("lemma");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("shares -ама") << "панама" << "n" << "" << "мама";
        QTest::newRow("shares -мпа") << "помпа" << "n" << "" << "лампа";
        QTest::newRow("gender rules out the -а nouns") << "панама" << "n" << "m" << "стол";
        QTest::newRow("verb") << "мечтать" << "vblex" << "" << "читать";
        QTest::newRow("a verb must end as one") << "мечтай" << "vblex" << "" << "";
        QTest::newRow("adjective") << "старый" << "adj" << "" << "новый";
        QTest::newRow("no such part of speech") << "быстро" << "adv" << "" << "";
    }
    // A null result compares as an empty lemma, which matches the rows that expect no proposal.
    void proposesTheLongestCommonEnding() {
        QFETCH(QString, lemma);
        QFETCH(QString, pos);
        QFETCH(QString, gender);
        QFETCH(QString, proposed);
        const CLexeme* l = m_index.Propose(lemma, pos, gender);
        QCOMPARE(l ? l->lemma : QString(), proposed);
    }

    // Inflect strips the like word's lemma ending from the new lemma and adds each paradigm ending
    // with its tags. For example, панама loses -а to leave the stem панам, which gives панама,
    // панамы and панамами.
    void inflectsANewLemmaAsItsLikeWord() {
        const CLexeme& like = *m_index.Find("мама", "n").front();
        std::vector<CWordForm> forms;
        QVERIFY(m_index.Inflect(like, "панама", &forms));
        QCOMPARE(Lines(forms), QStringList({"панама n.f.aa.sg.nom", "панамами n.f.aa.pl.ins",
                                            "панамы n.f.aa.sg.gen"}));
        QVERIFY(!m_index.Inflect(like, "стол", &forms)); // does not end in -а
        QVERIFY(!m_index.Inflect(like, "а", &forms));    // no stem left
    }

    // Serialize must yield text that Deserialize turns into an index with the same counts and the
    // same forms for мечтать.
    void keptIndexReadsBackTheSame() {
        CParadigmIndex back;
        QVERIFY(CParadigmIndex::Deserialize(m_index.Serialize(), &back));
        QCOMPARE(back.LexemeCount(), m_index.LexemeCount());
        QCOMPARE(back.ParadigmCount(), m_index.ParadigmCount());
        std::vector<CWordForm> a, b;
        QVERIFY(m_index.Inflect(*m_index.Find("читать", "vblex").front(), "мечтать", &a));
        QVERIFY(back.Inflect(*back.Find("читать", "vblex").front(), "мечтать", &b));
        QCOMPARE(Lines(b), Lines(a));
        // Text of another shape is refused, and so is a serialized index with its \tL\t fields
        // changed to \tX\t and a Q line appended.
        QVERIFY(!CParadigmIndex::Deserialize("something else\n", &back));
        QVERIFY(!CParadigmIndex::Deserialize(m_index.Serialize().replace("\tL\t", "\tX\t") + "Q\tx\n", &back));
    }

    // Paths through a loop (numbers, punctuation) are endless and no words: the
    // walk leaves them out and still finds the words beside them.
    void loopsAreLeftOut() {
        // Two transducers in AT&T text, separated by --. The first has the word да ending in <n>,
        // beside a digit path whose state 4 loops on itself. The second loops from state 1 back to
        // state 0 through <n>, so its paths never end.
        const QByteArray att = "0\t1\tд\tд\t0\n1\t2\tа\tа\t0\n2\t3\tε\t<n>\t0\n3\n"
                               "0\t4\t1\t1\t0\n4\t4\t2\t2\t0\n4\t5\tε\t<num>\t0\n5\n"
                               "--\n0\t1\tx\tx\t0\n1\t0\tε\t<n>\t0\n1\n";
        const CParadigmIndex index = CParadigmIndex::FromText(att, false);
        // Only да comes out; the looping number path and the whole second transducer give no
        // lexeme.
        QCOMPARE(index.LexemeCount(), size_t(1));
        QCOMPARE(index.Find("да", "n").size(), size_t(1));
    }

    // The cache reads a dictionary once and keeps the index for the next process.
    void cacheKeepsTheIndex() {
        QTemporaryDir kept;
        const QString bin = m_dir.filePath("toy.bin");
        // Both caches keep their files in the kept directory, so second, a new object, stands for
        // the next process and finds what first wrote.
        CParadigmCache first(kept.path());
        const auto a = first.Get(bin, false);
        QVERIFY(a);
        QCOMPARE(first.Get(bin, false), a); // same object while the file is unchanged
        // One kept file after two Gets: the repeated Get on an unchanged file reused the index.
        QCOMPARE(QDir(kept.path()).entryList(QDir::Files).size(), 1);
        CParadigmCache second(kept.path());
        QCOMPARE(second.Get(bin, false)->LexemeCount(), size_t(5));
        QString error;
        // A missing dictionary gives null and names the file in the error text.
        QVERIFY(!first.Get(m_dir.filePath("missing.bin"), false, &error));
        QVERIFY(error.contains("missing.bin"));
    }

    void entrySidesInflectAsTheirLikeWords() {
        // The same index serves as both sides of the pair, so source and target words are looked
        // up in the one toy dictionary.
        auto index = std::make_shared<CParadigmIndex>(m_index);
        const CPairParadigms pair{index, index, {}};
        // Names its like words: forms of both sides, gender and aspect in the bilingual entry.
        CUserEntry e{"панама", "n", "помпа", "", {}};
        e.likeSource = "мама";
        e.likeTarget = "лампа";
        QString why;
        // On success, InflectEntry takes the gender from the like words and adds forms as
        // tab-separated side, surface and tags, with s for source and t for target.
        QVERIFY2(InflectEntry(e, "xxx-yyy", pair, false, &why), qPrintable(why));
        QCOMPARE(e.gender, QStringLiteral("f"));
        QVERIFY(e.forms.contains("s\tпанамами\tn.f.aa.pl.ins"));
        QVERIFY(e.forms.contains("t\tпомпы\tn.f.aa.sg.gen"));
        // The entry becomes three dictionary texts: bilingual entries carry the lexical tags on
        // both sides, while analyser and generator entries map each form to its lemma.
        const CUserDixSources dix = MakeUserDixSources("xxx-yyy", {e});
        QVERIFY2(dix.bilingual.contains("<l>панама<s n=\"n\"/><s n=\"f\"/><s n=\"aa\"/></l>"
                                        "<r>помпа<s n=\"n\"/><s n=\"f\"/><s n=\"aa\"/></r>"),
                 dix.bilingual.constData());
        QVERIFY(dix.analyser.contains("<l>панамами</l><r>панама<s n=\"n\"/>"));
        QVERIFY(dix.generator.contains("<l>помпами</l><r>помпа<s n=\"n\"/>"));

        // Names none: the program proposes, for a language without rules of its own.
        CUserEntry v{"мечтать", "vblex", "мечтать", "", {}};
        // With no like words named, InflectEntry proposes них itself: мечтать gets читать, and
        // CompiledForms then yields that verb paradigm's three forms.
        QVERIFY(InflectEntry(v, "xxx-yyy", pair, false, &why));
        QCOMPARE(v.likeSource, QStringLiteral("читать"));
        QCOMPARE(CompiledForms(v, "xxx-yyy", false).size(), size_t(3));
        QVERIFY(MakeUserDixSources("xxx-yyy", {v}).bilingual.contains("<s n=\"impf\"/><s n=\"tv\"/></r>"));
        // English and Spanish keep their rules unless asked.
        CUserEntry en{"мечтать", "vblex", "мечтать", "", {}};
        QVERIFY(InflectEntry(en, "eng-spa", pair, false, &why));
        QVERIFY(en.likeSource.isEmpty() && en.forms.isEmpty());

        // Refused with the field named, and the entry left as it was.
        struct CCase {
            const char* what;
            CUserEntry entry;
            const char* likeSource;
            const char* likeTarget;
            const char* message;
        };
        const CCase refused[] = {
            {"missing word", {"стул", "n", "стула", "m", {}}, "кошка", "",
             "Изменяется как (слово): слова «кошка» нет в словаре пары"},
            {"verb for a noun", {"стул", "n", "стула", "m", {}}, "", "читать",
             "Изменяется как (перевод): «читать» в словаре пары — глагол, а не существительное"},
            {"ending does not fit", {"панама", "vblex", "панама", "", {}}, "читать", "",
             "Изменяется как (слово): «панама» не оканчивается на «ть», как «читать»"},
        };
        // Each refused entry is compared with its copy from before the call, so a failed
        // InflectEntry must leave every field unchanged, including likeSource, likeTarget and
        // gender.
        for (const CCase& c : refused) {
            CUserEntry bad = c.entry;
            bad.likeSource = c.likeSource;
            bad.likeTarget = c.likeTarget;
            const CUserEntry before = bad;
            QVERIFY(!InflectEntry(bad, "xxx-yyy", pair, false, &why));
            QVERIFY2(why.contains(QString::fromUtf8(c.message)), qPrintable(QString(c.what) + ": " + why));
            QCOMPARE(bad, before);
        }
    }
};

QTEST_GUILESS_MAIN(TestParadigms)
#include "test_paradigms.moc"
