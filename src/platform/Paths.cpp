#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lingwin {

namespace {

QString XdgDir(const QProcessEnvironment& env, const char* name, const char* fallbackBelowHome) {
    const QString value = env.value(QLatin1String(name));
    // Relative values are invalid by the XDG rules and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    return home + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

QString Override(const QProcessEnvironment& env, const char* name, const QString& fallback) {
    const QString value = env.value(QLatin1String(name));
    return value.isEmpty() ? fallback : QDir::cleanPath(QDir::current().absoluteFilePath(value));
}

} // namespace

CPaths CPaths::FromEnvironment(const QProcessEnvironment& env) {
    CPaths p;
    p.userHive = Override(env, "LINGWIN_USER_HIVE", XdgDir(env, "XDG_CONFIG_HOME", ".config") + "/lingwin/user.reg");
    p.machineHive = Override(env, "LINGWIN_SYSTEM_HIVE", QStringLiteral("/etc/lingwin/system.reg"));
    p.dataDir = Override(env, "LINGWIN_DATA_DIR", XdgDir(env, "XDG_DATA_HOME", ".local/share") + "/lingwin");
    p.cacheDir = Override(env, "LINGWIN_CACHE_DIR", XdgDir(env, "XDG_CACHE_HOME", ".cache") + "/lingwin");
    return p;
}

QString CPaths::ShareDirBeside(const QString& programFile) {
    return QDir::cleanPath(QFileInfo(programFile).absolutePath() + QStringLiteral("/../share/lingwin"));
}

QString CPaths::ProgramShareDir() {
    // The kernel's own record of the executable: right however the program
    // was started (a relative path, a symbolic link in another bin folder).
    return ShareDirBeside(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
}

} // namespace lingwin
