#pragma once

#include "platform/RegistryHive.h"

#include <memory>

namespace lingwin {

// The two settings hives of the program: the user's and the machine-wide one,
// and the names that make up the application's own key.
class CRegistry {
public:
    CRegistry(const QString& userHivePath, const QString& machineHivePath);

    CRegistryHive* Hive(HKEY root);

    // "Quorvex\VELTA 5" and "Lingwin" unless set otherwise.
    void SetRegistryKey(const QString& registryKey) { m_strRegistryKey = registryKey; }
    void SetProfileName(const QString& profileName) { m_strProfileName = profileName; }
    const QString& RegistryKeyName() const { return m_strRegistryKey; }
    // "Software\<registry key>\<profile name>", below HKEY_CURRENT_USER.
    QString AppKeyPath() const;

private:
    CRegistryHive m_user;
    CRegistryHive m_machine;
    QString m_strRegistryKey;
    QString m_strProfileName;
};

// Holds one hive's lock for the batch's life and writes its changes once.
class CRegistryBatch {
public:
    CRegistryBatch(CRegistry& registry, HKEY root);
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;

    LONG Commit(); // ends the batch early and reports the write's result

private:
    CRegistryHive* m_pHive;
};

} // namespace lingwin
