#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace lingwin {

// Where the program keeps its files, decided once from the environment and
// handed to whatever needs a place on disk.
//   user hive     $LINGWIN_USER_HIVE,   else $XDG_CONFIG_HOME/lingwin/user.reg
//   machine hive  $LINGWIN_SYSTEM_HIVE, else /etc/lingwin/system.reg
//   data folder   $LINGWIN_DATA_DIR,    else $XDG_DATA_HOME/lingwin
//   cache folder  $LINGWIN_CACHE_DIR,   else $XDG_CACHE_HOME/lingwin
// with the XDG folders defaulting to ~/.config, ~/.local/share and ~/.cache.
// The program's own read-only files (the welcome page) sit in share/lingwin
// beside the bin folder it runs from: installed under any prefix, and in the
// build folder, which mirrors that layout.
struct CPaths {
    QString userHive;
    QString machineHive;
    QString dataDir;
    QString cacheDir;
    QString shareDir = ProgramShareDir();

    static CPaths FromEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // "<prefix>/share/lingwin" for a program at "<prefix>/bin/NAME".
    static QString ShareDirBeside(const QString& programFile);
    // ShareDirBeside() the running executable.
    static QString ProgramShareDir();
};

} // namespace lingwin
