/*
 * Runs the lingwin-dict command-line tool against a private data folder and registry hives, then
 * translates with the engine over the same data to show what each command changed. CDictHome owns
 * one temporary directory: Run starts the tool with environment variables pointing at that folder
 * and those hives and collects its exit code, stdout and stderr, and Translate opens a fresh
 * text-translator fixture on the same data for each call. Each test makes its own home, so it
 * starts with an empty data folder and user hive, apart from the paradigm indexes linked in
 * through ShareParadigms.
 */
#include "EngineFixture.h"

#include <app/Profile.h>
#include <mt/EngineData.h>
#include <platform/Registry.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

struct CRun {
    // Stays -1 when the tool did not exit normally, so a crash never matches an expected exit
    // code.
    int exitCode = -1;
    QString out, err;
};

// lingwin-dict over a data folder and a user hive of the test's own.
class CDictHome {
public:
    QString DataDir() const { return m_dir.filePath("data"); }
    QString UserHive() const { return m_dir.filePath("user.reg"); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // The paradigm indexes the other tests keep, so the tool need not read the pairs again.
    bool ShareParadigms() const {
        // Both folders must exist before the link is made; QFile::link returns false if a
        // paradigms entry is already in the data folder.
        QDir().mkpath(QStringLiteral(LINGWIN_TEST_PARADIGMS));
        QDir().mkpath(DataDir());
        return QFile::link(QStringLiteral(LINGWIN_TEST_PARADIGMS), QDir(DataDir()).filePath("paradigms"));
    }

    CRun Run(const QStringList& args) const {
        QProcess p;
        // Starts from the caller's environment and redirects only the data folder and the two
        // hives, the system hive to a file inside the test folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_DATA_DIR", DataDir());
        env.insert("LINGWIN_USER_HIVE", UserHive());
        env.insert("LINGWIN_SYSTEM_HIVE", m_dir.filePath("system.reg"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LINGWIN_DICT_TOOL), args);
        p.waitForStarted();
        // With stdin closed at once, a tool that reads input sees end of file instead of waiting.
        p.closeWriteChannel();
        // Generous: the first run builds the paradigm indexes, which takes
        // minutes under the sanitizers.
        p.waitForFinished(600000);
        // Output is read only after the wait, so both streams hold everything the tool wrote.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Translates text with the engine over the same data, as the program would.
    QByteArray Translate(const QByteArray& text, const QString& mode = "eng-spa",
                         const QString& tmpl = {}) const {
        CEngineFixture e;
        // A fixture is opened for each call and destroyed on return, so every translation reads
        // the data as the last Run left it.
        if (!e.Open(RealConfig(DataDir()), mode, kTextTranslator))
            return "cannot open";
        // An empty tmpl leaves the template the fixture opens with; one that SetTemplate refuses
        // returns "no template".
        if (!tmpl.isEmpty() && FAILED(e.settings->SetTemplate(tmpl)))
            return "no template";
        // The counter is shared by every CDictHome, so numbers keep rising across homes; names
        // stay unique within each home's folder either way.
        static int n = 0;
        const QString in = m_dir.filePath(QStringLiteral("in%1").arg(++n));
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(n));
        WriteAll(in, text);
        return RunTranslation(*e.translator, e.settings, in, out).FinalState() == kStateDone ? ReadAll(out)
                                                                                             : "failed";
    }

private:
    QTemporaryDir m_dir;
};

// Tests first check the translation lacks the user word, then add it and look for its plural
// before the adjective, such as "Las charlatanas viejas".
const QByteArray kSentence = "The old flibbertigibbets are sleeping.";

} // namespace

class TestLingwinDict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addedWordIsUsedByTheNextTranslation() {
        CDictHome home;
        QVERIFY(!home.Translate(kSentence).contains("charlatana"));
        // The first add in a fresh home also creates the user dictionary and reports it on stderr,
        // under the name list later prints.
        CRun r = home.Run({"-d", "eng-spa", "add", "flibbertigibbet", "n", "charlatana", "--gender", "f"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("Пользовательский"), qPrintable(r.err)); // made for it, and said so
        const QByteArray out = home.Translate(kSentence);
        QVERIFY2(out.contains("Las charlatanas viejas"), out.constData());

        r = home.Run({"-d", "eng-spa", "list"});
        QCOMPARE(r.exitCode, 0);
        // list prints one tab-separated line per entry: dictionary, word, part of speech,
        // translation and gender.
        QCOMPARE(r.out, QStringLiteral("Пользовательский\tflibbertigibbet\tn\tcharlatana\tf\n"));

        // The same word again replaces the entry; the dictionary is not made twice.
        r = home.Run(
            {"-d", "Английский - Испанский", "add", "flibbertigibbet", "n", "embustero", "--gender", "m"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        QVERIFY(home.Translate(kSentence).contains("Los embusteros viejos"));

        r = home.Run({"-d", "eng-spa", "remove", "flibbertigibbet"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!home.Translate(kSentence).contains("embustero"));
        // Removing a word that is no longer there exits with 1.
        QCOMPARE(home.Run({"-d", "eng-spa", "remove", "flibbertigibbet"}).exitCode, 1);
        QCOMPARE(home.Run({"-d", "eng-spa", "list"}).out, QString());
    }

    void newDictionaryJoinsTheTemplateTheProgramUses() {
        CDictHome home;
        std::int32_t id = 0;
        {
            // The fixture creates the template and gives the direction's numeric id, and it is
            // closed at the end of this block before the tool runs.
            CEngineFixture e;
            QVERIFY(e.Open(RealConfig(home.DataDir()), "eng-spa", kTextTranslator));
            QCOMPARE(e.settings->CreateTemplate("Сказки", {}), S_OK);
            id = e.kernel->GetDirectionID();
        }
        // Writes the direction id and template name into the user hive where the tool reads the
        // program's settings.
        CRegistry registry(home.UserHive(), home.Path("system.reg"));
        CProfile profile(registry);
        QVERIFY(profile.WriteProfileInt(kSettingsSection, "DirectionID", int(id)));
        QVERIFY(profile.WriteProfileString(kSettingsSection, "Template", "Сказки"));

        // By number this time.
        const CRun r = home.Run(
            {"-d", QString::number(id), "add", "flibbertigibbet", "n", "charlatana", "--gender", "f"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("Сказки"), qPrintable(r.err));
        QVERIFY(home.Translate(kSentence, "eng-spa", "Сказки").contains("Las charlatanas viejas"));
        // The word went into the template's dictionary only.
        QVERIFY(!home.Translate(kSentence).contains("charlatana")); // the first template is left alone
    }

    void exportedDictionaryImportsAgain() {
        CDictHome from;
        // The entries cover a two-word source, a verb with no gender and a translation containing
        // a comma, which export must quote.
        const QStringList words[] = {{"flibbertigibbet", "n", "charlatana", "--gender", "f"},
                                     {"gloop house", "n", "casa de campo", "--gender", "f"},
                                     {"zorble", "vblex", "comer"},
                                     {"grommish", "adj", "rojo, vivo"}};
        for (const QStringList& w : words) {
            const CRun r = from.Run(QStringList({"-d", "eng-spa", "add"}) + w);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        const CRun exported = from.Run({"-d", "eng-spa", "export"});
        QCOMPARE(exported.exitCode, 0);
        QVERIFY(exported.out.startsWith("word,"));
        QVERIFY2(exported.out.contains("\"rojo, vivo\""), qPrintable(exported.out));

        CDictHome to;
        const QString csv = to.Path("words.csv");
        WriteAll(csv, exported.out.toUtf8());
        const CRun imported = to.Run({"-d", "eng-spa", "import", csv, "--dictionary", "Перенесённый"});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        QString expected = from.Run({"-d", "eng-spa", "list"}).out;
        // Imported under another dictionary name, the listing must match the source home's except
        // for that name.
        expected.replace("Пользовательский", "Перенесённый");
        QCOMPARE(to.Run({"-d", "eng-spa", "list"}).out, expected);
        QVERIFY(to.Translate(kSentence).contains("Las charlatanas viejas"));
        // Exporting the imported dictionary gives the same text back, so export and import
        // round-trip.
        QCOMPARE(to.Run({"-d", "eng-spa", "export", "--dictionary", "Перенесённый"}).out, exported.out);
        QCOMPARE(to.Run({"-d", "eng-spa", "export", "--dictionary", "Нет такого"}).exitCode, 1);
    }

    void brokenLinesImportNothing() {
        CDictHome home;
        const QString csv = home.Path("broken.csv");
        WriteAll(csv, "word,pos,translation,gender\n"
                      "flibbertigibbet,n,charlatana,f\n"
                      "snollygoster,n,,m\n"
                      "\"quoted, word\",xyz,palabra\n"
                      "\n"
                      "only two,n\n"
                      "\"unclosed,n,x\n");
        const CRun r = home.Run({"-d", "eng-spa", "import", csv});
        QCOMPARE(r.exitCode, 1);
        for (const char* message :
             {"строка 3: пустой перевод", "строка 4: неизвестная часть речи «xyz»",
              "строка 6: нужно 3 или 4 поля", "строка 7: кавычка не закрыта", "ничего не импортировано"})
            QVERIFY2(r.err.contains(QString::fromUtf8(message)), qPrintable(r.err));
        // The valid line gets no message.
        QVERIFY2(!r.err.contains("строка 2"), qPrintable(r.err));
        QCOMPARE(home.Run({"-d", "eng-spa", "list"}).out, QString());
        QVERIFY(!home.Translate(kSentence).contains("charlatana"));
        // A word in the wrong alphabet is as broken as a missing one.
        WriteAll(csv, "flibbertigibbet,n,charlatana,f\nкот,n,gato\n");
        const CRun alphabet = home.Run({"-d", "eng-spa", "import", csv});
        QCOMPARE(alphabet.exitCode, 1);
        QVERIFY2(alphabet.err.contains("строка 2: слово «кот»"), qPrintable(alphabet.err));
        QCOMPARE(home.Run({"-d", "eng-spa", "list"}).out, QString());
    }

    void reservedWordStaysUntranslatedUntilReleased() {
        CDictHome home;
        const QByteArray text = "The cat sleeps in the house.";
        QVERIFY(home.Translate(text).contains("gato"));
        // Reserved as "Cat" and released below as "CAT": matching ignores case, while reserved
        // lists the word as it was given.
        QCOMPARE(home.Run({"-d", "eng-spa", "reserve", "Cat"}).exitCode, 0);
        QCOMPARE(home.Run({"-d", "eng-spa", "reserved"}).out, QStringLiteral("Cat\n"));
        QByteArray out = home.Translate(text);
        // The reserved word stays as written in the sentence while the words around it are
        // translated.
        QVERIFY2(out.contains(" cat ") && !out.contains("gato") && out.contains("casa"), out.constData());
        QCOMPARE(home.Run({"-d", "eng-spa", "unreserve", "CAT"}).exitCode, 0);
        QCOMPARE(home.Run({"-d", "eng-spa", "reserved"}).out, QString());
        out = home.Translate(text);
        QVERIFY2(out.contains("gato"), out.constData());
        // Releasing a word that is not reserved exits with 1.
        QCOMPARE(home.Run({"-d", "eng-spa", "unreserve", "cat"}).exitCode, 1);
    }

    // "forms" shows what an entry would be compiled with and changes nothing;
    // "add" takes the like words, or says which ones it proposed.
    void entriesInflectLikeWordsOfThePair() {
        CDictHome home;
        QVERIFY(home.ShareParadigms());
        // forms prints the proposed like word and the generated forms with their tags, and the
        // empty list after it shows nothing was added.
        CRun r = home.Run({"-d", "bel-rus", "forms", "сарока", "n", "сорока", "--gender", "f"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("# Изменяется как (слово): ") && r.out.contains("(предложено)"), qPrintable(r.out));
        // Target forms are on lines starting with t, source forms with s, each followed by the
        // form and its tag path.
        QVERIFY2(r.out.contains(QRegularExpression("\nt\tсороками\tn\\.f\\.[a-z.]*pl\\.ins\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QRegularExpression("\ns\tсарокі\tn\\.f\\.[a-z.]*sg\\.gen\n")), qPrintable(r.out));
        QCOMPARE(home.Run({"-d", "bel-rus", "list"}).out, QString());

        // A like word of another part of speech: refused before any dictionary is made.
        r = home.Run({"-d", "bel-rus", "add", "сарока", "n", "сорока", "--like-target", "работать"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Изменяется как (перевод): «работать»"), qPrintable(r.err));
        QVERIFY2(!r.err.contains("создан словарь"), qPrintable(r.err));
        QCOMPARE(home.Run({"-d", "bel-rus", "list"}).out, QString());

        // Without a like word the proposal is used, and stderr names it and points at
        // --like-target.
        r = home.Run({"-d", "bel-rus", "add", "сарока", "n", "сорока", "--gender", "f"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("«сорока» изменяется как «") && r.err.contains("--like-target"), qPrintable(r.err));
        QByteArray out = home.Translate("Я з сарокамі.", "bel-rus");
        QVERIFY2(out.contains("с сороками"), out.constData());
        const QStringList listed = home.Run({"-d", "bel-rus", "list"}).out.trimmed().split('\t');
        // The list line has seven fields here, two more than in the first test; only the first
        // five are checked.
        QCOMPARE(listed.size(), 7);
        QCOMPARE(listed.mid(0, 5), QStringList({"Пользовательский", "сарока", "n", "сорока", "f"}));

        // A word named: its paradigm, not the proposal.
        r = home.Run({"-d", "eng-spa", "add", "zorble", "vblex", "zorblar", "--like-target", "hablar"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        out = home.Translate("The dogs zorbled yesterday.");
        QVERIFY2(out.contains("zorblaron"), out.constData());
    }

    // A direction whose pair has no dictionaries to compile entries into
    // says so before anything is changed.
    void pairThatCannotTakeEntriesSaysSo() {
        CDictHome home;
        QDir().mkpath(home.DataDir() + "/modes");
        // A mode file with only the text format stages, so the pair has no dictionaries to compile
        // entries into.
        WriteAll(home.DataDir() + "/modes/bel-ukr.mode", "apertium-destxt | apertium-retxt\n");
        for (const QStringList& args : {QStringList{"-d", "bel-ukr", "add", "слова", "n", "слово"},
                                        QStringList{"-d", "bel-ukr", "forms", "слова", "n", "слово"}}) {
            const CRun r = home.Run(args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains("Направление «bel-ukr» не может принять статьи"), qPrintable(r.err));
        }
        QCOMPARE(home.Run({"-d", "bel-ukr", "list"}).out, QString());
        // No userdicts folder is created either.
        QVERIFY(!QFileInfo::exists(home.DataDir() + "/userdicts"));
    }

    void badCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 2 marks a direction that cannot be found, 1 every other error in these rows.
        QTest::newRow("unknown direction")
            << QStringList{"-d", "xxx-yyy", "list"} << 2 << "нет направления «xxx-yyy»";
        QTest::newRow("unknown id") << QStringList{"-d", "0x7fff0001", "list"} << 2 << "нет направления";
        QTest::newRow("no direction") << QStringList{"list"} << 1 << "-d";
        QTest::newRow("unknown command")
            << QStringList{"-d", "eng-spa", "frobnicate"} << 1 << "неизвестная команда";
        QTest::newRow("missing translation")
            << QStringList{"-d", "eng-spa", "add", "word", "n"} << 1 << "add";
        QTest::newRow("bad gender") << QStringList{"-d", "eng-spa", "add",      "word",
                                                   "n",  "palabra", "--gender", "x"}
                                    << 1 << "род «x»";
        QTest::newRow("empty translation")
            << QStringList{"-d", "eng-spa", "add", "word", "n", ""} << 1 << "пустой перевод";
        QTest::newRow("missing file")
            << QStringList{"-d", "eng-spa", "import", "/nonexistent/x.csv"} << 1 << "не удалось прочитать";
    }
    void badCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        CDictHome home;
        const CRun r = home.Run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Errors go to stderr only; stdout stays empty.
        QVERIFY(r.out.isEmpty());
        // The same home then lists no entries, so the refused command wrote nothing.
        QCOMPARE(home.Run({"-d", "eng-spa", "list"}).out, QString()); // nothing was made
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLingwinDict)
#include "test_lingwin_dict.moc"
