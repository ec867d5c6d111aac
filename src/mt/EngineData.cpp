/*
 * Keeps each direction's templates and reserved words in the engine database, and gathers the
 * unknown words of translations. Reads use the calling thread's connection and return empty
 * results when a query fails. Every change runs inside WriteTransaction, so a lambda that returns
 * false rolls the whole change back. A template's dictionaries are stored as one newline-joined
 * text column and split again on reading. Renaming or deleting a template also moves or drops its
 * last-build meta row in the same transaction.
 */
#include "mt/EngineData.h"

#include "mt/TargetFile.h"

#include <QSqlQuery>
#include <QVariant>

namespace lingwin::mt {

namespace {

// A null QString binds as SQL NULL; the columns want text.
QString Text(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

std::shared_ptr<ITemplate> CTemplateList::Item(short index) const {
    // A negative or too large index gives null; with three items, both -1 and 3 return nullptr.
    return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)] : nullptr;
}

std::shared_ptr<CTemplateList> CEngineData::Templates(const QString& mode) const {
    std::vector<std::shared_ptr<ITemplate>> items;
    // If the connection cannot open, exec fails and an empty list comes back instead of an error.
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT name, dictionaries FROM templates WHERE mode = ? ORDER BY position, name"));
    q.addBindValue(mode);
    if (q.exec()) {
        while (q.next()) {
            // An empty column must become an empty list, because splitting an empty string would
            // give one empty dictionary name.
            const QString dicts = q.value(1).toString();
            items.push_back(std::make_shared<CTemplate>(
                q.value(0).toString(), dicts.isEmpty() ? QStringList() : dicts.split(QLatin1Char('\n'))));
        }
    }
    return std::make_shared<CTemplateList>(std::move(items));
}

HRESULT CEngineData::SaveTemplate(const QString& mode, const QString& name, const QStringList& dictionaries) {
    // Only a blank name is refused here; the stricter ValidTemplateName check applies to
    // CreateTemplate and RenameTemplate.
    if (name.trimmed().isEmpty())
        return E_INVALIDARG;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE templates SET dictionaries = ? WHERE mode = ? AND name = ?"));
        q.addBindValue(Text(dictionaries.join(QLatin1Char('\n'))));
        q.addBindValue(mode);
        q.addBindValue(name);
        if (!q.exec())
            return false;
        // A matched row means the template existed; otherwise it is new and is inserted below.
        if (q.numRowsAffected() > 0)
            return true;
        // The aggregate always yields one row, so the insert happens even for a mode without
        // templates. COALESCE turns its missing maximum into -1, giving position 0. Positions 0, 1
        // and 2 give 3.
        q.prepare(
            QStringLiteral("INSERT INTO templates(mode, name, position, dictionaries)"
                           " SELECT ?, ?, COALESCE(MAX(position), -1) + 1, ? FROM templates WHERE mode = ?"));
        q.addBindValue(mode);
        q.addBindValue(name);
        q.addBindValue(Text(dictionaries.join(QLatin1Char('\n'))));
        q.addBindValue(mode);
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

bool CEngineData::ValidTemplateName(const QString& name) {
    // Names are menu items and keys of the last builds, one per line.
    return !name.trimmed().isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

bool CEngineData::HasTemplate(const QString& mode, const QString& name) const {
    QSqlQuery q(m_db.Connection());
    q.prepare(QStringLiteral("SELECT 1 FROM templates WHERE mode = ? AND name = ?"));
    q.addBindValue(mode);
    q.addBindValue(name);
    return q.exec() && q.next();
}

HRESULT CEngineData::CreateTemplate(const QString& mode, const QString& name,
                                    const QStringList& dictionaries) {
    if (!ValidTemplateName(name))
        return E_INVALIDARG;
    bool created = false;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The (mode, name) primary key makes an existing template a silent no-op with zero
        // affected rows, which is reported as S_FALSE.
        q.prepare(
            QStringLiteral("INSERT OR IGNORE INTO templates(mode, name, position, dictionaries)"
                           " SELECT ?, ?, COALESCE(MAX(position), -1) + 1, ? FROM templates WHERE mode = ?"));
        q.addBindValue(mode);
        q.addBindValue(name);
        q.addBindValue(Text(dictionaries.join(QLatin1Char('\n'))));
        q.addBindValue(mode);
        if (!q.exec())
            return false;
        created = q.numRowsAffected() > 0;
        return true;
    });
    return !ok ? E_FAIL : created ? S_OK : S_FALSE;
}

HRESULT CEngineData::RenameTemplate(const QString& mode, const QString& from, const QString& to) {
    // These checks run before the transaction opens.
    if (!ValidTemplateName(to) || !HasTemplate(mode, from))
        return E_INVALIDARG;
    // Renaming to the same name or to a taken name changes nothing.
    if (from == to || HasTemplate(mode, to))
        return S_FALSE;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE templates SET name = ? WHERE mode = ? AND name = ?"));
        q.addBindValue(to);
        q.addBindValue(mode);
        q.addBindValue(from);
        // Exactly one row must move, or the rename is rolled back.
        if (!q.exec() || q.numRowsAffected() != 1)
            return false;
        // The last good build follows the template, so a failed build after
        // the rename still has it to fall back on.
        q.prepare(QStringLiteral("UPDATE OR REPLACE meta SET key = ? WHERE key = ?"));
        q.addBindValue(LastBuildKey(mode, to));
        q.addBindValue(LastBuildKey(mode, from));
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CEngineData::DeleteTemplate(const QString& mode, const QString& name) {
    if (!HasTemplate(mode, name))
        return E_INVALIDARG;
    bool last = false;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM templates WHERE mode = ?"));
        q.addBindValue(mode);
        if (!q.exec() || !q.next())
            return false;
        // A direction keeps at least one template; returning false here rolls back and yields
        // E_FAIL.
        if (q.value(0).toInt() <= 1) {
            last = true;
            return false;
        }
        q.prepare(QStringLiteral("DELETE FROM templates WHERE mode = ? AND name = ?"));
        q.addBindValue(mode);
        q.addBindValue(name);
        if (!q.exec())
            return false;
        // Its private copy of the pair goes with the next prune.
        q.prepare(QStringLiteral("DELETE FROM meta WHERE key = ?"));
        q.addBindValue(LastBuildKey(mode, name));
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

QStringList CEngineData::ReservedWords(const QString& mode) const {
    QStringList words;
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    // Sorting by the case-folded form orders the words without regard to letter case.
    q.prepare(QStringLiteral("SELECT word FROM reserved_words WHERE mode = ? ORDER BY folded"));
    q.addBindValue(mode);
    if (q.exec()) {
        while (q.next())
            words << q.value(0).toString();
    }
    return words;
}

HRESULT CEngineData::AddReservedWord(const QString& mode, const QString& word) {
    const QString w = word.trimmed();
    if (w.isEmpty())
        return E_INVALIDARG;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT OR REPLACE INTO reserved_words(mode, word, folded) VALUES(?, ?, ?)"));
        q.addBindValue(mode);
        q.addBindValue(w);
        q.addBindValue(w.toCaseFolded());
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CEngineData::RemoveReservedWord(const QString& mode, const QString& word) {
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Matching on the folded form removes the word in any letter case; a missing word still
        // gives S_OK.
        q.prepare(QStringLiteral("DELETE FROM reserved_words WHERE mode = ? AND folded = ?"));
        q.addBindValue(mode);
        q.addBindValue(word.trimmed().toCaseFolded());
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CUnknownWords::SaveToFile(const QString& path, short format) const {
    if (format != 0)
        return E_INVALIDARG;
    QByteArray bytes;
    for (const QString& w : m_words)
        bytes += w.toUtf8() + '\n';
    QString error;
    // Any write failure is reported as E_ACCESSDENIED, and the error text is not passed on.
    return WriteTargetFile(path, bytes, &error) ? S_OK : E_ACCESSDENIED;
}

void CUnknownWords::Add(const QStringList& words) {
    for (const QString& w : words) {
        // Empty words are skipped. The comparison is case-sensitive, so "Word" and "word" are both
        // kept.
        if (!w.isEmpty() && !m_seen.contains(w)) {
            m_seen.insert(w);
            m_words << w;
        }
    }
}

} // namespace lingwin::mt
