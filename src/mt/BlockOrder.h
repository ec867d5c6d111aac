#pragma once

#include <QList>

#include <mutex>
#include <optional>
#include <vector>

namespace lingwin::mt {

// The order a shown document's blocks are translated in: the blocks in view
// first, top to bottom, then those below the view, then those above it,
// nearest first. The window says what is in view whenever it changes (from
// its own thread); the engine takes the next block from its thread.
class CBlockOrder {
public:
    // The blocks in document order: each one's node, and the index of the
    // block around it (-1 at the top).
    void SetBlocks(std::vector<int> nodes, std::vector<int> parents);
    // What the view shows: at each point looked at, the nodes from the one
    // at the point out to the top (nodes that are no block are skipped).
    void SetView(const QList<QList<int>>& chains);
    // The next block not taken yet, now taken.
    std::optional<int> Next();
    // A block taken but not translated after all: it goes again.
    void PutBack(int block);
    int Count() const;
    int Taken() const;

private:
    void Arrange(); // with the mutex held

    mutable std::mutex m_mutex;
    std::vector<int> m_nodes;
    std::vector<int> m_parents;
    std::vector<bool> m_taken;
    QList<QList<int>> m_view;
    std::vector<int> m_front; // in view, in document order
    int m_first = -1;         // the view's span in document order
    int m_last = -1;
    int m_below = 0;  // no block below the view before it is left to take
    int m_above = -1; // nor above it, after it
    int m_nTaken = 0;
};

} // namespace lingwin::mt
