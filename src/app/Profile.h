#pragma once

#include <platform/RegistryTypes.h>

#include <QString>
#include <QStringList>

namespace lingwin {

class CRegistry;

// Named values in sections below the application's user key, the way the
// window code keeps small settings ("Settings", "Recent File List").
class CProfile {
public:
    explicit CProfile(CRegistry& registry) : m_registry(registry) {}

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = {}) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

private:
    CRegistry& m_registry;
};

inline constexpr const char* kSettingsSection = "Settings";

// The direction and subject template to start with: from "Settings", or from
// the VELTAIE4 key when the command line carries "-VeltaInternet".
struct CStartSelection {
    DWORD directionId = 0;
    QString strTemplate;
};
CStartSelection ReadStartSelection(CRegistry& registry, const QStringList& arguments);

} // namespace lingwin
