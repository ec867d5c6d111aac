/*
 * A Qt Test suite for user dictionaries. Most tests open a CEngineFixture over a fresh
 * QTemporaryDir, create, fill and connect dictionaries through IUserDictionaries, then run the
 * text translator on small inputs and check the output text and the unknown-word list. Translate,
 * OpenWithConnectedDictionary and Unknown are the shared steps, and an entry only changes a
 * translation once its dictionary is connected to the current template. Other tests skip the
 * engine and call the lower layers directly (CUserDictionaryBuilder::Build, MakeUserDixSources,
 * CUserDictionaryStore, CPipelinePool and a hand-made older database) to check building, generated
 * sources, storage and migration.
 */
#include "EngineFixture.h"

#include <mt/EngineData.h>
#include <mt/PipelinePool.h>
#include <mt/UserDictionaries.h>
#include <mt/UserDictionaryBuild.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <ctime>
#include <sys/time.h>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Shared dictionary name used by most tests; it is not ASCII, so names with Cyrillic letters pass
// through creation, connection and renaming.
const QString kDict = QStringLiteral("Мой словарь");
// The noun is plural and follows an adjective, so the expected "Las charlatanas viejas" shows the
// entry inflected for number, with the article and adjective agreeing with its gender.
const QByteArray kSentence = "The old flibbertigibbets are sleeping.";

// The entry's fields in brace order are source word, part of speech, translation, gender and an
// empty list of explicit forms. It is the one entry most tests add and compare against.
CUserEntry Flibbertigibbet() {
    return {QStringLiteral("flibbertigibbet"),
            QStringLiteral("n"),
            QStringLiteral("charlatana"),
            QStringLiteral("f"),
            {}};
}

} // namespace

// User dictionaries: stored per direction, compiled into a private copy of
// the pair and used by the templates that connect them.
class TestUserDictionaries : public QObject {
    Q_OBJECT

    QByteArray Translate(CEngineFixture& e, const QTemporaryDir& dir, const QByteArray& source) {
        // The counter is static, so input and output file names stay unique across every call in
        // the process and a stale output from an earlier call is never read. Incrementing it on
        // the first line and reusing it on the next gives in3 and out3 the same number.
        static int n = 0;
        const QString in = dir.filePath(QStringLiteral("in%1").arg(++n));
        const QString out = dir.filePath(QStringLiteral("out%1").arg(n));
        WriteAll(in, source);
        // The unknown-word list is cleared before each run, so Unknown() afterwards reflects only
        // this translation.
        e.settings->GetUnknownWords()->Clear();
        // Any final state other than kStateDone yields the literal "failed". That text holds none
        // of the phrases the tests look for, so the checks fail and print it.
        const long s = RunTranslation(*e.translator, e.settings, in, out).FinalState();
        return s == kStateDone ? ReadAll(out) : QByteArray("failed");
    }

    // The direction's text translator, with an empty dictionary kDict
    // connected to its current template.
    bool OpenWithConnectedDictionary(CEngineFixture& e, const QTemporaryDir& dir, const char* mode) {
        // The real configuration is rooted in "data" under the temporary directory, which is why
        // later tests find builds under "data/userdicts".
        if (!e.Open(RealConfig(dir.filePath("data")), mode, kTextTranslator))
            return false;
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        // Create must return exactly S_OK, so a dictionary that already exists (which gives
        // S_FALSE) makes this helper fail. Passing true to Connect attaches the dictionary to
        // whichever template is current.
        return dicts && dicts->Create(kDict) == S_OK && dicts->Connect(e.settings->GetTemplate(), kDict, true) == S_OK;
    }

    // Reads the list that the most recent Translate left behind, so it is only meaningful right
    // after a Translate call.
    bool Unknown(CEngineFixture& e, const QString& word) {
        return e.settings->GetUnknownWords()->Words().contains(word);
    }

private Q_SLOTS:
    void entryChangesTranslationOfConnectedTemplateOnly() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa", kTextTranslator));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QVERIFY(dicts);
        const QString first = e.settings->GetTemplate();
        QVERIFY(!first.isEmpty());
        // Saves a second eng-spa template directly in the database, so that a template without the
        // dictionary exists to switch to later.
        QCOMPARE(CEngineData(e.context->Database()).SaveTemplate("eng-spa", "Второй", {}), S_OK);

        // Without the entry the word is unknown.
        QByteArray out = Translate(e, dir, kSentence);
        QVERIFY2(!out.contains("charlatana"), out.constData());
        QVERIFY(Unknown(e, "flibbertigibbets"));

        QCOMPARE(dicts->Create(kDict), S_OK);
        QCOMPARE(dicts->AddEntry(kDict, Flibbertigibbet()), S_OK);
        // Creating a dictionary and adding an entry does not connect it. The count covers only the
        // dictionaries connected to the current template, so the translation is still unchanged
        // below.
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(0)); // not connected yet
        out = Translate(e, dir, kSentence);
        QVERIFY2(!out.contains("charlatana"), out.constData());

        QCOMPARE(dicts->Connect(first, kDict, true), S_OK);
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(1));
        out = Translate(e, dir, kSentence);
        QVERIFY2(out.contains("Las charlatanas viejas"), out.constData());
        QVERIFY(!Unknown(e, "flibbertigibbets"));
        // The singular and a capital letter come from the same entry.
        out = Translate(e, dir, "Flibbertigibbet is here.");
        QVERIFY2(out.contains("La charlatana"), out.constData());

        // A template without the dictionary does not see it.
        QCOMPARE(e.settings->SetTemplate("Второй"), S_OK);
        // The count follows the current template, so switching to the second template drops it to
        // zero even though the dictionary still exists.
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(0));
        out = Translate(e, dir, kSentence);
        QVERIFY2(!out.contains("charlatana"), out.constData());
        QVERIFY(Unknown(e, "flibbertigibbets"));

        // Disconnecting the dictionary changes the translation back, connecting it again restores it.
        QCOMPARE(e.settings->SetTemplate(first), S_OK);
        // Passing false disconnects the dictionary while keeping its entries, so connecting again
        // with true restores the translation without re-adding anything.
        QCOMPARE(dicts->Connect(first, kDict, false), S_OK);
        out = Translate(e, dir, kSentence);
        QVERIFY2(!out.contains("charlatana"), out.constData());
        QCOMPARE(dicts->Connect(first, kDict, true), S_OK);
        out = Translate(e, dir, kSentence);
        QVERIFY2(out.contains("Las charlatanas viejas"), out.constData());

        // Removing the entry brings the unknown word back.
        QCOMPARE(dicts->RemoveEntry(kDict, "flibbertigibbet", "n"), S_OK);
        out = Translate(e, dir, kSentence);
        QVERIFY2(!out.contains("charlatana"), out.constData());
        QVERIFY(Unknown(e, "flibbertigibbets"));
    }

    // One entry for each other part of speech (verb, adjective, proper noun, adverb). Each is
    // mapped onto a Spanish word the pair already knows, so the target side can be inflected from
    // the pair's own paradigms.
    void otherPartsOfSpeechTranslate() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "eng-spa"));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        // An English verb of our own onto a Spanish verb the pair knows.
        QCOMPARE(dicts->AddEntry(kDict, {"zorble", "vblex", "comer", "", {}}), S_OK);
        QCOMPARE(dicts->AddEntry(kDict, {"grommish", "adj", "rojo", "", {}}), S_OK);
        QCOMPARE(dicts->AddEntry(kDict, {"Quuxville", "np", "Villaquux", "f", {}}), S_OK);
        QCOMPARE(dicts->AddEntry(kDict, {"flurpishly", "adv", "rápidamente", "", {}}), S_OK);
        QByteArray out = Translate(e, dir, "The dogs zorbled the grommish apples flurpishly in Quuxville.");
        QVERIFY2(out.contains("Villaquux"), out.constData());
        QVERIFY2(out.contains("rápidamente"), out.constData());
        QVERIFY(!Unknown(e, "Quuxville"));
        QVERIFY(!Unknown(e, "flurpishly"));
        // "comieron" is a past plural form of "comer" that the entry never lists, so it must come
        // from the pair's paradigm for the target verb.
        QVERIFY2(out.contains("comieron"), out.constData());       // past tense from our paradigm
        QVERIFY2(out.contains("manzanas rojas"), out.constData()); // agreement with the noun
        QVERIFY(!Unknown(e, "zorbled"));
        QVERIFY(!Unknown(e, "grommish"));
        // A phrase is one word to the pair, inflected as a whole.
        QCOMPARE(dicts->AddEntry(kDict, {"gloop house", "n", "casa de campo", "f", {}}), S_OK);
        out = Translate(e, dir, "The gloop houses are old.");
        QVERIFY2(out.contains("Las casas de campo son viejas"), out.constData());
    }

    // An entry inflects as a word of the pair's own dictionaries, on each
    // side: the word it names, or the one the program proposes (same part
    // of speech and gender, longest common ending). Every form is analysed,
    // and the generator gives the form the transfer asks for.
    void entriesInflectLikeWordsOfThePair_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("entry"); // word, part of speech, translation, gender, like words
        QTest::addColumn<QStringList>("sentences"); // a sentence, then what its translation holds
        // The last two list items are the source and target like words. Empty strings leave the
        // choice to the program, as in the first four rows. The fifth row names "hablar" as the
        // target like word.
        QTest::newRow("bel-rus verb, proposed: present, past, imperative")
            << "bel-rus" << QStringList{"працаваць", "vblex", "работать", "", "", ""}
            << QStringList{"Мой брат працуе.", "Мой брат работает.", "Яны працавалі ўчора.", "работали вчера.",
                           "Працуй!", "Работай!"};
        QTest::newRow("bel-rus feminine noun, proposed: nominative, genitive, instrumental plural")
            << "bel-rus" << QStringList{"сарока", "n", "сорока", "f", "", ""}
            << QStringList{"Гэта сарока.", "сорока.", "Няма сарокі.", "сороки.", "Я з сарокамі.", "с сороками."};
        QTest::newRow("rus-ukr noun, proposed: three cases")
            << "rus-ukr" << QStringList{"синица", "n", "синиця", "f", "", ""}
            << QStringList{"Синица поёт.", "Синиця співає.", "Я вижу синицу.", "бачу синицю.", "Я с синицами.",
                           "з синицями."};
        QTest::newRow("rus-ukr adjective agrees with its noun")
            << "rus-ukr" << QStringList{"пушистый", "adj", "пухнастий", "", "", ""}
            << QStringList{"Пушистая собака спит.", "Пухнаста собака", "Я вижу пушистого кота.", "пухнастого кота",
                           "Я живу с пушистым котом.", "з пухнастим котом"};
        QTest::newRow("eng-spa verb like a Spanish verb: present and past")
            << "eng-spa" << QStringList{"zorble", "vblex", "zorblar", "", "", "hablar"}
            << QStringList{"The dog zorbles every day.", "El perro zorbla", "The dogs zorbled yesterday.",
                           "Los perros zorblaron"};
    }
    void entriesInflectLikeWordsOfThePair() {
        QFETCH(QString, mode);
        QFETCH(QStringList, entry);
        QFETCH(QStringList, sentences);
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, qPrintable(mode)));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        // The test needs Unavailable() to report nothing for this direction before it adds the
        // entry.
        QVERIFY(dicts->Unavailable().isEmpty());
        CUserEntry added{entry[0], entry[1], entry[2], entry[3], {}};
        added.likeSource = entry[4];
        added.likeTarget = entry[5];
        QVERIFY2(dicts->AddEntry(kDict, added) == S_OK, qPrintable(dicts->LastEntryError()));
        // The dictionary holds only this entry. A non-empty likeTarget is expected even when the
        // row gave an empty one, so a proposed like word is stored with the entry.
        const CUserEntry stored = dicts->Entries(kDict).front();
        QVERIFY(!stored.likeTarget.isEmpty());
        // Items come in pairs of sentence and expected fragment. The condition i + 1 < size
        // ignores an odd trailing item; for six items i takes the values 0, 2 and 4.
        for (qsizetype i = 0; i + 1 < sentences.size(); i += 2) {
            const QString out = QString::fromUtf8(Translate(e, dir, sentences[i].toUtf8()));
            QVERIFY2(out.contains(sentences[i + 1]),
                     qPrintable(sentences[i] + " -> " + out + " (like " + stored.likeSource + ", " +
                                stored.likeTarget + ")"));
            // In Apertium output, '*' marks an unknown word and '#' marks a form the generator
            // could not produce, so neither may appear.
            QVERIFY2(!out.contains('*') && !out.contains('#'), qPrintable(sentences[i] + " -> " + out));
        }
    }

    // Entries stored before they named a like word keep the forms they had.
    void entriesWithoutParadigmKeepTheirForms() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "bel-rus"));
        {
            // Writes a row straight into user_entries with empty forms and no like words. This
            // bypasses AddEntry, which would propose like words.
            QSqlQuery q(e.context->Database().Connection());
            q.prepare("INSERT INTO user_entries(mode, dictionary, source, pos, target, gender, forms)"
                      " VALUES('bel-rus', ?, 'сарока', 'n', 'сорока', 'f', '')");
            q.addBindValue(kDict);
            QVERIFY(q.exec());
        }
        const CUserEntry stored = e.settings->GetUserDictionaries()->Entries(kDict).front();
        QVERIFY(stored.likeSource.isEmpty() && stored.likeTarget.isEmpty());
        QByteArray out = Translate(e, dir, "Гэта сарока.");
        QVERIFY2(out.contains("сорока."), out.constData());
        out = Translate(e, dir, "Няма сарокі.");
        // Without a paradigm only the listed base form is known, so the genitive is not analysed
        // and the source word comes out unchanged.
        QVERIFY2(out.contains("сарокі"), out.constData()); // one form only, as before
    }

    // A like word the pair lacks, or of another part of speech, is refused
    // with the field named; nothing is stored or rebuilt.
    void badLikeWordsAreRefused_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing source word")
            << "bel-rus" << QStringList{"сарока", "n", "сорока", "f", "зюзюка", ""}
            << "Изменяется как (слово): слова «зюзюка» нет в словаре пары";
        QTest::newRow("translation like a verb")
            << "bel-rus" << QStringList{"сарока", "n", "сорока", "f", "", "работать"}
            << "Изменяется как (перевод): «работать» в словаре пары — глагол, а не существительное";
        QTest::newRow("Spanish translation like a noun")
            << "eng-spa" << QStringList{"zorble", "vblex", "zorblar", "", "", "casa"}
            << "Изменяется как (перевод): «casa» в словаре пары — существительное, а не глагол";
    }
    void badLikeWordsAreRefused() {
        QFETCH(QString, mode);
        QFETCH(QStringList, entry);
        QFETCH(QString, message);
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, qPrintable(mode)));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        CUserEntry bad{entry[0], entry[1], entry[2], entry[3], {}};
        bad.likeSource = entry[4];
        bad.likeTarget = entry[5];
        // The refusal must leave the message naming the field, store nothing, and be repeated by
        // PreviewEntry for the same entry.
        QCOMPARE(dicts->AddEntry(kDict, bad), E_INVALIDARG);
        QVERIFY2(dicts->LastEntryError().contains(message), qPrintable(dicts->LastEntryError()));
        QVERIFY(dicts->Entries(kDict).empty());
        QCOMPARE(dicts->PreviewEntry(&bad), E_INVALIDARG);
        // No userdicts directory exists afterwards, so the refused entry triggered no build.
        QVERIFY(!QDir(dir.filePath("data/userdicts")).exists());
    }

    // An entry is kept as the compiler sees it, or refused when no page could
    // ever show it to the analyser.
    void entriesAreListedAsCompiled() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "eng-spa"));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        // Double spaces are collapsed before storing, so Entries lists the single-spaced form that
        // the compiler sees, and translation still matches the phrase.
        QCOMPARE(dicts->AddEntry(kDict, {"gloop  house", "n", "casa  de campo", "f", {}}), S_OK);
        QCOMPARE(dicts->Entries(kDict).front().source, QStringLiteral("gloop house"));
        QCOMPARE(dicts->Entries(kDict).front().target, QStringLiteral("casa de campo"));
        QByteArray out = Translate(e, dir, "The gloop houses are old.");
        QVERIFY2(out.contains("Las casas de campo"), out.constData());
        // "&" is refused with the character named in the message, and the dictionary keeps its
        // single earlier entry.
        QCOMPARE(dicts->AddEntry(kDict, {"AT&T", "np", "AT&T", "", {}}), E_INVALIDARG);
        QVERIFY2(dicts->LastEntryError().contains("«&»"), qPrintable(dicts->LastEntryError()));
        QCOMPARE(dicts->Entries(kDict).size(), size_t(1));
        // The store itself takes no entry it would list otherwise than compiled.
        CUserDictionaryStore store(e.context->Database());
        // The store does not collapse spaces itself. A double-spaced source that AddEntry above
        // accepts is refused here with E_INVALIDARG.
        QCOMPARE(store.AddEntry("eng-spa", kDict, {"ice  cream", "n", "helado", "m", {}}), E_INVALIDARG);
    }

    // Checks the reverse direction: a Spanish plural noun unknown before the entry is analysed and
    // translated into an English plural after it.
    void spanishSourceNounReachesEnglish() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "spa-eng"));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QByteArray out = Translate(e, dir, "Los cachivaches viejos duermen.");
        QVERIFY(Unknown(e, "cachivaches"));
        QCOMPARE(dicts->AddEntry(kDict, {"cachivache", "n", "gizmo", "m", {}}), S_OK);
        out = Translate(e, dir, "Los cachivaches viejos duermen.");
        QVERIFY2(out.contains("old gizmos"), out.constData());
        QVERIFY(!Unknown(e, "cachivaches"));
    }

    void failedBuildKeepsPreviousPrivateMode() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "eng-spa"));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QCOMPARE(dicts->AddEntry(kDict, Flibbertigibbet()), S_OK);
        // Rebuild is called explicitly here, and an empty LastBuildError marks success.
        QCOMPARE(dicts->Rebuild(), S_OK);
        QVERIFY(dicts->LastBuildError().isEmpty());
        QVERIFY(Translate(e, dir, kSentence).contains("charlatanas"));
        const QDir modeDir(dir.filePath("data/userdicts/eng-spa"));
        // Lists every build subdirectory of the mode, hidden ones included.
        auto builds = [&] { return modeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); };
        const QStringList firstBuild = builds();
        QCOMPARE(firstBuild.size(), 1);

        // A change replaces the copy no template uses any more; an unused old
        // copy goes too, a fresh one (another process may have just built it) stays.
        QVERIFY(modeDir.mkdir("oldcopy"));
        QVERIFY(modeDir.mkdir("freshcopy"));
        const QByteArray old = modeDir.filePath("oldcopy").toLocal8Bit();
        // Sets both access and modification time of "oldcopy" to an hour ago, so the rebuild
        // treats it as old.
        const struct timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        QCOMPARE(utimes(old.constData(), hourAgo), 0);
        QCOMPARE(dicts->AddEntry(kDict, {"snollygoster", "n", "politicastro", "m", {}}), S_OK);
        QCOMPARE(dicts->Rebuild(), S_OK);
        QStringList now = builds();
        // After the rebuild there are two directories: the new build and "freshcopy". The first
        // build and "oldcopy" are gone, and the remaining build differs from the first.
        QCOMPARE(now.size(), 2);
        QVERIFY(now.removeAll("freshcopy") == 1);
        QVERIFY(now != firstBuild);
        // Removing "freshcopy" here lets later snapshots contain only real builds.
        QVERIFY(modeDir.rmdir("freshcopy"));

        // A row the checks would have refused (written by some other program):
        // the compiler rejects the control character.
        {
            QSqlQuery q(e.context->Database().Connection());
            q.prepare("INSERT INTO user_entries(mode, dictionary, source, pos, target, gender, forms)"
                      " VALUES('eng-spa', ?, ?, 'n', 'mala', 'f', '')");
            q.addBindValue(kDict);
            // A control character inside the source word, written directly into the table so that
            // AddEntry's checks never see it.
            q.addBindValue(QString("bad") + QChar(1) + "word");
            QVERIFY(q.exec());
        }
        QCOMPARE(dicts->Rebuild(), E_FAIL);
        // The failure surfaces as E_FAIL, with a LastBuildError mentioning lt-comp, the lttoolbox
        // compiler.
        QVERIFY2(dicts->LastBuildError().contains("lt-comp"), qPrintable(dicts->LastBuildError()));
        const QStringList lastGood = builds();
        QByteArray out = Translate(e, dir, kSentence);
        QVERIFY2(out.contains("Las charlatanas viejas"), out.constData());
        // The directory listing is the same as before the failed rebuild, and translation still
        // uses the last good build.
        QCOMPARE(builds(), lastGood); // nothing half-built left behind, the good copy kept

        // The last good copy outlives the program.
        CEngineFixture again;
        QVERIFY(again.Open(RealConfig(dir.filePath("data")), "eng-spa", kTextTranslator));
        out = Translate(again, dir, kSentence);
        QVERIFY2(out.contains("Las charlatanas viejas"), out.constData());
        QVERIFY(!again.settings->GetUserDictionaries()->LastBuildError().isEmpty());
    }

    void rebuildsOnlyWhenContentChanges() {
        QTemporaryDir dir;
        const QString root = dir.filePath("userdicts");
        // The installed pair's mode file serves as the base that the private mode is derived from.
        const QString pair = "/usr/share/apertium/modes/eng-spa.mode";
        std::vector<CUserEntry> entries{Flibbertigibbet()};
        const auto a = CUserDictionaryBuilder::Build(root, "eng-spa", pair, entries);
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY(a.rebuilt);
        const auto b = CUserDictionaryBuilder::Build(root, "eng-spa", pair, entries);
        QVERIFY(b.ok);
        // Building again with identical entries reports no rebuild and returns the same mode path.
        QVERIFY(!b.rebuilt);
        QCOMPARE(b.modePath, a.modePath);

        entries.push_back({"snollygoster", "n", "politicastro", "m", {}});
        const auto c = CUserDictionaryBuilder::Build(root, "eng-spa", pair, entries);
        QVERIFY(c.ok);
        QVERIFY(c.rebuilt);
        QVERIFY(c.modePath != a.modePath);
        // A changed entry set gets a new mode path, and the previous mode file is left on disk.
        QVERIFY(QFileInfo::exists(a.modePath)); // a pipeline may still run from it

        // The private mode differs from the pair's only in the three dictionaries.
        const QString privateLine = QString::fromUtf8(ReadAll(c.modePath)).trimmed();
        const QString pairLine = QString::fromUtf8(ReadAll(pair)).trimmed();
        // Equal counts of '|' mean the private pipeline has as many stages as the pair's.
        QCOMPARE(privateLine.count('|'), pairLine.count('|'));
        // The analyser, bilingual and generator binaries point into the private build directory.
        // Other stages, such as the transfer rules, keep the pair's files.
        QVERIFY(privateLine.contains(QFileInfo(c.modePath).absolutePath() + "/eng-spa.automorf.bin"));
        QVERIFY(privateLine.contains(QFileInfo(c.modePath).absolutePath() + "/eng-spa.autobil.bin"));
        QVERIFY(privateLine.contains(QFileInfo(c.modePath).absolutePath() + "/eng-spa.autogen.bin"));
        QVERIFY(privateLine.contains("eng-spa.t1x.bin"));
        QVERIFY(!privateLine.contains("/usr/share/apertium/apertium-eng-spa/eng-spa.automorf.bin"));
        const CModePipeline parsed = ReadModeFile(c.modePath);
        // Parsing the private mode file with ReadModeFile gives as many stages as the pair's mode
        // file.
        QCOMPARE(parsed.stages.size(), ReadModeFile(pair).stages.size());
    }

    void paradigmsInflectRegularForms() {
        // Builds the generated dictionary sources only, without compiling them. "city" maps to
        // "luz" so that one entry exercises both the English y-to-ies plural and the Spanish
        // z-to-ces plural.
        const auto en = MakeUserDixSources("eng-spa", {{"box", "n", "caja", "f", {}},
                                                       {"try", "vblex", "intentar", "", {}},
                                                       {"city", "n", "luz", "f", {}},
                                                       {"song", "n", "canción", "f", {}}});
        QVERIFY(en.analyser.contains("<l>boxes</l><r>box<s n=\"n\"/><s n=\"pl\"/></r>"));
        QVERIFY(en.analyser.contains("<l>cities</l>"));
        QVERIFY(en.analyser.contains("<l>tried</l><r>try<s n=\"vblex\"/><s n=\"past\"/></r>"));
        QVERIFY(en.analyser.contains("<l>tries</l><r>try<s n=\"vblex\"/><s n=\"pri\"/>"));
        QVERIFY(en.analyser.contains("<l>trying</l>"));
        QVERIFY(en.generator.contains("<l>canciones</l>"));
        QVERIFY(en.generator.contains("<l>luces</l><r>luz<s n=\"n\"/><s n=\"f\"/><s n=\"pl\"/></r>"));
        // In the bilingual entry, the gender goes only on the target side for an English source.
        QVERIFY(en.bilingual.contains("<l>box<s n=\"n\"/></l><r>caja<s n=\"n\"/><s n=\"f\"/></r>"));
        // Entries go into a section whose id is CUserDictionaryBuilder::kSection, never into
        // "main".
        QVERIFY(en.analyser.contains("section id=\"" + CUserDictionaryBuilder::kSection.toUtf8() + "\""));
        QVERIFY(!en.analyser.contains("id=\"main\""));

        // Spanish source: the gender is the source noun's, English plurals on the target.
        const auto es = MakeUserDixSources("spa-eng", {{"mesa redonda", "n", "round table", "f", {}}});
        // Words of a phrase are joined by <b/>, and both words of the Spanish noun phrase are
        // pluralised together.
        QVERIFY(es.analyser.contains("<l>mesas<b/>redondas</l>"));
        QVERIFY(es.bilingual.contains(
            "<l>mesa<b/>redonda<s n=\"n\"/><s n=\"f\"/></l><r>round<b/>table<s n=\"n\"/></r>"));
        QVERIFY(es.generator.contains("<l>round<b/>tables</l>"));

        // Explicit forms replace the made ones, side by side.
        const auto phrase = MakeUserDixSources("eng-spa", {{"country house", "n", "casa de campo", "f", {}}});
        QVERIFY(phrase.analyser.contains("<l>country<b/>houses</l>"));
        QVERIFY(phrase.generator.contains("<l>casas<b/>de<b/>campo</l>"));

        const auto ru = MakeUserDixSources(
            "bel-rus", {{"кот", "n", "кошка", "f", {"s\tкаты\tn.m.pl.nom", "t\tкошки\tn.f.pl.nom"}}});
        QVERIFY(
            ru.analyser.contains("<l>каты</l><r>кот<s n=\"n\"/><s n=\"m\"/><s n=\"pl\"/><s n=\"nom\"/></r>"));
        // With explicit source forms given, the generated base form is absent from the analyser,
        // so only listed forms are recognised.
        QVERIFY(!ru.analyser.contains("<l>кот</l>"));
        QVERIFY(ru.generator.contains("<l>кошки</l>"));
    }

    void entriesAreCheckedAndDictionariesManaged() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa", kTextTranslator));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QCOMPARE(dicts->Create(kDict), S_OK);
        // Creating an existing name gives S_FALSE rather than an error. Blank names and names
        // containing a newline are refused.
        QCOMPARE(dicts->Create(kDict), S_FALSE);
        QCOMPARE(dicts->Create("  "), E_INVALIDARG);
        QCOMPARE(dicts->Create("a\nb"), E_INVALIDARG);
        QCOMPARE(dicts->Create("Второй"), S_OK);
        // The list is not in creation order: the dictionary created second comes first.
        QCOMPARE(dicts->List(), QStringList({"Второй", kDict}));

        // Each refused entry is caught by a different check: an unknown dictionary, an unknown
        // part of speech, an empty word, markup, a control character, an unknown gender, and a
        // form line without all its fields. None of them is stored.
        QCOMPARE(dicts->AddEntry("нет такого", Flibbertigibbet()), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {"word", "xyz", "palabra", "", {}}), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {"", "n", "palabra", "f", {}}), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {"wo<rd", "n", "palabra", "f", {}}), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {QString("wo") + QChar(1), "n", "palabra", "f", {}}), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {"word", "n", "palabra", "q", {}}), E_INVALIDARG);
        QCOMPARE(dicts->AddEntry(kDict, {"word", "n", "palabra", "f", {"x\tbad"}}), E_INVALIDARG);
        QVERIFY(dicts->Entries(kDict).empty());

        QCOMPARE(dicts->AddEntry(kDict, Flibbertigibbet()), S_OK);
        CUserEntry changed = Flibbertigibbet();
        changed.target = "charlatán";
        changed.gender = "m";
        // An entry with the same source and part of speech replaces the earlier one instead of
        // adding a second.
        QCOMPARE(dicts->AddEntry(kDict, changed), S_OK); // replaces
        QCOMPARE(dicts->Entries(kDict), std::vector<CUserEntry>({changed}));
        QCOMPARE(dicts->RemoveEntry(kDict, "flibbertigibbet", "n"), S_OK);
        // Removing an entry that is no longer there gives S_FALSE, not an error.
        QCOMPARE(dicts->RemoveEntry(kDict, "flibbertigibbet", "n"), S_FALSE);

        // Connecting: only existing dictionaries and templates; removing disconnects everywhere.
        const QString tmpl = e.settings->GetTemplate();
        QCOMPARE(dicts->Connect(tmpl, "нет такого", true), E_INVALIDARG);
        QCOMPARE(dicts->Connect("нет шаблона", kDict, true), E_INVALIDARG);
        QCOMPARE(dicts->Connect(tmpl, kDict, true), S_OK);
        // Connecting an already connected dictionary gives S_FALSE.
        QCOMPARE(dicts->Connect(tmpl, kDict, true), S_FALSE);
        QCOMPARE(dicts->Connect(tmpl, "Второй", true), S_OK);
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(2));
        // Removing a dictionary also removes it from the template's list, so the connected count
        // drops from two to one.
        QCOMPARE(dicts->Remove(kDict), S_OK);
        QCOMPARE(dicts->List(), QStringList({"Второй"}));
        QCOMPARE(e.settings->GetTemplates()->Item(0)->Dictionaries(), QStringList({"Второй"}));
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(1));
        QCOMPARE(dicts->Connect(tmpl, "Второй", false), S_OK);
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(0));

        // Dictionaries belong to their direction.
        CEngineFixture other;
        // A fixture for the reverse direction on the same data sees no dictionaries, so lists are
        // kept per direction.
        QVERIFY(other.Open(RealConfig(dir.filePath("data")), "spa-eng", kTextTranslator));
        QVERIFY(other.settings->GetUserDictionaries()->List().isEmpty());
    }

    // A refused entry names the field that is wrong and changes nothing:
    // neither the dictionary nor the translation.
    void badEntriesAreRefusedWithTheFieldNamed() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(OpenWithConnectedDictionary(e, dir, "eng-spa"));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QCOMPARE(dicts->AddEntry(kDict, Flibbertigibbet()), S_OK);
        QVERIFY(dicts->LastEntryError().isEmpty());
        QVERIFY(Translate(e, dir, kSentence).contains("Las charlatanas viejas"));
        const QDir modeDir(dir.filePath("data/userdicts/eng-spa"));
        // This snapshot of the build directories is compared after all the refusals to show that
        // none of them started a build.
        const QStringList builds = modeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);

        struct CCase {
            const char* what;
            CUserEntry entry;
            const char* message; // a part of LastEntryError()
        };
        // Each case pairs a description, an entry with one bad field, and a fragment the refusal
        // message must contain. The fifth case's word contains a Cyrillic letter that looks like a
        // Latin one.
        const CCase cases[] = {
            {"empty translation", {"flibbertigibbet", "n", "", "f", {}}, "Пустой перевод"},
            {"blank word", {"  ", "n", "charlatán", "m", {}}, "Пустое слово"},
            {"unknown part of speech", {"flibbertigibbet", "xyz", "charlatana", "f", {}}, "часть речи «xyz»"},
            {"no part of speech", {"flibbertigibbet", "", "charlatana", "f", {}}, "часть речи"},
            {"Cyrillic in an English word",
             {"flibbertigibbеt", "n", "charlatana", "f", {}},
             "Слово «flibbertigibbеt»"},
            {"Cyrillic in a Spanish translation",
             {"flibbertigibbet", "n", "шарлатана", "f", {}},
             "Перевод «шарлатана»: букв «шарлтн» нет в алфавите языка «Испанский»"},
            {"Greek form", {"flibbertigibbet", "n", "charlatana", "f", {"t\tχαρ\tn.f.pl"}}, "Форма «χαρ»"},
            {"markup in a translation",
             {"flibbertigibbet", "n", "char<b>", "f", {}},
             "Перевод «char<b>»: недопустимый знак «<»"},
            {"unknown gender", {"flibbertigibbet", "n", "charlatana", "q", {}}, "род «q»"},
        };
        for (const CCase& c : cases) {
            QCOMPARE(dicts->AddEntry(kDict, c.entry), E_INVALIDARG);
            QVERIFY2(dicts->LastEntryError().contains(QString::fromUtf8(c.message)),
                     qPrintable(QString::fromUtf8(c.what) + ": " + dicts->LastEntryError()));
        }
        // After all the refusals, the dictionary still holds exactly the first entry and the build
        // directories are unchanged.
        QCOMPARE(dicts->Entries(kDict), std::vector<CUserEntry>({Flibbertigibbet()}));
        QCOMPARE(modeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), builds);
        QVERIFY(Translate(e, dir, kSentence).contains("Las charlatanas viejas"));
        // A good entry clears the last refusal; accented Spanish letters are the language's own.
        QCOMPARE(dicts->AddEntry(kDict, {"snollygoster", "n", "politicón", "m", {}}), S_OK);
        QVERIFY(dicts->LastEntryError().isEmpty());

        // Belarusian has no "и": the analyser could never see such a word.
        CEngineFixture bel;
        QVERIFY(bel.Open(RealConfig(dir.filePath("data")), "bel-rus", kTextTranslator));
        IUserDictionaries* belDicts = bel.settings->GetUserDictionaries();
        QCOMPARE(belDicts->Create(kDict), S_OK);
        // The refusal names the letter "и" and the language. The same word spelled with "і" is
        // accepted, and a Latin-script translation for the Russian side is refused with a message
        // that starts with the translation.
        QCOMPARE(belDicts->AddEntry(kDict, {"сила", "n", "сила", "f", {}}), E_INVALIDARG);
        QVERIFY2(belDicts->LastEntryError().contains("«и»") &&
                     belDicts->LastEntryError().contains("Белорусский"),
                 qPrintable(belDicts->LastEntryError()));
        QCOMPARE(belDicts->AddEntry(kDict, {"сіла", "n", "сила", "f", {}}), S_OK);
        QCOMPARE(belDicts->AddEntry(kDict, {"кот", "n", "cat", "m", {}}), E_INVALIDARG);
        QVERIFY(belDicts->LastEntryError().startsWith("Перевод «cat»"));
    }

    void renamedDictionaryKeepsEntriesNumberAndTemplates() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa", kTextTranslator));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QCOMPARE(dicts->Create(kDict), S_OK);
        QCOMPARE(dicts->Create("Второй"), S_OK);
        QCOMPARE(dicts->AddEntry(kDict, Flibbertigibbet()), S_OK);
        const QString tmpl = e.settings->GetTemplate();
        QCOMPARE(dicts->Connect(tmpl, "Второй", true), S_OK);
        QCOMPARE(dicts->Connect(tmpl, kDict, true), S_OK);
        // Each dictionary has a positive number, distinct between dictionaries, and an unknown
        // name gives 0.
        const long number = dicts->Number(kDict);
        QVERIFY(number > 0);
        QVERIFY(dicts->Number("Второй") != number);
        QCOMPARE(dicts->Number("нет такого"), 0L);

        // Renaming onto an existing name gives S_FALSE with a message. An unknown source name or a
        // blank new name gives E_INVALIDARG.
        QCOMPARE(dicts->Rename(kDict, "Второй"), S_FALSE);
        QVERIFY(dicts->LastEntryError().contains("уже есть"));
        QCOMPARE(dicts->Rename("нет такого", "x"), E_INVALIDARG);
        QCOMPARE(dicts->Rename(kDict, " "), E_INVALIDARG);
        QVERIFY(!dicts->LastEntryError().isEmpty());
        QCOMPARE(dicts->Rename(kDict, "Новое имя"), S_OK);
        QCOMPARE(dicts->List(), QStringList({"Второй", "Новое имя"}));
        // The rename keeps the dictionary's number and entries, and the old name no longer has any
        // entries.
        QCOMPARE(dicts->Number("Новое имя"), number);
        QCOMPARE(dicts->Entries("Новое имя"), std::vector<CUserEntry>({Flibbertigibbet()}));
        QVERIFY(dicts->Entries(kDict).empty());
        // Its place in the template, and so its precedence, stays.
        QCOMPARE(e.settings->GetTemplates()->Item(0)->Dictionaries(), QStringList({"Второй", "Новое имя"}));
        QVERIFY(Translate(e, dir, kSentence).contains("Las charlatanas viejas"));
    }

    void olderDatabaseGainsTablesAndKeepsData() {
        QTemporaryDir dir;
        const QString path = dir.filePath("engine.db");
        {
            // Builds, on a separate named connection, a database holding only the meta and
            // templates tables plus one row in each, with no user-dictionary tables.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)"));
            QVERIFY(
                q.exec("CREATE TABLE templates(mode TEXT NOT NULL, name TEXT NOT NULL, position INTEGER NOT "
                       "NULL, dictionaries TEXT NOT NULL DEFAULT '', PRIMARY KEY(mode, name))"));
            QVERIFY(q.exec("INSERT INTO templates VALUES('eng-spa', 'Старый', 0, 'Д1')"));
            QVERIFY(q.exec("INSERT INTO meta VALUES('keep_days', '7')"));
            db.close();
        }
        // The connection is removed only after the block closes, once no QSqlDatabase object
        // refers to it, as Qt requires.
        QSqlDatabase::removeDatabase("v1");

        // Opening the file through CEngineDatabase must add the missing tables. The store then
        // works on it, and the existing template and its dictionary list survive.
        CEngineDatabase db(path);
        CUserDictionaryStore store(db);
        QCOMPARE(store.Create("eng-spa", "Д1"), S_OK);
        QCOMPARE(store.AddEntry("eng-spa", "Д1", Flibbertigibbet()), S_OK);
        QCOMPARE(store.Entries("eng-spa", "Д1").size(), size_t(1));
        const auto templates = CEngineData(db).Templates("eng-spa");
        QCOMPARE(templates->Count(), short(1));
        QCOMPARE(templates->Item(0)->Dictionaries(), QStringList({"Д1"}));
        QSqlQuery q(db.Connection());
        QVERIFY(q.exec("SELECT key, value FROM meta ORDER BY key"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + "=" + q.value(1).toString();
        // The meta table keeps its old row and gains schema_version with the value 4.
        QCOMPARE(rows, QStringList({"keep_days=7", "schema_version=4"}));
        // An entry's like words come with it.
        CUserEntry like = Flibbertigibbet();
        like.likeTarget = "ventana";
        QCOMPARE(store.AddEntry("eng-spa", "Д1", like), S_OK);
        // The like words are stored and read back with the entry, so Entries compares equal to
        // what was added.
        QCOMPARE(store.Entries("eng-spa", "Д1"), std::vector<CUserEntry>({like}));
    }

    void slotSwapKeepsOldPipelineForItsHolder() {
        CFakeEngineHome home;
        const QString a = home.AddFakeMode("aaa-bbb");
        const QString b = home.AddFakeMode("ccc-ddd");
        CPipelinePool pool(CPipelineTimings{});
        // ForSlot returns the same shared pipeline while a slot's mode file is unchanged, and
        // slots naming the same mode file share one pipeline.
        const auto first = pool.ForSlot("x", a);
        QCOMPARE(pool.ForSlot("x", a), first);
        const auto shared = pool.ForSlot("y", a);
        QCOMPARE(shared, first); // same mode file, same warm pipeline

        // Moving slot "x" to another mode file gives a new pipeline, but "y" still holds the old
        // one until it moves too, and then it joins the new one.
        const auto second = pool.ForSlot("x", b);
        QVERIFY(second != first);
        QCOMPARE(pool.ForSlot("y", a), first); // still used by "y"
        const auto swappedY = pool.ForSlot("y", b);
        QCOMPARE(swappedY, second);
        // The pool let go of the old one; a request holding it still gets its answer.
        QCOMPARE(first.use_count(), 2L); // `first` and `shared`
        const CPipelineReply reply = first->Request("in flight", nullptr);
        QCOMPARE(reply.status, CPipelineReply::Ok);
        // The old pipeline still answers. The fake mode's output is the input in upper case.
        QCOMPARE(reply.text, QByteArray("IN FLIGHT"));
    }
};

// Provides main, running the tests under a QCoreApplication without a GUI. The moc output included
// after it is needed because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestUserDictionaries)
#include "test_user_dictionaries.moc"
