#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// The pages visited in the source pane, newest first, at most the history
// size of the options. What falls off the end is handed back, so the
// browser engine can forget those links as visited too.
class CVisitedPages {
public:
    explicit CVisitedPages(int limit = 50) : m_nLimit(limit < 1 ? 1 : limit) {}

    // Puts `url` at the top (an earlier visit moves up); gives the pages dropped.
    QStringList Add(const QString& url);
    // A new limit (at least 1); gives the pages dropped.
    QStringList SetLimit(int limit);
    void Clear() { m_items.clear(); }

    const QStringList& Items() const { return m_items; }
    int Limit() const { return m_nLimit; }

private:
    QStringList Trim();

    int m_nLimit;
    QStringList m_items;
};

} // namespace lingwin
