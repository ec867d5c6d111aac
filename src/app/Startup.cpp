/*
 * Seeds the user's settings from the machine key below the application path and returns
 * CopyRegistryTree's count.
 */
#include "app/Startup.h"

#include <platform/RegistryKey.h>

namespace lingwin {

int SeedUserSettings(CRegistry& registry) {
    const QString path = registry.AppKeyPath() + QLatin1Char('\\');
    return CopyRegistryTree(registry, path, HKEY_LOCAL_MACHINE, QString(), HKEY_CURRENT_USER);
}

} // namespace lingwin
