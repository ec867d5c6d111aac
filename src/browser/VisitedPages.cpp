/*
 * Keeps a newest-first list capped at its limit. Add and SetLimit both end in Trim, which returns
 * the pages cut from the end, oldest last.
 */
#include "browser/VisitedPages.h"

namespace lingwin {

QStringList CVisitedPages::Add(const QString& url) {
    if (url.isEmpty())
        return {};
    m_items.removeAll(url);
    m_items.prepend(url);
    return Trim();
}

QStringList CVisitedPages::SetLimit(int limit) {
    m_nLimit = limit < 1 ? 1 : limit;
    return Trim();
}

QStringList CVisitedPages::Trim() {
    QStringList dropped;
    while (m_items.size() > m_nLimit)
        dropped.append(m_items.takeLast());
    return dropped;
}

} // namespace lingwin
