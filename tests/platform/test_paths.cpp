/*
 * Checks how CPaths derives its hive files and its data, cache and share folders. FromEnvironment
 * reads HOME, the XDG base variables and the LINGWIN_ overrides from the QProcessEnvironment it is
 * given, so the tests never depend on the real environment. ShareDirBeside maps a program's path
 * to the share/lingwin folder beside its bin folder.
 */
#include <platform/Paths.h>

#include <QFileInfo>
#include <QTest>

using namespace lingwin;

class TestPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsFollowXdg() {
        QProcessEnvironment env;
        env.insert("HOME", "/home/u");
        const CPaths p = CPaths::FromEnvironment(env);
        QCOMPARE(p.userHive, QStringLiteral("/home/u/.config/lingwin/user.reg"));
        QCOMPARE(p.machineHive, QStringLiteral("/etc/lingwin/system.reg"));
        QCOMPARE(p.dataDir, QStringLiteral("/home/u/.local/share/lingwin"));
        QCOMPARE(p.cacheDir, QStringLiteral("/home/u/.cache/lingwin"));
    }
    void xdgAndOverrides() {
        QProcessEnvironment env;
        env.insert("HOME", "/home/u");
        env.insert("XDG_CONFIG_HOME", "/x/conf");
        // A relative XDG_DATA_HOME is ignored, so dataDir falls back to HOME/.local/share/lingwin
        // as checked below.
        env.insert("XDG_DATA_HOME", "relative/ignored");
        env.insert("LINGWIN_SYSTEM_HIVE", "/opt/sys.reg");
        env.insert("LINGWIN_CACHE_DIR", "/tmp/c");
        const CPaths p = CPaths::FromEnvironment(env);
        QCOMPARE(p.userHive, QStringLiteral("/x/conf/lingwin/user.reg"));
        QCOMPARE(p.machineHive, QStringLiteral("/opt/sys.reg"));
        QCOMPARE(p.dataDir, QStringLiteral("/home/u/.local/share/lingwin"));
        QCOMPARE(p.cacheDir, QStringLiteral("/tmp/c"));
    }
    void shareDirBesideTheBinFolder_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("share");
        QTest::newRow("installed") << "/usr/bin/lingwin" << "/usr/share/lingwin";
        QTest::newRow("other prefix") << "/opt/lw/bin/lingwin-dict" << "/opt/lw/share/lingwin";
        // "/opt/lw/./x/../bin/lingwin" cleans to /opt/lw/bin/lingwin, so the path is normalised
        // before the folder above bin is taken.
        QTest::newRow("dots in the path") << "/opt/lw/./x/../bin/lingwin" << "/opt/lw/share/lingwin";
    }
    void shareDirBesideTheBinFolder() {
        QFETCH(QString, program);
        QFETCH(QString, share);
        QCOMPARE(CPaths::ShareDirBeside(program), share);
    }
    // The build folder mirrors the installed layout, so a program run from it
    // finds its files the same way an installed one does.
    void theBuildFolderHoldsTheProgramsFiles() {
        const QString share = CPaths::ProgramShareDir();
        // The running test binary sits in the build tree's bin folder, so its share folder must be
        // the one ProgramShareDir reports.
        QCOMPARE(share, CPaths::ShareDirBeside(QCoreApplication::applicationFilePath()));
        QVERIFY2(QFileInfo(share + "/welcome.html").isFile(), qPrintable(share));
        // A default-constructed CPaths and one built from an empty environment both carry that
        // same shareDir, so the program's own files never move with environment variables.
        QCOMPARE(CPaths().shareDir, share);
        QCOMPARE(CPaths::FromEnvironment(QProcessEnvironment()).shareDir, share);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
