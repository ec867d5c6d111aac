#pragma once

#include "platform/RegistryTypes.h"

#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace lingwin {

// Splits a key path on "\" and drops empty segments, so "A\B\" and "A\\B" name A\B.
QStringList SplitKeyPath(const QString& path);

struct CRegNamedValue {
    QString name;
    QString folded; // case-folded name, for lookups
    CRegValue value;
};

// One key of a hive: values in the order they were first written, subkeys
// sorted by name. Names compare without regard to letter case and keep the
// case they were created with.
class CRegKeyNode {
public:
    explicit CRegKeyNode(QString name = {}) : m_strName(std::move(name)) {}
    ~CRegKeyNode();
    CRegKeyNode(const CRegKeyNode&) = delete;
    CRegKeyNode& operator=(const CRegKeyNode&) = delete;
    CRegKeyNode(CRegKeyNode&&) = default;
    CRegKeyNode& operator=(CRegKeyNode&&) = default;

    const QString& Name() const { return m_strName; }

    const CRegValue* FindValue(const QString& name) const;
    void SetValue(const QString& name, const CRegValue& value);
    bool RemoveValue(const QString& name);
    const std::vector<CRegNamedValue>& Values() const { return m_values; }

    CRegKeyNode* SubKey(const QString& name) const;
    CRegKeyNode* CreateSubKey(const QString& name, bool* created = nullptr);
    bool RemoveSubKey(const QString& name);
    std::vector<const CRegKeyNode*> SubKeys() const;

    // Copies and destruction walk the tree with a work list of their own,
    // never by recursion: a key's depth costs no stack.
    std::unique_ptr<CRegKeyNode> Clone() const;

private:
    QString m_strName;
    std::vector<CRegNamedValue> m_values;
    std::map<QString, std::unique_ptr<CRegKeyNode>> m_subKeys; // keyed by case-folded name
};

// The keys below one root.
class CRegTree {
public:
    CRegTree() = default;
    CRegTree(const CRegTree& other) : m_root(std::move(*other.m_root.Clone())) {}
    CRegTree& operator=(const CRegTree&) = delete;

    CRegKeyNode& Root() { return m_root; }
    const CRegKeyNode& Root() const { return m_root; }

    CRegKeyNode* Find(const QString& path) const;
    CRegKeyNode* FindOrCreate(const QString& path, bool* created = nullptr);
    bool Remove(const QString& path); // the key and everything below it

private:
    CRegKeyNode m_root;
};

} // namespace lingwin
