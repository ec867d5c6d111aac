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
struct CPaths {
    QString userHive;
    QString machineHive;
    QString dataDir;
    QString cacheDir;

    static CPaths FromEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
};

} // namespace lingwin
