/*
 * Implements an open-key handle over the hives of a CRegistry. Open and Create resolve root and
 * path through BuildPath, check the key against the hive's current snapshot, and then remember the
 * hive, the path and the access asked for. Reads take a fresh snapshot through Node and look the
 * key up by path each time, so a key removed meanwhile reports ERROR_KEY_DELETED. Writes go
 * through Change, which checks the access recorded at open and runs a lambda inside the hive's
 * Modify on the tree it hands over. Most calls leave their result code in m_lResult for
 * GetLastResult, and CopyRegistryTree builds a recursive copy on top of these calls.
 */
#include "platform/RegistryKey.h"

#include "platform/RegFile.h"

#include <lingwin/StringTable.h>

namespace lingwin {

// For example, "Software" and "App" give "Software\App", "" and "App" give "App", and "A/" and "B"
// give "A/B"; a separator leading the right part is kept as it is.
QString JoinKeyPath(const QString& left, const QString& right) {
    if (left.isEmpty() || left.endsWith(QLatin1Char('\\')) || left.endsWith(QLatin1Char('/')))
        return left + right;
    return left + QLatin1Char('\\') + right;
}

namespace {

// KEY_READ (0x20019) has neither bit, so a read-only open passes on a hive that cannot write;
// KEY_WRITE (0x20006) and KEY_ALL_ACCESS (0xF003F) have both.
bool NeedsWrite(REGSAM access) { return access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY); }

} // namespace

// A Null root means HKEY_CURRENT_USER with the application's key path put in front. m_root is set
// only while it is still Null, so it keeps the first root ever resolved, while m_openRoot follows
// every call. Callers report a null hive as ERROR_INVALID_HANDLE.
CRegistryHive* CRegistryKey::BuildPath(HKEY root, const QString& subKey) {
    HKEY actual = root;
    if (root == HKEY::Null) {
        actual = HKEY_CURRENT_USER;
        m_strPath = JoinKeyPath(m_registry.AppKeyPath(), subKey);
    } else {
        m_strPath = subKey;
    }
    if (m_root == HKEY::Null)
        m_root = actual;
    m_openRoot = actual;
    return m_registry.Hive(actual);
}

BOOL CRegistryKey::Open(HKEY root, const QString& subKey, REGSAM access) {
    // Closing first means a failed Open leaves the key closed, although BuildPath has already
    // stored the attempted path.
    Close();
    CRegistryHive* hive = BuildPath(root, subKey);
    if (!hive) {
        m_lResult = ERROR_INVALID_HANDLE;
        return false;
    }
    // Open never creates: the key must already be in the snapshot.
    if (!hive->Snapshot()->Find(m_strPath)) {
        m_lResult = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // Write rights are checked against the hive only when the requested access includes them.
    if (NeedsWrite(access) && !hive->CanWrite()) {
        m_lResult = ERROR_ACCESS_DENIED;
        return false;
    }
    m_pHive = hive;
    m_access = access;
    m_lResult = ERROR_SUCCESS;
    return true;
}

BOOL CRegistryKey::Open(HKEY root, unsigned stringId, REGSAM access) {
    // The string resource is used as the subkey path.
    return Open(root, LoadString(stringId), access);
}

BOOL CRegistryKey::Create(HKEY root, const QString& subKey, REGSAM access, DWORD* disposition) {
    Close();
    CRegistryHive* hive = BuildPath(root, subKey);
    if (!hive) {
        m_lResult = ERROR_INVALID_HANDLE;
        return false;
    }
    // The check runs after BuildPath, so it sees the full path, including the application prefix
    // when the root is Null.
    if (!IsStorableKeyPath(m_strPath)) {
        m_lResult = ERROR_INVALID_PARAMETER;
        return false;
    }
    bool created = false;
    if (hive->Snapshot()->Find(m_strPath)) {
        // Already there: nothing to write.
        if (NeedsWrite(access) && !hive->CanWrite()) {
            m_lResult = ERROR_ACCESS_DENIED;
            return false;
        }
    } else {
        const QString path = m_strPath;
        // The key may appear between the snapshot check and this call. In that case FindOrCreate
        // leaves created false, changed stays false, and the disposition reads
        // REG_OPENED_EXISTING_KEY.
        m_lResult = hive->Modify([&](CRegTree& tree, bool& changed) {
            tree.FindOrCreate(path, &created);
            changed = created;
            return ERROR_SUCCESS;
        });
        if (m_lResult != ERROR_SUCCESS)
            return false;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    m_pHive = hive;
    m_access = access;
    m_lResult = ERROR_SUCCESS;
    return true;
}

BOOL CRegistryKey::Create(HKEY root, unsigned stringId, REGSAM access, DWORD* disposition) {
    return Create(root, LoadString(stringId), access, disposition);
}

BOOL CRegistryKey::Close() {
    // The path is cleared even when the key was not open. A close with no open key returns false
    // and leaves m_lResult as it was.
    m_strPath.clear();
    if (!m_pHive)
        return false;
    m_pHive = nullptr;
    m_access = 0;
    m_lResult = ERROR_SUCCESS;
    return true;
}

// The pointer points into the snapshot held by keep, so it is only valid while the caller holds
// keep.
const CRegKeyNode* CRegistryKey::Node(std::shared_ptr<const CRegTree>& keep) const {
    if (!m_pHive) {
        m_lResult = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    keep = m_pHive->Snapshot();
    const CRegKeyNode* node = keep->Find(m_strPath);
    if (!node)
        m_lResult = ERROR_KEY_DELETED;
    return node;
}

// The value is copied out with its type and bytes. A missing name gives ERROR_FILE_NOT_FOUND; a
// closed or deleted key gives the code set by Node.
BOOL CRegistryKey::QueryValue(const QString& name, CRegValue& value) const {
    std::shared_ptr<const CRegTree> keep;
    const CRegKeyNode* node = Node(keep);
    if (!node)
        return false;
    const CRegValue* found = node->FindValue(name);
    if (!found) {
        m_lResult = ERROR_FILE_NOT_FOUND;
        return false;
    }
    value = *found;
    m_lResult = ERROR_SUCCESS;
    return true;
}

BOOL CRegistryKey::ValueExists(const QString& name) const {
    CRegValue value;
    // This overwrites m_lResult like any read.
    return QueryValue(name, value);
}

QString CRegistryKey::ReadString(const QString& name, const QString& defaultValue) const {
    CRegValue value;
    // Neither path checks the value's type: any missing value or value with no data returns the
    // default.
    if (!QueryValue(name, value) || value.data.isEmpty())
        return defaultValue;
    // The text ends at the first zero, as a string buffer would.
    const qsizetype end = value.data.indexOf('\0');
    // A value written by WriteString("abc") holds "abc\0" and reads back as "abc". Data without a
    // zero is taken whole.
    return QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
}

DWORD CRegistryKey::ReadNumber(const QString& name, DWORD defaultValue) const {
    CRegValue value;
    if (!QueryValue(name, value))
        return defaultValue;
    // An empty value does not fall back: the loop below does not run, and the result is 0 with
    // success.
    if (value.data.size() > 4) {
        m_lResult = ERROR_MORE_DATA;
        return defaultValue;
    }
    // Little-endian, from as many bytes as there are: a 3-byte binary value
    // is the 24-bit number its bytes form.
    DWORD n = 0;
    // The type is not checked. Bytes 01 02 give 0x0201 = 513, and a REG_SZ "1" stored as 31 00
    // reads as 0x31 = 49.
    for (qsizetype i = 0; i < value.data.size(); ++i)
        n |= DWORD(uchar(value.data[i])) << (8 * i);
    return n;
}

BOOL CRegistryKey::ReadBool(const QString& name, BOOL defaultValue) const {
    // Any nonzero stored number counts as true. On failure the default comes back as 1 or 0.
    return ReadNumber(name, defaultValue ? 1 : 0) != 0;
}

BOOL CRegistryKey::Change(REGSAM needed, const TreeChange& change) {
    if (!m_pHive) {
        m_lResult = ERROR_INVALID_HANDLE;
        return false;
    }
    // Only the access given at open is checked here; whether the hive can write was tested then.
    if ((m_access & needed) != needed) {
        m_lResult = ERROR_ACCESS_DENIED;
        return false;
    }
    const QString path = m_strPath;
    m_lResult = m_pHive->Modify([&](CRegTree& tree, bool& changed) {
        // The key is looked up again in the tree that Modify supplies, because it may have gone
        // since it was opened.
        CRegKeyNode* node = tree.Find(path);
        return node ? change(tree, *node, changed) : ERROR_KEY_DELETED;
    });
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::SetValue(const QString& name, const CRegValue& value) {
    // Bad names are rejected before the handle or access is checked.
    if (!IsStorableValueName(name)) {
        m_lResult = ERROR_INVALID_PARAMETER;
        return false;
    }
    return Change(KEY_SET_VALUE, [&](CRegTree&, CRegKeyNode& node, bool& changed) {
        const CRegValue* old = node.FindValue(name);
        // The defaulted == compares type and bytes, so writing an identical value succeeds with
        // changed left false.
        changed = !old || !(*old == value);
        if (changed)
            node.SetValue(name, value);
        return ERROR_SUCCESS;
    });
}

BOOL CRegistryKey::WriteString(const QString& name, const QString& text) {
    return SetValue(name, CRegValue::String(text));
}

BOOL CRegistryKey::WriteNumber(const QString& name, DWORD number) {
    return SetValue(name, CRegValue::Number(number));
}

BOOL CRegistryKey::WriteBool(const QString& name, BOOL value) { return WriteNumber(name, value ? 1 : 0); }

BOOL CRegistryKey::DeleteValue(const QString& name) {
    return Change(KEY_SET_VALUE, [&](CRegTree&, CRegKeyNode& node, bool& changed) {
        // Deleting a missing value fails with ERROR_FILE_NOT_FOUND.
        changed = node.RemoveValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

BOOL CRegistryKey::DeleteSubKey(const QString& name) {
    // A name that splits into no path segments is refused.
    if (SplitKeyPath(name).isEmpty()) {
        m_lResult = ERROR_INVALID_PARAMETER;
        return false;
    }
    const QString path = JoinKeyPath(m_strPath, name);
    // This needs KEY_CREATE_SUB_KEY, and the open key itself must still exist, even though the
    // lambda works only on the joined path.
    return Change(KEY_CREATE_SUB_KEY, [&](CRegTree& tree, CRegKeyNode&, bool& changed) {
        changed = tree.Remove(path);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// index is a cursor: start at 0 and call until false with ERROR_NO_MORE_ITEMS. Each call takes a
// new snapshot, so changes between calls can shift positions.
BOOL CRegistryKey::EnumSubKey(DWORD& index, QString& name) const {
    name.clear();
    std::shared_ptr<const CRegTree> keep;
    const CRegKeyNode* node = Node(keep);
    if (!node)
        return false;
    const auto subKeys = node->SubKeys();
    if (index >= subKeys.size()) {
        m_lResult = ERROR_NO_MORE_ITEMS;
        return false;
    }
    name = subKeys[index]->Name();
    ++index;
    m_lResult = ERROR_SUCCESS;
    return true;
}

BOOL CRegistryKey::EnumValue(DWORD& index, QString& name, BOOL includeUnnamed) const {
    name.clear();
    std::shared_ptr<const CRegTree> keep;
    const CRegKeyNode* node = Node(keep);
    if (!node)
        return false;
    const auto& values = node->Values();
    // Skipped entries still advance index. For example, with values "" and "A", a call from 0 that
    // excludes unnamed values returns "A" and leaves index at 2.
    while (index < values.size()) {
        const QString& candidate = values[index].name;
        ++index;
        if (candidate.isEmpty() && !includeUnnamed)
            continue;
        name = candidate;
        m_lResult = ERROR_SUCCESS;
        return true;
    }
    m_lResult = ERROR_NO_MORE_ITEMS;
    return false;
}

BOOL CRegistryKey::CopyValue(const CRegistryKey& source, const QString& name) {
    CRegValue value;
    if (!source.QueryValue(name, value)) {
        // The source's error code is passed on.
        m_lResult = source.GetLastResult();
        return false;
    }
    return SetValue(name, value);
}

namespace {

// Returns the number of values copied, or 0 when the source key is missing or the destination can
// be neither opened nor created. Each level opens its own pair of keys, and subkeys are always
// visited, so a destination that already existed still gains missing subkeys and values lower
// down.
int CopyTree(CRegistry& registry, const QString& sourcePath, HKEY sourceRoot, const QString& destPath,
             HKEY destRoot) {
    CRegistryKey source(registry);
    if (!source.Open(sourceRoot, sourcePath, KEY_READ))
        return 0;
    CRegistryKey dest(registry);
    bool existed = true;
    if (!dest.Open(destRoot, destPath, KEY_ALL_ACCESS)) {
        if (!dest.Create(destRoot, destPath, KEY_ALL_ACCESS))
            return 0;
        existed = false;
    }
    int count = 0;
    QString name;
    // name is shared by both loops; each enumeration call overwrites it.
    for (DWORD index = 0; source.EnumValue(index, name, true);) {
        if (existed && dest.ValueExists(name))
            continue;
        if (dest.CopyValue(source, name))
            ++count;
    }
    for (DWORD index = 0; source.EnumSubKey(index, name);)
        count += CopyTree(registry, JoinKeyPath(sourcePath, name), sourceRoot, JoinKeyPath(destPath, name),
                          destRoot);
    return count;
}

} // namespace

int CopyRegistryTree(CRegistry& registry, const QString& sourcePath, HKEY sourceRoot, const QString& destPath,
                     HKEY destRoot) {
    // One locked read and one write of the destination for the whole tree.
    CRegistryBatch batch(registry, destRoot);
    // An empty destination path means the same path as the source.
    return CopyTree(registry, sourcePath, sourceRoot, destPath.isEmpty() ? sourcePath : destPath, destRoot);
}

} // namespace lingwin
