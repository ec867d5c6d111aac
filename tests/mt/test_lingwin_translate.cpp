#include "MtTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace lingwin::mt::test;

namespace {

struct CRun {
    int exitCode = -1;
    QByteArray out, err;
};

CRun Run(const QString& program, const QStringList& args, const QString& dataDir,
         const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LINGWIN_DATA_DIR", dataDir);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

CRun Tool(const QStringList& args, const QString& dataDir, const QByteArray& input = {}) {
    return Run(QStringLiteral(LINGWIN_TRANSLATE_TOOL), args, dataDir, input);
}

// The engine's marks on words it could not handle.
QString WithoutMarks(const QByteArray& html) {
    static const QRegularExpression marks(QStringLiteral("[*#@](?=\\w)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return QString::fromUtf8(html).remove(marks);
}

const QString kPage = QStringLiteral(LINGWIN_MT_TEST_DATA "/page.html");

} // namespace

class TestLingwinTranslate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameTextAsApertiumOnARealPage() {
        QTemporaryDir dir;
        const QString mine = dir.filePath("mine.html"), theirs = dir.filePath("theirs.html");
        const CRun r = Tool({"-d", "eng-spa", kPage, mine}, dir.filePath("data"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        QCOMPARE(Run("apertium", {"-f", "html", "eng-spa", kPage, theirs}, dir.path()).exitCode, 0);
        const QByteArray translated = ReadAll(mine);
        QVERIFY(translated.contains("biblioteca")); // really translated
        QVERIFY(!QString::fromUtf8(translated)
                     .contains(QRegularExpression(QStringLiteral("[*@]\\w")))); // no marks left
        // Attributes a reader sees (a title, an image's text, a button) are
        // translated here and not by Apertium's HTML mode; all else is the same.
        static const QRegularExpression visible(QStringLiteral("( (?:title|alt|value)=\")[^\"]*\""));
        auto withoutVisible = [](QString html) { return html.replace(visible, QStringLiteral("\\1\"")); };
        QCOMPARE(withoutVisible(WithoutMarks(translated)), withoutVisible(WithoutMarks(ReadAll(theirs))));
        QVERIFY(translated.contains("alt=\"Los niños que leen en la biblioteca\""));
        QVERIFY(translated.contains("<input type=\"submit\" value=\"Búsqueda\">"));
    }

    void listsDirections() {
        QTemporaryDir dir;
        const CRun r = Tool({"--list"}, dir.path());
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.contains(
            QRegularExpression(QStringLiteral("^0x0001[0-9A-F]{4} eng-spa Английский - Испанский$"))));
        QVERIFY(lines.contains(
            QRegularExpression(QStringLiteral("^0x0002[0-9A-F]{4} bel-rus Белорусский - Русский$"))));
    }

    // Several processes starting at once on fresh data agree on every id.
    void concurrentProcessesAgreeOnIds() {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LINGWIN_DATA_DIR", dir.path());
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(LINGWIN_TRANSLATE_TOOL), {"--list"});
            procs.push_back(std::move(p));
        }
        QByteArray first;
        for (auto& p : procs) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
            const QByteArray out = p->readAllStandardOutput();
            QVERIFY(!out.isEmpty());
            if (first.isEmpty())
                first = out;
            QCOMPARE(out, first);
        }
        const QStringList ids = QString::fromUtf8(first)
                                    .split('\n', Qt::SkipEmptyParts)
                                    .replaceInStrings(QRegularExpression(" .*"), QString());
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }

    void batchGivesWhatSingleRunsGive() {
        QTemporaryDir dir;
        const QStringList texts = {"The dog sleeps.", "My house is big.\n\nIt has a garden.",
                                   "Good morning, zzqx!"};
        QStringList inputs;
        for (int i = 0; i < texts.size(); ++i) {
            inputs << dir.filePath(QStringLiteral("in%1.txt").arg(i));
            WriteAll(inputs.last(), texts[i].toUtf8());
        }
        const CRun batch =
            Tool(QStringList{"-d", "eng-spa", "--text", "--out-dir", dir.filePath("out")} + inputs,
                 dir.filePath("data"));
        QCOMPARE(batch.exitCode, 0);
        for (int i = 0; i < texts.size(); ++i) {
            const CRun single =
                Tool({"-d", "eng-spa", "--text", "-", "-"}, dir.filePath("data"), texts[i].toUtf8());
            QCOMPARE(single.exitCode, 0);
            QVERIFY(!single.out.isEmpty());
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("out/in%1.txt").arg(i))), single.out);
        }
        const CRun apertium = Run("apertium", {"eng-spa"}, dir.path(), texts[1].toUtf8());
        QCOMPARE(WithoutMarks(ReadAll(dir.filePath("out/in1.txt"))).trimmed(),
                 WithoutMarks(apertium.out).trimmed());
    }

    void unknownWordsGoToAFile() {
        QTemporaryDir dir;
        const CRun r = Tool({"-d", "0x" + QByteArray::number(0x10000, 16), "--text", "--unknown",
                             dir.filePath("u.txt"), "-", "-"},
                            dir.filePath("data"));
        // An id that names no direction is refused.
        QVERIFY(r.exitCode != 0);
        const CRun ok = Tool({"-d", "eng-spa", "--text", "--unknown", dir.filePath("u.txt"), "-", "-"},
                             dir.filePath("data"), "blorp and zzqx and blorp");
        QCOMPARE(ok.exitCode, 0);
        QCOMPARE(ReadAll(dir.filePath("u.txt")), QByteArray("blorp\nzzqx\n"));
    }

    // Killed outright, the program leaves no stage of its pipeline behind.
    void noStageOutlivesAKilledProgram() {
        CFakeEngineHome home;
        QDir(home.DataDir()).mkpath("modes");
        WriteAll(home.DataDir() + "/modes/aaa-bbb.mode",
                 "'" + home.Stage().toUtf8() + "' | '" + home.Stage().toUtf8() + "'\n");
        WriteAll(home.Path("in.html"), "<p>SWALLOW</p>");
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_DATA_DIR", home.DataDir());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(LINGWIN_TRANSLATE_TOOL),
                   {"-d", "aaa-bbb", home.Path("in.html"), home.Path("out.html")});
        QVERIFY(tool.waitForStarted());
        auto stages = [&] {
            QList<int> pids;
            for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
                bool isPid = false;
                const int pid = entry.toInt(&isPid);
                if (isPid && ReadAll("/proc/" + entry + "/cmdline").contains(home.Stage().toUtf8()))
                    pids << pid;
            }
            return pids;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stages().size() >= 2, 20000);
        const QList<int> pids = stages();
        ::kill(pid_t(tool.processId()), SIGKILL);
        QVERIFY(tool.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(stages().isEmpty(), 30000);
        for (int pid : pids)
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000);
        QVERIFY(!QFile::exists(home.Path("out.html")));
    }

    void failuresGiveOneLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("unknown direction") << QStringList{"-d", "xxx-yyy", "-", "-"};
        QTest::newRow("missing input") << QStringList{"-d", "eng-spa", "/nonexistent/in.html", "-"};
        QTest::newRow("unknown template") << QStringList{"-d", "eng-spa", "-t", "Нет такой", "-", "-"};
        QTest::newRow("unknown option") << QStringList{"-d", "eng-spa", "--frobnicate", "-", "-"};
        QTest::newRow("one file only") << QStringList{"-d", "eng-spa", "-"};
    }
    void failuresGiveOneLine() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const CRun r = Tool(args, dir.path(), "text");
        QVERIFY(r.exitCode > 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("lingwin-translate: "));
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestLingwinTranslate)
#include "test_lingwin_translate.moc"
