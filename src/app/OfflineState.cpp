/*
 * Reads and writes the offline flag as a boolean value under the "Internet" key of the registry
 * given at construction.
 */
#include "app/OfflineState.h"

#include <platform/RegistryKey.h>

namespace lingwin {

namespace {
const QString kKey = QStringLiteral("Internet");
const QString kValue = QStringLiteral("Offline");
} // namespace

bool COfflineState::IsOffline() const {
    CRegistryKey key(m_registry);
    // An absent or unopenable key reads as online. Writing creates the key first.
    return key.Open(HKEY::Null, kKey, KEY_READ) && key.ReadBool(kValue, false);
}

bool COfflineState::SetOffline(bool offline) {
    CRegistryKey key(m_registry);
    return key.Create(HKEY::Null, kKey) && key.WriteBool(kValue, offline);
}

} // namespace lingwin
