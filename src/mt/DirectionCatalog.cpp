/*
 * Builds the list of installed directions from mode files and gives each a stable numeric id kept
 * in the engine database. Refresh scans the folders and keeps one entry per mode. It has AssignIds
 * look up or create ids and default templates in one write transaction, and only then replaces the
 * list, sorted by display name. Lookups search that list linearly, so indices hold until the next
 * successful Refresh.
 */
#include "mt/DirectionCatalog.h"

#include "mt/LanguageNames.h"
#include "mt/ModeFile.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>

namespace lingwin::mt {

CDirectionCatalog::CDirectionCatalog(CEngineDatabase& db, QStringList modesDirs)
    : m_db(db), m_modesDirs(std::move(modesDirs)) {
}

bool CDirectionCatalog::Refresh() {
    // Keyed by mode, so a file in a later folder replaces an earlier one of the same name, and
    // entries come out in mode order.
    std::map<QString, CDirectionInfo> byMode;
    for (const QString& dir : m_modesDirs) {
        const QFileInfoList files =
            QDir(dir).entryInfoList({QStringLiteral("*.mode")}, QDir::Files | QDir::Readable);
        for (const QFileInfo& fi : files) {
            const QString mode = fi.completeBaseName();
            QString src, dst;
            // Skips files whose names do not split into source and target, or whose contents are
            // not a valid mode.
            if (!SplitModeName(mode, &src, &dst) || !ReadModeFile(fi.absoluteFilePath()).IsValid())
                continue;
            CDirectionInfo info;
            info.mode = mode;
            info.name = DirectionDisplayName(mode);
            info.modePath = fi.absoluteFilePath();
            byMode[mode] = info;
        }
    }
    std::vector<CDirectionInfo> found;
    for (auto& [mode, info] : byMode)
        found.push_back(info);
    // On failure the previous list stays in place.
    if (!AssignIds(found))
        return false;
    // Lists show directions in the alphabetical order of their Russian names.
    std::stable_sort(found.begin(), found.end(), [](const CDirectionInfo& a, const CDirectionInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    m_directions = std::move(found);
    return true;
}

bool CDirectionCatalog::AssignIds(std::vector<CDirectionInfo>& found) {
    return m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (CDirectionInfo& info : found) {
            q.prepare(QStringLiteral("SELECT id FROM directions WHERE mode = ?"));
            q.addBindValue(info.mode);
            if (!q.exec())
                return false;
            // A mode seen before keeps its stored id.
            if (q.next()) {
                info.id = q.value(0).toInt();
                continue;
            }
            // Serial numbers only grow, so the low half of an id is never reused.
            if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id & 65535), 0) FROM directions")) || !q.next())
                return false;
            // For example, with ids 0x10003 and 0x20005 stored, the largest low half is 5. The
            // next serial is then 6, giving 0x20006 for a Cyrillic target.
            const int serial = q.value(0).toInt() + 1;
            // Past 65535 no id can be made, and the whole refresh fails.
            if (serial > 0xFFFF)
                return false;
            QString dst;
            SplitModeName(info.mode, nullptr, &dst);
            const std::int32_t group = IsCyrillicLanguage(dst) ? kCyrillicCharsetGroup : kLatinCharsetGroup;
            info.id = (group << 16) | serial;
            q.prepare(QStringLiteral("INSERT INTO directions(mode, id) VALUES(?, ?)"));
            q.addBindValue(info.mode);
            q.addBindValue(info.id);
            if (!q.exec())
                return false;
        }
        // Every direction has at least one template.
        for (const CDirectionInfo& info : found) {
            // Adds the default template at position 0 only for a mode that has no template yet;
            // existing templates are left alone.
            q.prepare(QStringLiteral(
                "INSERT OR IGNORE INTO templates(mode, name, position, dictionaries)"
                " SELECT ?, ?, 0, '' WHERE NOT EXISTS (SELECT 1 FROM templates WHERE mode = ?)"));
            q.addBindValue(info.mode);
            q.addBindValue(QStringLiteral("Общая лексика"));
            q.addBindValue(info.mode);
            if (!q.exec())
                return false;
        }
        return true;
    });
}

int CDirectionCatalog::IndexOfId(std::int32_t id) const {
    for (size_t i = 0; i < m_directions.size(); ++i) {
        if (m_directions[i].id == id)
            return int(i);
    }
    return -1;
}

int CDirectionCatalog::Find(const QString& wanted) const {
    for (size_t i = 0; i < m_directions.size(); ++i) {
        if (m_directions[i].mode.compare(wanted, Qt::CaseInsensitive) == 0 ||
            m_directions[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // Text that matches no mode or name is tried as an id. "0x10006" is read as hex and "65542" as
    // decimal; anything else gives -1.
    bool ok = false;
    const qint64 id = wanted.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? wanted.mid(2).toLongLong(&ok, 16)
                                                                                   : wanted.toLongLong(&ok, 10);
    return ok ? IndexOfId(std::int32_t(id)) : -1;
}

int CDirectionCatalog::IndexOfMode(const QString& mode) const {
    for (size_t i = 0; i < m_directions.size(); ++i) {
        // An exact, case-sensitive match, unlike Find.
        if (m_directions[i].mode == mode)
            return int(i);
    }
    return -1;
}

} // namespace lingwin::mt
