#include "mt/BlockOrder.h"

#include <algorithm>
#include <unordered_map>

namespace lingwin::mt {

void CBlockOrder::SetBlocks(std::vector<int> nodes, std::vector<int> parents) {
    std::lock_guard lock(m_mutex);
    m_nodes = std::move(nodes);
    m_parents = std::move(parents);
    m_parents.resize(m_nodes.size(), -1);
    m_taken.assign(m_nodes.size(), false);
    m_nTaken = 0;
    Arrange();
}

void CBlockOrder::SetView(const QList<QList<int>>& chains) {
    std::lock_guard lock(m_mutex);
    m_view = chains;
    Arrange();
}

void CBlockOrder::Arrange() {
    m_front.clear();
    m_first = m_last = -1;
    m_below = 0;
    m_above = -1;
    if (m_nodes.empty())
        return;
    std::unordered_map<int, int> blockOf;
    for (size_t b = 0; b < m_nodes.size(); ++b)
        blockOf.emplace(m_nodes[b], int(b));
    // The innermost block at each point spans the view; the blocks around
    // them hold text between them, so they count as in view too.
    std::vector<bool> inView(m_nodes.size(), false);
    for (const QList<int>& chain : m_view) {
        for (int node : chain) {
            const auto it = blockOf.find(node);
            if (it == blockOf.end())
                continue;
            const int b = it->second;
            m_first = m_first < 0 ? b : std::min(m_first, b);
            m_last = std::max(m_last, b);
            break;
        }
    }
    if (m_first < 0)
        return; // nothing known in view: from the top down
    for (int b = m_first; b <= m_last; ++b) {
        for (int a = b; a >= 0 && !inView[size_t(a)]; a = m_parents[size_t(a)])
            inView[size_t(a)] = true;
    }
    for (size_t b = 0; b < inView.size(); ++b)
        if (inView[b])
            m_front.push_back(int(b));
    m_below = m_last + 1;
    m_above = m_first - 1;
}

std::optional<int> CBlockOrder::Next() {
    std::lock_guard lock(m_mutex);
    auto take = [&](int b) -> std::optional<int> {
        m_taken[size_t(b)] = true;
        ++m_nTaken;
        return b;
    };
    for (int b : m_front)
        if (!m_taken[size_t(b)])
            return take(b);
    // Below and above the view, blocks are taken in turn: each side's
    // search goes on from where the last one ended, so a page's blocks
    // cost one pass, not one each.
    const int n = int(m_nodes.size());
    for (; m_below < n; ++m_below)
        if (!m_taken[size_t(m_below)])
            return take(m_below);
    for (; m_above >= 0; --m_above)
        if (!m_taken[size_t(m_above)])
            return take(m_above);
    return std::nullopt;
}

void CBlockOrder::PutBack(int block) {
    std::lock_guard lock(m_mutex);
    if (block >= 0 && block < int(m_taken.size()) && m_taken[size_t(block)]) {
        m_taken[size_t(block)] = false;
        --m_nTaken;
        if (block > m_last)
            m_below = std::min(m_below, block);
        else if (block < m_first)
            m_above = std::max(m_above, block);
    }
}

int CBlockOrder::Count() const {
    std::lock_guard lock(m_mutex);
    return int(m_nodes.size());
}

int CBlockOrder::Taken() const {
    std::lock_guard lock(m_mutex);
    return m_nTaken;
}

} // namespace lingwin::mt
