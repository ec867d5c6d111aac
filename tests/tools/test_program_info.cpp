/*
 * Runs each of four programs with the help and version switches, long and short, and checks exit
 * status, output and that nothing was written. answers_data builds four rows per program, plus two
 * where the switch comes after other arguments. answers points the data, cache and hive variables
 * into a fresh temporary directory, so any file a program opened or created would show up there.
 */
#include <lingwin/Version.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Every program answers --help and --version on standard output with exit
// status 0, before it opens any settings or engine data.
class TestProgramInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("version");
        for (const char* program : {"lingwin", "lingwin-translate", "lingwin-dict", "lingwin-reg"}) {
            const QString p = QString::fromLatin1(program);
            QTest::addRow("%s --help", program) << p << QStringList{"--help"} << false;
            QTest::addRow("%s -h", program) << p << QStringList{"-h"} << false;
            QTest::addRow("%s --version", program) << p << QStringList{"--version"} << true;
            QTest::addRow("%s -v", program) << p << QStringList{"-v"} << true;
        }
        // Where the tools take other arguments, the switch still wins.
        QTest::newRow("translate after a direction")
            << "lingwin-translate" << QStringList{"-d", "eng-spa", "--help"} << false;
        QTest::newRow("dict after a command")
            << "lingwin-dict" << QStringList{"-d", "eng-spa", "list", "--version"} << true;
    }
    void answers() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, version);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LINGWIN_DATA_DIR", "LINGWIN_CACHE_DIR"})
            env.insert(name, dir.filePath(name));
        env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/" + program, args);
        // The run must end normally with code 0 and leave standard error empty.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        if (version) {
            // A version answer is one line that starts with the program's name in any letter case
            // and ends with a blank and the version from Version.h. A help answer must name the
            // program and both long switches.
            QCOMPARE(out.count('\n'), 1);
            QVERIFY2(out.startsWith(program, Qt::CaseInsensitive), qPrintable(out));
            QVERIFY2(out.trimmed().endsWith(" " LINGWIN_VERSION), qPrintable(out));
        } else {
            QVERIFY2(out.contains(program) && out.contains("--help") && out.contains("--version"),
                     qPrintable(out));
        }
        // Nothing was opened or created for the answer.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "test_program_info.moc"
