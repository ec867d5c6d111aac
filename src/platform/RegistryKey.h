#pragma once

#include "platform/Registry.h"

namespace lingwin {

// Joins two key paths with one "\" unless the left part is empty or already
// ends with a separator.
QString JoinKeyPath(const QString& left, const QString& right);

// One open key of the registry. A key opened without a root lands below the
// application's own user key. Every operation reports success and keeps the
// result code of its last call.
class CRegistryKey {
public:
    explicit CRegistryKey(CRegistry& registry) : m_registry(registry) {}
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    BOOL Open(HKEY root, const QString& subKey, REGSAM access = KEY_ALL_ACCESS);
    BOOL Open(HKEY root, unsigned stringId, REGSAM access = KEY_ALL_ACCESS);
    BOOL Create(HKEY root, const QString& subKey, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr);
    BOOL Create(HKEY root, unsigned stringId, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr);
    BOOL Close();

    BOOL ValueExists(const QString& name) const;
    QString ReadString(const QString& name, const QString& defaultValue = {}) const;
    BOOL WriteString(const QString& name, const QString& text);
    DWORD ReadNumber(const QString& name, DWORD defaultValue = 0) const;
    BOOL WriteNumber(const QString& name, DWORD number);
    BOOL ReadBool(const QString& name, BOOL defaultValue = false) const;
    BOOL WriteBool(const QString& name, BOOL value);

    BOOL EnumSubKey(DWORD& index, QString& name) const;
    BOOL EnumValue(DWORD& index, QString& name, BOOL includeUnnamed = false) const;
    BOOL CopyValue(const CRegistryKey& source, const QString& name);

    // The raw value, type and bytes as stored.
    BOOL QueryValue(const QString& name, CRegValue& value) const;
    BOOL SetValue(const QString& name, const CRegValue& value);
    BOOL DeleteValue(const QString& name);
    // Deletes a subkey with everything below it.
    BOOL DeleteSubKey(const QString& name);

    bool IsOpen() const { return m_pHive != nullptr; }
    const QString& GetPath() const { return m_strPath; }
    HKEY GetRoot() const { return m_root; }
    LONG GetLastResult() const { return m_lResult; }

private:
    // Resolves root and path as Open and Create do, remembering the root.
    CRegistryHive* BuildPath(HKEY root, const QString& subKey);
    const CRegKeyNode* Node(std::shared_ptr<const CRegTree>& keep) const;
    // Runs a change on this key in a fresh copy of the hive, if the key was
    // opened with the access it needs.
    using TreeChange = std::function<LONG(CRegTree&, CRegKeyNode& key, bool& changed)>;
    BOOL Change(REGSAM needed, const TreeChange& change);

    CRegistry& m_registry;
    QString m_strPath;
    CRegistryHive* m_pHive = nullptr; // the handle: null when closed
    HKEY m_root = HKEY::Null;
    mutable LONG m_lResult = ERROR_SUCCESS;
    REGSAM m_access = 0;
    HKEY m_openRoot = HKEY::Null;
};

// Copies every value and subkey below `sourcePath` to `destPath` (the same path
// when empty), adding only what the destination lacks when it already existed.
// Returns the number of values copied.
int CopyRegistryTree(CRegistry& registry, const QString& sourcePath, HKEY sourceRoot, const QString& destPath,
                     HKEY destRoot);

} // namespace lingwin
