/*
 * Keeps the direction and template last used for each page in the shared engine database's
 * page_params table, and the number of days to keep them in its meta table. Memory clearing is
 * passed on to an optional segment memory. Writes go through WriteTransaction with a callback that
 * reports success, and reads use the plain connection. Expiry depends on the injected clock:
 * Lookup first deletes rows older than the kept days, then selects only rows newer than the same
 * cut-off, so an entry is found only while it is younger than GetKeepDays days.
 */
#include "mt/PageParamStore.h"

#include <QSqlQuery>
#include <QVariant>

namespace lingwin::mt {

CPageParamStore::CPageParamStore(std::shared_ptr<CEngineDatabase> db, Clock clock,
                                 std::shared_ptr<CSegmentMemory> memory)
    : m_db(std::move(db)), m_clock(std::move(clock)), m_memory(std::move(memory)) {
}

HRESULT CPageParamStore::ClearMemory() {
    if (!m_memory)
        return E_NOTIMPL;
    return m_memory->Clear() ? S_OK : E_FAIL;
}

HRESULT CPageParamStore::Store(const QString& pageAddress, std::int32_t direction,
                               const QString& templateName) {
    if (pageAddress.isEmpty())
        return E_INVALIDARG;
    // Seconds since the epoch, the unit that Lookup's cut-off also uses.
    const qint64 now = m_clock().toSecsSinceEpoch();
    const bool ok = m_db->WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT OR REPLACE INTO page_params(key, url, direction, template, stored_at)"
                           " VALUES(?, ?, ?, ?, ?)"));
        // The case-folded address is the key, so "Example.org/A" and "example.org/a" share one row
        // and INSERT OR REPLACE overwrites it; the url column keeps the spelling stored last.
        q.addBindValue(pageAddress.toCaseFolded());
        q.addBindValue(pageAddress);
        q.addBindValue(direction);
        // A null QString would bind as SQL NULL, so it is stored as empty text instead.
        q.addBindValue(templateName.isNull() ? QStringLiteral("") : templateName);
        q.addBindValue(now);
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

std::optional<CPageParams> CPageParamStore::Lookup(const QString& pageAddress) {
    // Cut-off worked through: with the default 7 days and now = 1,000,000 s, oldest = 1,000,000 −
    // 604,800 = 395,200, and rows stamped earlier are deleted and not selected.
    const qint64 oldest = m_clock().toSecsSinceEpoch() - qint64(GetKeepDays()) * 86400;
    m_db->WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM page_params WHERE stored_at < ?"));
        q.addBindValue(oldest);
        return q.exec();
    });
    QSqlDatabase db = m_db->Connection();
    QSqlQuery q(db);
    // The stored_at filter repeats the cut-off, so an expired row is not returned even when the
    // delete above did not commit.
    q.prepare(QStringLiteral("SELECT direction, template FROM page_params WHERE key = ? AND stored_at >= ?"));
    q.addBindValue(pageAddress.toCaseFolded());
    q.addBindValue(oldest);
    if (!q.exec() || !q.next())
        return std::nullopt;
    CPageParams p;
    p.direction = q.value(0).toInt();
    p.templateName = q.value(1).toString();
    return p;
}

HRESULT CPageParamStore::ClearAll() {
    return m_db->WriteTransaction(
               [](QSqlDatabase& db) { return QSqlQuery(db).exec(QStringLiteral("DELETE FROM page_params")); })
               ? S_OK
               : E_FAIL;
}

int CPageParamStore::GetKeepDays() const {
    QSqlDatabase db = m_db->Connection();
    QSqlQuery q(db);
    // A missing row, a value that is not a number, or one outside 1..999 all give
    // kDefaultKeepDays.
    if (q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'keep_days'")) && q.next()) {
        bool ok = false;
        const int days = q.value(0).toInt(&ok);
        if (ok && days >= 1 && days <= 999)
            return days;
    }
    return kDefaultKeepDays;
}

HRESULT CPageParamStore::SetKeepDays(int days) {
    // This is the same range that GetKeepDays accepts, so any value stored here is read back
    // unchanged.
    if (days < 1 || days > 999)
        return E_INVALIDARG;
    return m_db->WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('keep_days', ?)"));
        q.addBindValue(QString::number(days));
        return q.exec();
    })
               ? S_OK
               : E_FAIL;
}

} // namespace lingwin::mt
