/*
 * Keeps its entries in case-insensitive order with no case-insensitive duplicates, so a prefix
 * search is a single binary search. The longest length only ever grows.
 */
#include "browser/CompletionList.h"

#include <algorithm>

namespace lingwin {

namespace {

bool LessNoCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

CCompletionList::CCompletionList(const QStringList& entries) {
    for (const QString& entry : entries)
        Add(entry);
}

void CCompletionList::Add(const QString& entry) {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), entry, LessNoCase);
    if (at != m_entries.end() && at->compare(entry, Qt::CaseInsensitive) == 0)
        return;
    m_entries.insert(at, entry);
    m_nLongest = std::max(m_nLongest, entry.size());
}

qsizetype CCompletionList::LowerBound(const QString& text) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), text, LessNoCase);
    return at == m_entries.end() ? -1 : qsizetype(at - m_entries.begin());
}

qsizetype CCompletionList::FindPrefix(const QString& text, QString* rest) const {
    const qsizetype at = LowerBound(text);
    // Any entry that begins with `text` sorts at the lower bound, so only that one entry needs
    // testing; `rest` keeps the entry's own letter case.
    if (at < 0 || !m_entries.at(at).startsWith(text, Qt::CaseInsensitive))
        return -1;
    if (rest)
        *rest = m_entries.at(at).mid(text.size());
    return at;
}

} // namespace lingwin
