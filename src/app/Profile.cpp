/*
 * Reads and writes named DWORD and string values in sections through CRegistryKey, falling back to
 * the caller's default whenever the key, the value or its type is missing. It also picks the
 * start-up direction and template, either from the Settings section or, read-only, from the
 * VELTAIE4 key under the current user. Each call opens its own key, so calls share no state.
 */
#include "app/Profile.h"

#include <platform/RegistryKey.h>

namespace lingwin {

int CProfile::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const {
    CRegistryKey key(m_registry);
    CRegValue value;
    // A value of any other type, or a DWORD whose data is not exactly four bytes, gives the
    // default rather than a misread number.
    if (!key.Open(HKEY::Null, section, KEY_READ) || !key.QueryValue(entry, value) || value.type != REG_DWORD ||
        value.data.size() != 4)
        return defaultValue;
    return int(key.ReadNumber(entry, DWORD(defaultValue)));
}

QString CProfile::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const {
    CRegistryKey key(m_registry);
    CRegValue value;
    if (!key.Open(HKEY::Null, section, KEY_READ) || !key.QueryValue(entry, value) ||
        (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return defaultValue;
    // A stored string may carry a terminating NUL, so the text is cut at the first one and decoded
    // as UTF-8; data "ab" followed by NUL gives "ab".
    const qsizetype end = value.data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
}

bool CProfile::WriteProfileInt(const QString& section, const QString& entry, int value) {
    CRegistryKey key(m_registry);
    return key.Create(HKEY::Null, section) && key.WriteNumber(entry, DWORD(value));
}

bool CProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    CRegistryKey key(m_registry);
    return key.Create(HKEY::Null, section) && key.WriteString(entry, value);
}

CStartSelection ReadStartSelection(CRegistry& registry, const QStringList& arguments) {
    CStartSelection selection;
    // The arguments are joined and searched as one text, so the switch is found even when it sits
    // inside another argument.
    const bool fromInternetKey = arguments.join(QLatin1Char(' ')).contains(QLatin1String("-VeltaInternet"));
    if (fromInternetKey) {
        // The key belongs to another program of the suite: read it, never write it.
        CRegistryKey key(registry);
        if (key.Open(HKEY_CURRENT_USER,
                     QStringLiteral("Software\\") + registry.RegistryKeyName() + QStringLiteral("\\VELTAIE4"),
                     KEY_READ)) {
            selection.directionId = key.ReadNumber(QStringLiteral("m_lDirID"), 0);
            selection.strTemplate = key.ReadString(QStringLiteral("m_strTemplate"));
        }
        return selection;
    }
    const CProfile profile(registry);
    const QString section = QLatin1String(kSettingsSection);
    selection.directionId = DWORD(profile.GetProfileInt(section, QStringLiteral("DirectionID"), 0));
    selection.strTemplate = profile.GetProfileString(section, QStringLiteral("Template"));
    return selection;
}

} // namespace lingwin
