#include "mt/UserDictionaries.h"

#include "mt/EngineContext.h"
#include "mt/EngineData.h"
#include "mt/TranslationSettings.h"
#include "mt/UserDictionaryBuild.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace lingwin::mt {

namespace {

QString Text(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

const QString kLastBuildKey = QStringLiteral("user_mode\n");

bool ValidName(const QString& name) {
    // Names are kept one per line in a template's list.
    return !name.trimmed().isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

} // namespace

QStringList CUserDictionaryStore::List(const QString& mode) const {
    QStringList names;
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name FROM user_dictionaries WHERE mode = ? ORDER BY name"));
    q.addBindValue(mode);
    if (q.exec()) {
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

bool CUserDictionaryStore::Exists(const QString& mode, const QString& name) const {
    return List(mode).contains(name);
}

HRESULT CUserDictionaryStore::Create(const QString& mode, const QString& name) {
    if (!ValidName(name))
        return E_INVALIDARG;
    bool created = false;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO user_dictionaries(mode, name) VALUES(?, ?)"));
        q.addBindValue(mode);
        q.addBindValue(name);
        if (!q.exec())
            return false;
        created = q.numRowsAffected() > 0;
        return true;
    });
    return !ok ? E_FAIL : created ? S_OK : S_FALSE;
}

HRESULT CUserDictionaryStore::Remove(const QString& mode, const QString& name) {
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM user_entries WHERE mode = ? AND dictionary = ?"));
        q.addBindValue(mode);
        q.addBindValue(name);
        if (!q.exec())
            return false;
        q.prepare(QStringLiteral("DELETE FROM user_dictionaries WHERE mode = ? AND name = ?"));
        q.addBindValue(mode);
        q.addBindValue(name);
        if (!q.exec())
            return false;
        // A template must not keep naming a dictionary that is gone: a new one
        // of the same name would silently join it.
        QSqlQuery t(db);
        t.prepare(QStringLiteral("SELECT name, dictionaries FROM templates WHERE mode = ?"));
        t.addBindValue(mode);
        if (!t.exec())
            return false;
        std::vector<std::pair<QString, QString>> changed;
        while (t.next()) {
            QStringList dicts = t.value(1).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (dicts.removeAll(name) > 0)
                changed.emplace_back(t.value(0).toString(), dicts.join(QLatin1Char('\n')));
        }
        for (const auto& [tmpl, dicts] : changed) {
            q.prepare(QStringLiteral("UPDATE templates SET dictionaries = ? WHERE mode = ? AND name = ?"));
            q.addBindValue(Text(dicts));
            q.addBindValue(mode);
            q.addBindValue(tmpl);
            if (!q.exec())
                return false;
        }
        return true;
    });
    return ok ? S_OK : E_FAIL;
}

std::vector<CUserEntry> CUserDictionaryStore::Entries(const QString& mode, const QString& dictionary) const {
    std::vector<CUserEntry> entries;
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT source, pos, target, gender, forms FROM user_entries"
                             " WHERE mode = ? AND dictionary = ? ORDER BY source, pos"));
    q.addBindValue(mode);
    q.addBindValue(dictionary);
    if (q.exec()) {
        while (q.next()) {
            CUserEntry e;
            e.source = q.value(0).toString();
            e.pos = q.value(1).toString();
            e.target = q.value(2).toString();
            e.gender = q.value(3).toString();
            const QString forms = q.value(4).toString();
            e.forms = forms.isEmpty() ? QStringList() : forms.split(QLatin1Char('\n'));
            entries.push_back(e);
        }
    }
    return entries;
}

HRESULT CUserDictionaryStore::AddEntry(const QString& mode, const QString& dictionary,
                                       const CUserEntry& entry, QString* reason) {
    if (!ValidateUserEntry(entry, reason))
        return E_INVALIDARG;
    if (!Exists(mode, dictionary)) {
        if (reason)
            *reason = QStringLiteral("no dictionary '%1'").arg(dictionary);
        return E_INVALIDARG;
    }
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO user_entries(mode, dictionary, source, pos, target,"
                                 " gender, forms) VALUES(?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(mode);
        q.addBindValue(dictionary);
        q.addBindValue(entry.source);
        q.addBindValue(entry.pos);
        q.addBindValue(entry.target);
        q.addBindValue(Text(entry.gender));
        q.addBindValue(Text(entry.forms.join(QLatin1Char('\n'))));
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CUserDictionaryStore::RemoveEntry(const QString& mode, const QString& dictionary,
                                          const QString& source, const QString& pos) {
    bool removed = false;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "DELETE FROM user_entries WHERE mode = ? AND dictionary = ? AND source = ? AND pos = ?"));
        q.addBindValue(mode);
        q.addBindValue(dictionary);
        q.addBindValue(source);
        q.addBindValue(pos);
        if (!q.exec())
            return false;
        removed = q.numRowsAffected() > 0;
        return true;
    });
    return !ok ? E_FAIL : removed ? S_OK : S_FALSE;
}

std::vector<CUserEntry> CUserDictionaryStore::Merged(const QString& mode,
                                                     const QStringList& dictionaries) const {
    std::vector<CUserEntry> merged;
    QSet<QString> seen;
    for (const QString& d : dictionaries) {
        for (CUserEntry& e : Entries(mode, d)) {
            const QString key = e.source + QLatin1Char('\n') + e.pos;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            merged.push_back(std::move(e));
        }
    }
    return merged;
}

CUserDictionaries::CUserDictionaries(CTranslationSettings& settings)
    : m_settings(settings), m_store(settings.Context().Database()) {
}

QStringList CUserDictionaries::List() const {
    return m_store.List(m_settings.ModeName());
}

HRESULT CUserDictionaries::Create(const QString& name) {
    return m_store.Create(m_settings.ModeName(), name);
}

HRESULT CUserDictionaries::Remove(const QString& name) {
    return m_store.Remove(m_settings.ModeName(), name);
}

std::vector<CUserEntry> CUserDictionaries::Entries(const QString& dictionary) const {
    return m_store.Entries(m_settings.ModeName(), dictionary);
}

HRESULT CUserDictionaries::AddEntry(const QString& dictionary, const CUserEntry& entry) {
    return m_store.AddEntry(m_settings.ModeName(), dictionary, entry);
}

HRESULT CUserDictionaries::RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) {
    return m_store.RemoveEntry(m_settings.ModeName(), dictionary, source, pos);
}

HRESULT CUserDictionaries::Connect(const QString& templateName, const QString& dictionary, bool connect) {
    const QString mode = m_settings.ModeName();
    if (connect && !m_store.Exists(mode, dictionary))
        return E_INVALIDARG;
    CEngineData data(m_settings.Context().Database());
    const auto list = data.Templates(mode);
    for (short i = 0; i < list->Count(); ++i) {
        const auto t = list->Item(i);
        if (t->Name() != templateName)
            continue;
        QStringList dicts = t->Dictionaries();
        if (connect == dicts.contains(dictionary))
            return S_FALSE;
        if (connect)
            dicts << dictionary;
        else
            dicts.removeAll(dictionary);
        return data.SaveTemplate(mode, templateName, dicts);
    }
    return E_INVALIDARG;
}

HRESULT CUserDictionaries::Rebuild() {
    m_strError.clear();
    ResolveModePath();
    return m_strError.isEmpty() ? S_OK : E_FAIL;
}

QString CUserDictionaries::ResolveModePath() {
    m_strError.clear();
    const QString mode = m_settings.ModeName();
    const QString pairMode = m_settings.PairModePath();
    if (pairMode.isEmpty())
        return {};
    const std::vector<CUserEntry> entries = m_store.Merged(mode, m_settings.ConnectedDictionaries());
    if (entries.empty())
        return pairMode;
    const QString root = QDir(m_settings.Context().Config().dataDir).filePath(QStringLiteral("userdicts"));
    const QString key = kLastBuildKey + mode + QLatin1Char('\n') + m_settings.GetTemplate();
    const auto r = CUserDictionaryBuilder::Build(root, mode, pairMode, entries);
    if (r.ok) {
        const QString previous = ReadMeta(key);
        if (previous != r.modePath) {
            WriteMeta(key, r.modePath);
            Prune(QDir(root).filePath(mode), mode,
                  previous.isEmpty() ? QString() : QFileInfo(previous).absolutePath());
        }
        return r.modePath;
    }
    m_strError = r.error;
    const QString last = ReadMeta(key);
    return !last.isEmpty() && QFileInfo::exists(last) ? last : pairMode;
}

QString CUserDictionaries::ReadMeta(const QString& key) const {
    QSqlQuery q(m_settings.Context().Database().Connection());
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void CUserDictionaries::WriteMeta(const QString& key, const QString& value) {
    m_settings.Context().Database().WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"));
        q.addBindValue(key);
        q.addBindValue(value);
        return q.exec();
    });
}

// Every change makes a new copy of the pair (some megabytes), so copies no
// template uses any more are removed: the one this template just left at
// once, others when they are old. A pipeline still running from one has its
// dictionaries loaded already. The age spares the copy another process has
// just built and not yet recorded, and its builds still under way.
void CUserDictionaries::Prune(const QString& modeDir, const QString& mode, const QString& replaced) {
    QSet<QString> keep;
    {
        QSqlQuery q(m_settings.Context().Database().Connection());
        const QString prefix = kLastBuildKey + mode + QLatin1Char('\n');
        q.prepare(QStringLiteral("SELECT value FROM meta WHERE substr(key, 1, ?) = ?"));
        q.addBindValue(int(prefix.size()));
        q.addBindValue(prefix);
        if (!q.exec())
            return;
        while (q.next())
            keep.insert(QFileInfo(q.value(0).toString()).absolutePath());
    }
    const QDir dir(modeDir);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = fi.absoluteFilePath();
        if (keep.contains(path))
            continue;
        const bool building = fi.fileName().startsWith(QLatin1Char('.'));
        const QDateTime stale = now.addSecs(building ? -3600 : -600);
        if (path != replaced && fi.lastModified().toUTC() > stale)
            continue;
        QDir(path).removeRecursively();
    }
}

} // namespace lingwin::mt
