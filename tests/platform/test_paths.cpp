#include <platform/Paths.h>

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
        env.insert("XDG_DATA_HOME", "relative/ignored");
        env.insert("LINGWIN_SYSTEM_HIVE", "/opt/sys.reg");
        env.insert("LINGWIN_CACHE_DIR", "/tmp/c");
        const CPaths p = CPaths::FromEnvironment(env);
        QCOMPARE(p.userHive, QStringLiteral("/x/conf/lingwin/user.reg"));
        QCOMPARE(p.machineHive, QStringLiteral("/opt/sys.reg"));
        QCOMPARE(p.dataDir, QStringLiteral("/home/u/.local/share/lingwin"));
        QCOMPARE(p.cacheDir, QStringLiteral("/tmp/c"));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
