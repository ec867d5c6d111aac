/*
 * Keeps a list of addresses and a cursor index, which is -1 until the first Add. Moving the cursor
 * never changes the list; only Add shortens it.
 */
#include "browser/PageHistory.h"

namespace lingwin {

void CPageHistory::Add(const QString& url) {
    if (url.isEmpty() || url == Current())
        return;
    // Inserting after the cursor and then cutting the list just past it drops the forward part.
    // With [a, b, c] and the cursor on a, Add(d) leaves [a, d] with the cursor on d. On an empty
    // history the insert is at 0 and the cursor becomes 0.
    m_entries.insert(m_nCurrent + 1, url);
    ++m_nCurrent;
    m_entries.resize(m_nCurrent + 1);
}

bool CPageHistory::Back() {
    if (m_entries.isEmpty())
        return false;
    // A cursor at or before the first entry is pinned to 0 and reported as no move.
    if (m_nCurrent <= 0) {
        m_nCurrent = 0;
        return false;
    }
    --m_nCurrent;
    return true;
}

bool CPageHistory::Forward() {
    if (m_entries.isEmpty())
        return false;
    const qsizetype last = m_entries.size() - 1;
    // A cursor at the last entry, or still at -1, is put on the last entry and reported as no
    // move.
    if (m_nCurrent < 0 || m_nCurrent >= last) {
        m_nCurrent = last;
        return false;
    }
    ++m_nCurrent;
    return true;
}

QString CPageHistory::Current() const {
    return m_nCurrent < 0 ? QString() : m_entries.at(m_nCurrent);
}

bool CPageHistory::CanGoBack() const {
    return !m_entries.isEmpty() && m_nCurrent > 0;
}

bool CPageHistory::CanGoForward() const {
    return !m_entries.isEmpty() && m_nCurrent >= 0 && m_nCurrent < m_entries.size() - 1;
}

bool CPageHistory::ListBack(QStringList& urls) const {
    if (!CanGoBack())
        return false;
    List(urls, -1);
    return true;
}

bool CPageHistory::ListForward(QStringList& urls) const {
    if (!CanGoForward())
        return false;
    List(urls, +1);
    return true;
}

void CPageHistory::List(QStringList& urls, qsizetype step) const {
    urls.clear();
    // The walk stops at either end, after kMaxListed entries, or at the first empty address.
    for (qsizetype i = m_nCurrent + step; i >= 0 && i < m_entries.size() && urls.size() < kMaxListed;
         i += step) {
        if (m_entries.at(i).isEmpty())
            break;
        urls.append(m_entries.at(i));
    }
}

} // namespace lingwin
