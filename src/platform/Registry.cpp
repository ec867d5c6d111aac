/*
 * Owns the user and machine hives, maps a root to its hive and builds the application key path.
 * CRegistryBatch keeps one hive's batch open for its own lifetime.
 */
#include "platform/Registry.h"

namespace lingwin {

CRegistry::CRegistry(const QString& userHivePath, const QString& machineHivePath)
    : m_user(userHivePath, HKEY_CURRENT_USER, 0600), m_machine(machineHivePath, HKEY_LOCAL_MACHINE, 0644),
      m_strRegistryKey(QStringLiteral("Quorvex\\VELTA 5")), m_strProfileName(QStringLiteral("Lingwin")) {}

CRegistryHive* CRegistry::Hive(HKEY root) {
    switch (root) {
    case HKEY::CurrentUser:
        return &m_user;
    case HKEY::LocalMachine:
        return &m_machine;
    case HKEY::Null:
        break;
    }
    return nullptr;
}

QString CRegistry::AppKeyPath() const {
    return QStringLiteral("Software\\") + m_strRegistryKey + QLatin1Char('\\') + m_strProfileName;
}

// An unknown root leaves m_pHive null and the batch does nothing. BeginBatch's result is not kept.
CRegistryBatch::CRegistryBatch(CRegistry& registry, HKEY root) : m_pHive(registry.Hive(root)) {
    if (m_pHive)
        m_pHive->BeginBatch();
}

CRegistryBatch::~CRegistryBatch() { Commit(); }

// Clearing m_pHive makes the destructor's later Commit a no-op.
LONG CRegistryBatch::Commit() {
    if (!m_pHive)
        return ERROR_SUCCESS;
    const LONG rc = m_pHive->CommitBatch();
    m_pHive = nullptr;
    return rc;
}

} // namespace lingwin
