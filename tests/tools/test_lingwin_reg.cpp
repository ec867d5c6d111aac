/*
 * Integration tests run the command-line registry tool as a child process against two hive files
 * in a temporary directory, which environment variables point it to. Reg starts the tool with
 * arguments and optional standard input and collects its exit code and both output streams. init
 * deletes both hives so every test starts empty. The tests cover set, get, export and import,
 * deleting a key through an import, two shells setting values at once, exit codes and messages for
 * bad input, and recovery from a damaged hive. A last test checks that the main program answers
 * --version.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one tool run; code is -1 when the process did not exit normally.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestLingwinReg : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Input is written and the write channel closed before waiting, so a command that reads
    // standard input, such as import -, sees end of file and can finish.
    Run Reg(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both hive variables point into m_dir, so every run works on the test's own hive files.
        env.insert("LINGWIN_USER_HIVE", m_dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", m_dir.filePath("system.reg"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/lingwin-reg", args);
        p.waitForStarted();
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished();
        // A crash counts as no exit code at all.
        const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return {code, p.readAllStandardOutput(), p.readAllStandardError()};
    }

private Q_SLOTS:
    // Runs before each test function, so every test begins without hive files; badInput depends on
    // this when it checks that a failed command created no user hive.
    void init() {
        QFile::remove(m_dir.filePath("user.reg"));
        QFile::remove(m_dir.filePath("system.reg"));
    }

    // dword values are given in hex to set and read back in decimal by get, so 0x20 comes out as
    // 32. Export writes REGEDIT4 text with each dword as eight hex digits and binary data as
    // comma-separated hex bytes, keeps values in the order they were set, and leaves the UTF-8
    // path as it is.
    void setGetExport() {
        const QString options = "HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options";
        QCOMPARE(Reg({"set", options, "HistorySize", "dword", "0x20"}).code, 0);
        QCOMPARE(Reg({"set", options, "SaveUWFileName", "sz", "/tmp/слова.txt"}).code, 0);
        QCOMPARE(Reg({"set", options, "ColorUnknown", "binary", "10 20 30"}).code, 0);
        QCOMPARE(Reg({"get", options, "HistorySize"}).out, QByteArray("32\n"));
        QCOMPARE(Reg({"get", options, "SaveUWFileName"}).out, QString("/tmp/слова.txt\n").toUtf8());
        QCOMPARE(Reg({"get", options, "ColorUnknown"}).out, QByteArray("10 20 30\n"));
        const Run exported = Reg({"export", options});
        QCOMPARE(exported.code, 0);
        QCOMPARE(exported.out, QString("REGEDIT4\n\n[%1]\n\"HistorySize\"=dword:00000020\n"
                                       "\"SaveUWFileName\"=\"/tmp/слова.txt\"\n\"ColorUnknown\"=hex:10,20,30\n\n")
                                   .arg(options)
                                   .toUtf8());
    }

    // One import file fills both hives. The HKEY_LOCAL_MACHINE section is read back with --machine
    // and a path without its root, and the HKEY_CURRENT_USER section through the short HKCU root,
    // where @ names the default value.
    void importIntoBothHives() {
        const QByteArray file = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                                "\"UseColorMap\"=dword:00000001\n\n[HKEY_CURRENT_USER\\Software\\X]\n@=\"d\"\n";
        QCOMPARE(Reg({"import", "-"}, file).code, 0);
        QCOMPARE(Reg({"--machine", "get", "Software\\Quorvex\\VELTA 5\\Lingwin\\Options", "UseColorMap"}).out,
                 QByteArray("1\n"));
        QCOMPARE(Reg({"get", "HKCU\\Software\\X", "@"}).out, QByteArray("d\n"));
        // Deletions in an import.
        QCOMPARE(Reg({"import", "-"}, "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\X]\n").code, 0);
        // Once the key is deleted, get exits with 1, the code used for something missing.
        QCOMPARE(Reg({"get", "HKCU\\Software\\X", "@"}).code, 1);
    }

    // The same race as the hive test, from the command line: nothing is lost.
    void parallelSetsFromTwoShells() {
        // Each shell runs the tool 40 times in a row with its own name prefix, a1 to a40 and b1 to
        // b40, against the same user hive, so two processes rewrite one file at the same time.
        // Every one of the 80 values must survive.
        QProcess a, b;
        const QString script = "for i in $(seq 1 40); do \"$0\" set 'HKEY_CURRENT_USER\\T' \"$1$i\" dword $i || exit 1;"
                               " done";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_USER_HIVE", m_dir.filePath("user.reg"));
        a.setProcessEnvironment(env);
        b.setProcessEnvironment(env);
        const QString tool = QCoreApplication::applicationDirPath() + "/lingwin-reg";
        // bash -c passes the arguments after the script as $0 and $1, so the script gets the tool
        // path and the prefix.
        a.start("bash", {"-c", script, tool, "a"});
        b.start("bash", {"-c", script, tool, "b"});
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QCOMPARE(a.exitCode() + b.exitCode(), 0);
        const QByteArray all = Reg({"export", "HKEY_CURRENT_USER\\T"}).out;
        QCOMPARE(all.count("=dword:"), 80);
    }

    // Exit code 2 marks unusable arguments or input, and 1 marks a key that does not exist. A
    // dword must fit in 32 bits, so 4294967296, which is 2^32, is refused; binary data needs an
    // even number of hex digits.
    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::newRow("no command") << QStringList() << QByteArray() << 2;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << 2;
        QTest::newRow("bad dword") << QStringList{"set", "HKCU\\A", "n", "dword", "12x"} << QByteArray() << 2;
        QTest::newRow("dword too big") << QStringList{"set", "HKCU\\A", "n", "dword", "4294967296"} << QByteArray()
                                       << 2;
        QTest::newRow("odd hex") << QStringList{"set", "HKCU\\A", "n", "binary", "123"} << QByteArray() << 2;
        QTest::newRow("bad type") << QStringList{"set", "HKCU\\A", "n", "qword", "1"} << QByteArray() << 2;
        QTest::newRow("missing key") << QStringList{"get", "HKCU\\Nope", "n"} << QByteArray() << 1;
        QTest::newRow("missing file") << QStringList{"import", "/nonexistent/file.reg"} << QByteArray() << 2;
        QTest::newRow("damaged import") << QStringList{"import", "-"} << QByteArray("REGEDIT4\n[HKCU\\A\n") << 2;
        QTest::newRow("export missing key") << QStringList{"export", "HKCU\\Nope"} << QByteArray() << 1;
        QTest::newRow("delete a root") << QStringList{"delete", "HKCU"} << QByteArray() << 2;
    }
    // Every failure must print a message that starts with the tool's name or with a usage text,
    // and must not create the user hive.
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        const Run run = Reg(args, input);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.startsWith("lingwin-reg: ") || run.err.startsWith("Usage"), run.err.constData());
        QVERIFY(!QFile::exists(m_dir.filePath("user.reg")));
    }

    // A settings file nested far too deep is moved aside and the tool goes on
    // with an empty hive instead of crashing at every start.
    void hiveNestedFarTooDeep() {
        // 100000 nested \k segments are written over the hive before each of two commands: export
        // only reads the hive, while set also writes it. Each run must still succeed, report the
        // damage and leave exactly one copy set aside, which is removed so the next round can
        // count again from zero.
        const QByteArray deep = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software" + QByteArray("\\k").repeated(100000) +
                                "]\n\"v\"=dword:00000001\n";
        const QString hive = m_dir.filePath("user.reg");
        for (const QStringList& args : {QStringList{"export"}, QStringList{"set", "HKCU\\A", "n", "dword", "1"}}) {
            {
                QFile f(hive);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(deep);
            }
            const Run run = Reg(args);
            QVERIFY2(run.code == 0, run.err.constData());
            QVERIFY2(run.err.contains("damaged"), run.err.constData());
            const QStringList aside = QDir(m_dir.path()).entryList({"user.reg.damaged-*"});
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFile::remove(m_dir.filePath(aside[0])));
        }
        // After the last round, the fresh hive written by set holds the value it stored.
        QCOMPARE(Reg({"get", "HKCU\\A", "n"}).out, QByteArray("1\n"));
    }

    // The main program also answers --version with exit code 0 and its name first.
    void programVersion() {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/lingwin", {"--version"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("Lingwin "));
    }
};

QTEST_GUILESS_MAIN(TestLingwinReg)
#include "test_lingwin_reg.moc"
