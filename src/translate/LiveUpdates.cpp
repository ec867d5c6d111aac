/*
 * Tracks which elements of a document changed since its copy was written. Each element is kept as
 * a chain of numbers cut at the body; an element is dropped from the result when an element above
 * it also changed. Watcher reports are merged in with Add, and Topmost gives the elements to read
 * again. PassUp hands a lost element's change to its parent. CLiveScheduler decides when a batch
 * is due: it waits for changes to settle and keeps a gap after the previous batch that grows with
 * how long the engine took.
 */
#include "translate/LiveUpdates.h"

#include <QStringList>

#include <algorithm>

namespace lingwin {

QStringList CopiedAttributes() {
    return {QStringLiteral("class"),        QStringLiteral("style"),
                                   QStringLiteral("hidden"),       QStringLiteral("open"),
                                   QStringLiteral("disabled"),     QStringLiteral("aria-hidden"),
                                   QStringLiteral("aria-expanded"), QStringLiteral("aria-selected"),
                                   QStringLiteral("aria-checked")};
}

bool IsCopiedAttribute(const QString& name) {
    // The list is built once on first use; the comparison is case-sensitive.
    static const QStringList names = CopiedAttributes();
    return names.contains(name);
}

void CLiveChangeSet::Add(const CLiveChanges& changes) {
    // A report without a body leaves the known body number in place.
    if (changes.body >= 0)
        m_nBody = changes.body;
    if (changes.overflow)
        m_bAll = true;
    for (const QList<int>& chain : changes.chains)
        Add(chain);
}

void CLiveChangeSet::Add(const QList<int>& chain) {
    if (m_bAll || chain.isEmpty() || m_nBody < 0)
        return;
    // Outside the body (the head, the root's own attributes): nothing the
    // copy shows.
    const qsizetype body = chain.indexOf(m_nBody);
    if (body < 0)
        return;
    // A duplicate keeps the chain stored first.
    if (m_chains.contains(chain.first()))
        return;
    // The cap is checked before inserting. At `m_nMax` stored elements, the next new one switches
    // to whole-body mode, and the stored chains are dropped as no longer needed.
    if (m_chains.size() >= m_nMax) {
        m_bAll = true;
        m_chains.clear();
        return;
    }
    // Example: chain [42, 17, 5, 1] with body 5 has the body at index 2, so [42, 17, 5] is stored.
    m_chains.insert(chain.first(), chain.first(body + 1));
}

QList<int> CLiveChangeSet::Topmost() const {
    if (m_bAll)
        return m_nBody >= 0 ? QList<int>{m_nBody} : QList<int>{};
    QList<int> out;
    for (auto it = m_chains.cbegin(); it != m_chains.cend(); ++it) {
        const QList<int>& chain = it.value();
        // Example: keys 42 → [42,17,5] and 17 → [17,5]. The chain of 42 holds 17, so only 17 is
        // returned.
        const bool inner = std::any_of(chain.cbegin() + 1, chain.cend(), [&](int up) { return m_chains.contains(up); });
        if (!inner)
            out.append(it.key());
    }
    return out;
}

bool CLiveChangeSet::PassUp(int node) {
    const auto it = m_chains.find(node);
    if (it == m_chains.end())
        return false;
    QList<int> up = it.value().mid(1);
    m_chains.erase(it);
    if (up.isEmpty())
        return false;
    // Add may ignore `up` when its element is already held; the change still counts as passed on.
    Add(up);
    return true;
}

void CLiveChangeSet::Clear() {
    m_chains.clear();
    m_bAll = false;
}

void CLiveScheduler::Changed(std::int64_t now) {
    if (m_nFirstChange < 0)
        m_nFirstChange = now;
}

std::int64_t CLiveScheduler::DueIn(std::int64_t now) const {
    if (m_bBusy || m_nFirstChange < 0)
        return -1;
    // Example: first change at 1000 ms gives 1080. If the last start was 900 ms with a 300 ms
    // interval, the later time 1200 wins, so at 1050 ms DueIn returns 150.
    std::int64_t due = m_nFirstChange + coalesceMs;
    if (m_nLastStart >= 0)
        due = std::max(due, m_nLastStart + std::max<std::int64_t>(m_nInterval, minIntervalMs));
    return std::max<std::int64_t>(0, due - now);
}

void CLiveScheduler::Started(std::int64_t now) {
    m_bBusy = true;
    m_nLastStart = now;
    // What changes from now on is the next batch's.
    m_nFirstChange = -1;
}

void CLiveScheduler::Finished(std::int64_t busyMs) {
    m_bBusy = false;
    // The engine is given at least as long again to itself as the batch took.
    m_nInterval = std::clamp<std::int64_t>(2 * busyMs, minIntervalMs, maxIntervalMs);
}

void CLiveScheduler::Reset() {
    m_nFirstChange = -1;
    m_bBusy = false;
}

} // namespace lingwin
