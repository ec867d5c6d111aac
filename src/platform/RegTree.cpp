/*
 * Keeps an in-memory tree of keys and values for one root. Lookups compare case-folded names,
 * while each name keeps the case it was first given. CRegTree walks paths one segment at a time
 * through each node's subkey map. Nodes own their children through unique_ptr, and copying and
 * destruction walk the tree with explicit work lists.
 */
#include "platform/RegTree.h"

namespace lingwin {

QStringList SplitKeyPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

namespace {
QString Fold(const QString& s) { return s.toCaseFolded(); }
} // namespace

// Linear scan. SetValue never adds a second entry with the same folded name, so the first match is
// the only one.
const CRegValue* CRegKeyNode::FindValue(const QString& name) const {
    const QString folded = Fold(name);
    for (const auto& v : m_values)
        if (v.folded == folded)
            return &v.value;
    return nullptr;
}

// An existing entry keeps its name and position: SetValue("Foo") then SetValue("FOO") leaves one
// entry named "Foo" holding the second value.
void CRegKeyNode::SetValue(const QString& name, const CRegValue& value) {
    const QString folded = Fold(name);
    for (auto& v : m_values) {
        if (v.folded == folded) {
            v.value = value;
            return;
        }
    }
    m_values.push_back({name, folded, value});
}

bool CRegKeyNode::RemoveValue(const QString& name) {
    const QString folded = Fold(name);
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it->folded == folded) {
            m_values.erase(it);
            return true;
        }
    }
    return false;
}

CRegKeyNode* CRegKeyNode::SubKey(const QString& name) const {
    auto it = m_subKeys.find(Fold(name));
    return it == m_subKeys.end() ? nullptr : it->second.get();
}

// try_emplace inserts only when the folded name is new, so an existing key keeps its node and
// original case.
CRegKeyNode* CRegKeyNode::CreateSubKey(const QString& name, bool* created) {
    auto [it, inserted] = m_subKeys.try_emplace(Fold(name));
    if (inserted)
        it->second = std::make_unique<CRegKeyNode>(name);
    if (created)
        *created = inserted;
    return it->second.get();
}

bool CRegKeyNode::RemoveSubKey(const QString& name) { return m_subKeys.erase(Fold(name)) > 0; }

// Order follows the map's case-folded keys, not the stored spellings.
std::vector<const CRegKeyNode*> CRegKeyNode::SubKeys() const {
    std::vector<const CRegKeyNode*> out;
    out.reserve(m_subKeys.size());
    for (const auto& [folded, node] : m_subKeys)
        out.push_back(node.get());
    return out;
}

CRegKeyNode::~CRegKeyNode() {
    // Subkeys are taken apart here, leaf side last, so that no node's
    // destructor finds subkeys of its own to destroy.
    std::vector<std::unique_ptr<CRegKeyNode>> doomed;
    for (auto& [folded, node] : m_subKeys)
        doomed.push_back(std::move(node));
    m_subKeys.clear();
    // Each popped node hands its children to the list before it is freed at the end of the
    // iteration, so its own destructor sees an empty map.
    while (!doomed.empty()) {
        std::unique_ptr<CRegKeyNode> node = std::move(doomed.back());
        doomed.pop_back();
        for (auto& [folded, child] : node->m_subKeys)
            doomed.push_back(std::move(child));
        node->m_subKeys.clear();
    }
}

std::unique_ptr<CRegKeyNode> CRegKeyNode::Clone() const {
    auto root = std::make_unique<CRegKeyNode>(m_strName);
    std::vector<std::pair<const CRegKeyNode*, CRegKeyNode*>> pending{{this, root.get()}};
    while (!pending.empty()) {
        // Each pair is a source node and its already allocated copy. Child copies are queued and
        // inserted under the same folded key.
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->m_values = from->m_values;
        for (const auto& [folded, node] : from->m_subKeys) {
            auto copy = std::make_unique<CRegKeyNode>(node->m_strName);
            pending.emplace_back(node.get(), copy.get());
            to->m_subKeys.emplace(folded, std::move(copy));
        }
    }
    return root;
}

// An empty path, or one made only of separators, yields the root.
CRegKeyNode* CRegTree::Find(const QString& path) const {
    auto* node = const_cast<CRegKeyNode*>(&m_root);
    for (const QString& segment : SplitKeyPath(path)) {
        node = node->SubKey(segment);
        if (!node)
            return nullptr;
    }
    return node;
}

// created is true if any segment was new: with A present, "A\B" creates B and reports true.
CRegKeyNode* CRegTree::FindOrCreate(const QString& path, bool* created) {
    CRegKeyNode* node = &m_root;
    bool any = false;
    for (const QString& segment : SplitKeyPath(path)) {
        bool made = false;
        node = node->CreateSubKey(segment, &made);
        any = any || made;
    }
    if (created)
        *created = any;
    return node;
}

// An empty path returns false, so the root itself cannot be removed. For "A\B" the parent "A" is
// looked up and B is erased with its subtree.
bool CRegTree::Remove(const QString& path) {
    QStringList segments = SplitKeyPath(path);
    if (segments.isEmpty())
        return false;
    const QString last = segments.takeLast();
    CRegKeyNode* parent = Find(segments.join(QLatin1Char('\\')));
    return parent && parent->RemoveSubKey(last);
}

} // namespace lingwin
