/*
 * Keeps user dictionaries and their entries per direction (mode) in the engine's SQL database, and
 * turns the dictionaries connected to a template into a mode file to translate with.
 * CUserDictionaryStore runs the SQL on the user_dictionaries, user_entries and templates tables,
 * doing its writes through WriteTransaction. CUserDictionaries works through an
 * IUserDictionaryHost that supplies the mode, template and pair file. It checks and inflects
 * entries before storing them, publishes the templates touched by a removal, rename or connection,
 * and records reasons for the user. ResolveModePath builds a copy of the pair from the merged
 * entries, records the copy's path in meta for each mode and template, and prunes copies that are
 * no longer recorded.
 */
#include "mt/UserDictionaries.h"

#include "mt/EngineContext.h"
#include "mt/EngineData.h"
#include "mt/PairAlphabet.h"
#include "mt/UserDictionaryBuild.h"
#include "mt/UserEntryInflection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <functional>

namespace lingwin::mt {

namespace {

QString Text(const QString& s) {
    // A null string becomes an empty one, so no value bound through this is a null QString.
    return s.isNull() ? QStringLiteral("") : s;
}

bool ValidName(const QString& name) {
    // Names are kept one per line in a template's list.
    return !name.trimmed().isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

// Rewrites the dictionary lists of the direction's templates: `change` edits
// one list and says whether it changed it. The templates changed go to `touched`.
bool RewriteTemplates(QSqlDatabase& db, const QString& mode, const std::function<bool(QStringList&)>& change,
                      QStringList& touched) {
    QSqlQuery t(db);
    t.prepare(QStringLiteral("SELECT name, dictionaries FROM templates WHERE mode = ? ORDER BY position, name"));
    t.addBindValue(mode);
    if (!t.exec())
        return false;
    // Every row is read before any update runs, so the updates do not start while the select is
    // still stepping through its rows.
    std::vector<std::pair<QString, QString>> changed;
    while (t.next()) {
        // SkipEmptyParts turns a stored "A\n\nB" into [A, B], and an empty value into an empty
        // list rather than [""].
        QStringList dicts = t.value(1).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (change(dicts))
            changed.emplace_back(t.value(0).toString(), dicts.join(QLatin1Char('\n')));
    }
    QSqlQuery q(db);
    for (const auto& [tmpl, dicts] : changed) {
        q.prepare(QStringLiteral("UPDATE templates SET dictionaries = ? WHERE mode = ? AND name = ?"));
        q.addBindValue(Text(dicts));
        q.addBindValue(mode);
        q.addBindValue(tmpl);
        // Stops at the first failed update and returns false; `touched` then holds only the
        // templates updated so far.
        if (!q.exec())
            return false;
        touched << tmpl;
    }
    return true;
}

CPairParadigms ReadParadigms(IUserDictionaryHost& host, bool source, bool target) {
    CPairParadigms p;
    // Loads only the sides asked for. Asking for neither gives an empty result with no error.
    if (!source && !target)
        return p;
    QString analyser, generator;
    if (!PairDictionaryFiles(host.PairModePath(), &analyser, &generator)) {
        p.error = QStringLiteral("у пары нет анализатора и генератора");
        return p;
    }
    CParadigmCache& cache = host.Context().Paradigms();
    QString why;
    // The analyser serves the source side and the generator the target side. If both fail, the
    // target's reason overwrites the source's.
    if (source && !(p.source = cache.Get(analyser, false, &why)))
        p.error = why;
    if (target && !(p.target = cache.Get(generator, true, &why)))
        p.error = why;
    return p;
}

} // namespace

QStringList CUserDictionaryStore::List(const QString& mode) const {
    QStringList names;
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name FROM user_dictionaries WHERE mode = ? ORDER BY name"));
    q.addBindValue(mode);
    // A failed query gives an empty list, which looks the same as a mode without dictionaries.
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
        // The result is S_OK when a row was added and S_FALSE when the insert was ignored, which
        // is how an existing name is reported.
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

HRESULT CUserDictionaryStore::Remove(const QString& mode, const QString& name, QStringList* templates) {
    QStringList touched;
    // Entries are deleted first, then the dictionary row, then the template lists, all in one
    // write transaction. Removing a name that does not exist still succeeds and touches nothing.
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
        return RewriteTemplates(db, mode, [&name](QStringList& dicts) { return dicts.removeAll(name) > 0; },
                                touched);
    });
    if (ok && templates)
        *templates = touched;
    return ok ? S_OK : E_FAIL;
}

HRESULT CUserDictionaryStore::Rename(const QString& mode, const QString& from, const QString& to,
                                     QStringList* templates) {
    // The checks run before the transaction: an invalid new name or an unknown old one gives
    // E_INVALIDARG; an unchanged or taken new name gives S_FALSE.
    if (!ValidName(to) || !Exists(mode, from))
        return E_INVALIDARG;
    if (from == to || Exists(mode, to))
        return S_FALSE;
    QStringList touched;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The row keeps its id, so the dictionary keeps its number.
        q.prepare(QStringLiteral("UPDATE user_dictionaries SET name = ? WHERE mode = ? AND name = ?"));
        q.addBindValue(to);
        q.addBindValue(mode);
        q.addBindValue(from);
        // Exactly one row must change; anything else makes the transaction fail.
        if (!q.exec() || q.numRowsAffected() != 1)
            return false;
        q.prepare(QStringLiteral("UPDATE user_entries SET dictionary = ? WHERE mode = ? AND dictionary = ?"));
        q.addBindValue(to);
        q.addBindValue(mode);
        q.addBindValue(from);
        if (!q.exec())
            return false;
        return RewriteTemplates(
            db, mode,
            [&](QStringList& dicts) {
                // [A, B, C] with B renamed to X becomes [A, X, C].
                const qsizetype at = dicts.indexOf(from);
                if (at >= 0)
                    dicts[at] = to; // keeps its place, and so its precedence
                return at >= 0;
            },
            touched);
    });
    if (ok && templates)
        *templates = touched;
    return ok ? S_OK : E_FAIL;
}

long CUserDictionaryStore::Number(const QString& mode, const QString& name) const {
    QSqlQuery q(m_db.Connection());
    q.prepare(QStringLiteral("SELECT rowid FROM user_dictionaries WHERE mode = ? AND name = ?"));
    q.addBindValue(mode);
    q.addBindValue(name);
    // Returns 0 when the name is missing or the query fails. FindNumber refuses any number up to
    // 0, so 0 never names a dictionary.
    return q.exec() && q.next() ? long(q.value(0).toLongLong()) : 0;
}

bool CUserDictionaryStore::FindNumber(long number, QString* mode, QString* name) const {
    if (number <= 0)
        return false;
    QSqlQuery q(m_db.Connection());
    q.prepare(QStringLiteral("SELECT mode, name FROM user_dictionaries WHERE rowid = ?"));
    q.addBindValue(qlonglong(number));
    if (!q.exec() || !q.next())
        return false;
    if (mode)
        *mode = q.value(0).toString();
    if (name)
        *name = q.value(1).toString();
    return true;
}

std::vector<CUserEntry> CUserDictionaryStore::Entries(const QString& mode, const QString& dictionary) const {
    std::vector<CUserEntry> entries;
    QSqlDatabase db = m_db.Connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT source, pos, target, gender, forms, like_source, like_target"
                             " FROM user_entries WHERE mode = ? AND dictionary = ? ORDER BY source, pos"));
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
            // An empty stored value gives no forms rather than one empty form; forms are split on
            // the newline that AddEntries joins them with.
            e.forms = forms.isEmpty() ? QStringList() : forms.split(QLatin1Char('\n'));
            e.likeSource = q.value(5).toString();
            e.likeTarget = q.value(6).toString();
            entries.push_back(e);
        }
    }
    return entries;
}

HRESULT CUserDictionaryStore::AddEntry(const QString& mode, const QString& dictionary,
                                       const CUserEntry& entry, QString* reason) {
    return AddEntries(mode, dictionary, {entry}, reason);
}

HRESULT CUserDictionaryStore::AddEntries(const QString& mode, const QString& dictionary,
                                         const std::vector<CUserEntry>& entries, QString* reason) {
    // Every entry is validated before anything is written, so one bad entry refuses the whole
    // batch.
    for (const CUserEntry& entry : entries) {
        if (!ValidateUserEntry(entry, reason))
            return E_INVALIDARG;
    }
    if (!Exists(mode, dictionary)) {
        if (reason)
            *reason = QStringLiteral("нет словаря «%1»").arg(dictionary);
        return E_INVALIDARG;
    }
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const CUserEntry& entry : entries) {
            // INSERT OR REPLACE: an entry that conflicts with a stored one replaces it instead of
            // failing the batch.
            q.prepare(
                QStringLiteral("INSERT OR REPLACE INTO user_entries(mode, dictionary, source, pos, target,"
                               " gender, forms, like_source, like_target) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            q.addBindValue(mode);
            q.addBindValue(dictionary);
            q.addBindValue(entry.source);
            q.addBindValue(entry.pos);
            q.addBindValue(entry.target);
            q.addBindValue(Text(entry.gender));
            q.addBindValue(Text(entry.forms.join(QLatin1Char('\n'))));
            q.addBindValue(Text(entry.likeSource));
            q.addBindValue(Text(entry.likeTarget));
            if (!q.exec())
                return false;
        }
        return true;
    });
    if (!ok && reason)
        *reason = QStringLiteral("не удалось записать в базу данных %1").arg(m_db.FilePath());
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
    // S_OK when a row was deleted and S_FALSE when nothing matched.
    return !ok ? E_FAIL : removed ? S_OK : S_FALSE;
}

std::vector<CUserEntry> CUserDictionaryStore::Merged(const QString& mode,
                                                     const QStringList& dictionaries) const {
    std::vector<CUserEntry> merged;
    QSet<QString> seen;
    // Order is precedence: for dictionaries [A, B] that both hold source "dog" with pos "n", only
    // A's entry is kept, because the first entry seen for each source and pos wins.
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

// The host's Context() is read at once, so a host passing itself from its own constructor needs
// its context ready first; CTranslationSettings does this by initialising m_context earlier.
CUserDictionaries::CUserDictionaries(IUserDictionaryHost& host)
    : m_host(host), m_store(host.Context().Database()) {
}

QStringList CUserDictionaries::List() const {
    return m_store.List(m_host.ModeName());
}

HRESULT CUserDictionaries::Create(const QString& name) {
    return m_store.Create(m_host.ModeName(), name);
}

HRESULT CUserDictionaries::Remove(const QString& name) {
    QStringList templates;
    const HRESULT hr = m_store.Remove(m_host.ModeName(), name, &templates);
    if (SUCCEEDED(hr))
        Publish(templates);
    return hr;
}

HRESULT CUserDictionaries::Rename(const QString& from, const QString& to) {
    m_strEntryError.clear();
    const QString mode = m_host.ModeName();
    // These checks repeat the store's own checks so the user gets a message; the store's
    // E_INVALIDARG would say nothing about the cause.
    if (!ValidName(to))
        return Refuse(QStringLiteral("Недопустимое имя словаря «%1»").arg(to));
    if (!m_store.Exists(mode, from))
        return Refuse(QStringLiteral("Нет словаря «%1»").arg(from));
    QStringList templates;
    const HRESULT hr = m_store.Rename(mode, from, to, &templates);
    // S_FALSE for an unchanged name passes silently; for a name already taken it carries a
    // message.
    if (hr == S_FALSE && from != to)
        m_strEntryError = QStringLiteral("Словарь «%1» уже есть").arg(to);
    if (hr == S_OK)
        Publish(templates);
    return hr;
}

long CUserDictionaries::Number(const QString& name) const {
    return m_store.Number(m_host.ModeName(), name);
}

std::vector<CUserEntry> CUserDictionaries::Entries(const QString& dictionary) const {
    return m_store.Entries(m_host.ModeName(), dictionary);
}

HRESULT CUserDictionaries::CheckEntry(const CUserEntry& entry, QString* reason) {
    // Works on a copy, so the caller's entry is left unchanged.
    CUserEntry copy = entry;
    return PrepareEntry(copy, reason);
}

HRESULT CUserDictionaries::PrepareEntry(CUserEntry& entry, QString* reason, bool proposeAll) {
    QString why;
    auto refuse = [&] {
        if (reason)
            *reason = why;
        return E_INVALIDARG;
    };
    // Steps: normalise, validate, check against the pair's alphabets when its files are found,
    // load the paradigms the entry needs, then inflect. The caller's entry is overwritten only
    // after every step succeeds.
    CUserEntry e = entry;
    NormalizeUserEntry(e);
    if (!ValidateUserEntry(e, &why))
        return refuse();
    QString analyser, generator;
    if (PairDictionaryFiles(m_host.PairModePath(), &analyser, &generator)) {
        CPairAlphabetCache& cache = m_host.Context().Alphabets();
        const CPairAlphabet source = cache.Get(analyser), target = cache.Get(generator);
        if (!CheckEntryForPair(e, m_host.ModeName(), source, target, &why))
            return refuse();
    }
    // A pair we cannot look into has no paradigms: the compiler has the last word.
    // Only the sides that use them: a big dictionary takes a while to load.
    const CPairParadigms paradigms = ReadParadigms(m_host, NeedsParadigms(e, m_host.ModeName(), proposeAll, true),
                                                   NeedsParadigms(e, m_host.ModeName(), proposeAll, false));
    if (!InflectEntry(e, m_host.ModeName(), paradigms, proposeAll, &why))
        return refuse();
    entry = e;
    return S_OK;
}

CPairParadigms CUserDictionaries::Paradigms() {
    return ReadParadigms(m_host, true, true);
}

QString CUserDictionaries::Unavailable() {
    const QString mode = m_host.ModeName();
    const QString pairMode = m_host.PairModePath();
    const QString head = QStringLiteral("Направление «%1» не может принять статьи пользовательского словаря: ").arg(mode);
    if (pairMode.isEmpty())
        return head + QStringLiteral("его пара не установлена.");
    // Checks in order: the pair is installed, its files are named, each file can be read, and the
    // lttoolbox tools are on PATH. An empty result means entries can be accepted.
    QStringList files;
    if (!PairFiles(pairMode, &files))
        return head + QStringLiteral("в описании пары %1 не найдены анализатор, двуязычный словарь и генератор.")
                          .arg(pairMode);
    for (const QString& f : files) {
        if (!QFileInfo(f).isReadable())
            return head + QStringLiteral("нет словаря пары %1.").arg(f);
    }
    for (const char* tool : {"lt-comp", "lt-append", "lt-print"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return head + QStringLiteral("не установлена программа %1 (пакет lttoolbox).").arg(QLatin1String(tool));
    }
    return {};
}

HRESULT CUserDictionaries::PreviewEntry(CUserEntry* entry) {
    m_strEntryError.clear();
    QString why;
    // On success the entry is filled in place with its prepared form; on refusal the reason is
    // kept for the user.
    if (FAILED(PrepareEntry(*entry, &why)))
        return Refuse(why);
    return S_OK;
}

HRESULT CUserDictionaries::AddEntry(const QString& dictionary, const CUserEntry& entry) {
    return AddEntries(dictionary, {entry});
}

HRESULT CUserDictionaries::AddEntries(const QString& dictionary, const std::vector<CUserEntry>& entries) {
    m_strEntryError.clear();
    QString why;
    // Entries are stored in their prepared form. The first one refused stops the whole batch, so
    // nothing is written.
    std::vector<CUserEntry> prepared = entries;
    for (CUserEntry& e : prepared) {
        if (FAILED(PrepareEntry(e, &why)))
            return Refuse(why);
    }
    const HRESULT hr = m_store.AddEntries(m_host.ModeName(), dictionary, prepared, &why);
    if (FAILED(hr)) {
        // The store's own result is returned, so a database failure stays E_FAIL while its reason
        // is still recorded.
        Refuse(why);
        return hr;
    }
    return hr;
}

HRESULT CUserDictionaries::Refuse(const QString& reason) {
    m_strEntryError = reason;
    // Gives the reason a capital first letter, because the checks write their reasons starting in
    // lower case. An empty reason is left as it is.
    if (!m_strEntryError.isEmpty())
        m_strEntryError[0] = m_strEntryError[0].toUpper();
    return E_INVALIDARG;
}

void CUserDictionaries::Publish(const QStringList& templates) {
    for (const QString& t : templates)
        m_host.Context().PublishTemplateChange(m_host.ModeName(), t);
}

HRESULT CUserDictionaries::RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) {
    return m_store.RemoveEntry(m_host.ModeName(), dictionary, source, pos);
}

HRESULT CUserDictionaries::Connect(const QString& templateName, const QString& dictionary, bool connect) {
    const QString mode = m_host.ModeName();
    // Only connecting needs the dictionary to exist, so a dictionary that is already gone can
    // still be disconnected.
    if (connect && !m_store.Exists(mode, dictionary))
        return E_INVALIDARG;
    CEngineData data(m_host.Context().Database());
    const auto list = data.Templates(mode);
    for (short i = 0; i < list->Count(); ++i) {
        const auto t = list->Item(i);
        if (t->Name() != templateName)
            continue;
        QStringList dicts = t->Dictionaries();
        // S_FALSE when the template is already in the asked state. A connected dictionary goes to
        // the end of the list, which gives it the lowest precedence in Merged.
        if (connect == dicts.contains(dictionary))
            return S_FALSE;
        if (connect)
            dicts << dictionary;
        else
            dicts.removeAll(dictionary);
        const HRESULT hr = data.SaveTemplate(mode, templateName, dicts);
        if (SUCCEEDED(hr))
            Publish({templateName});
        return hr;
    }
    // No template of that name in this mode.
    return E_INVALIDARG;
}

HRESULT CUserDictionaries::Rebuild() {
    m_strError.clear();
    // Success is read from m_strError, which ResolveModePath clears and sets.
    ResolveModePath();
    return m_strError.isEmpty() ? S_OK : E_FAIL;
}

QString CUserDictionaries::ResolveModePath() {
    m_strError.clear();
    const QString mode = m_host.ModeName();
    const QString pairMode = m_host.PairModePath();
    // No installed pair gives an empty path. With no connected entries, the pair's own mode file
    // is used unchanged.
    if (pairMode.isEmpty())
        return {};
    const std::vector<CUserEntry> entries = m_store.Merged(mode, m_host.ConnectedDictionaries());
    if (entries.empty())
        return pairMode;
    const QString root = QDir(m_host.Context().Config().dataDir).filePath(QStringLiteral("userdicts"));
    // The build is recorded per mode and template, so each template keeps its own copy.
    const QString key = LastBuildKey(mode, m_host.CurrentTemplate());
    const auto r = CUserDictionaryBuilder::Build(root, mode, pairMode, entries);
    if (r.ok) {
        const QString previous = ReadMeta(key);
        // Meta is rewritten and old copies pruned only when the built path differs from the one
        // recorded; the directory of the previously recorded copy goes to Prune to be removed at
        // once.
        if (previous != r.modePath) {
            WriteMeta(key, r.modePath);
            Prune(QDir(root).filePath(mode), mode,
                  previous.isEmpty() ? QString() : QFileInfo(previous).absolutePath());
        }
        return r.modePath;
    }
    m_strError = r.error;
    const QString last = ReadMeta(key);
    // A failed build keeps its error, and translation falls back to the last recorded copy if it
    // is still on disk, otherwise to the pair itself.
    return !last.isEmpty() && QFileInfo::exists(last) ? last : pairMode;
}

CDirectionUserDictionaries::CDirectionUserDictionaries(std::shared_ptr<CEngineContext> context, QString mode)
    : m_context(std::move(context)), m_strMode(std::move(mode)), m_dictionaries(*this) {
}

QString CDirectionUserDictionaries::PairModePath() const {
    const CDirectionCatalog& catalog = m_context->ScannedCatalog();
    const int index = catalog.IndexOfMode(m_strMode);
    // A mode missing from the scanned catalog gives an empty path, which callers treat as an
    // uninstalled pair.
    return index < 0 ? QString() : catalog.Directions()[size_t(index)].modePath;
}

QString CDirectionUserDictionaries::CurrentTemplate() const {
    // Outside the kernel, the mode's first template stands for the current one.
    const auto list = CEngineData(m_context->Database()).Templates(m_strMode);
    return list->Count() > 0 ? list->Item(0)->Name() : QString();
}

QStringList CDirectionUserDictionaries::ConnectedDictionaries() const {
    const auto list = CEngineData(m_context->Database()).Templates(m_strMode);
    return list->Count() > 0 ? list->Item(0)->Dictionaries() : QStringList();
}

QString CUserDictionaries::ReadMeta(const QString& key) const {
    QSqlQuery q(m_host.Context().Database().Connection());
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void CUserDictionaries::WriteMeta(const QString& key, const QString& value) {
    // The result of the write is not checked.
    m_host.Context().Database().WriteTransaction([&](QSqlDatabase& db) {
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
        QSqlQuery q(m_host.Context().Database().Connection());
        // The key built with an empty template name is a prefix of every template's key for this
        // mode, so `keep` collects every copy the mode still records.
        const QString prefix = LastBuildKey(mode, QString());
        q.prepare(QStringLiteral("SELECT value FROM meta WHERE substr(key, 1, ?) = ?"));
        q.addBindValue(int(prefix.size()));
        q.addBindValue(prefix);
        // If the query fails, nothing is removed.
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
        // A directory whose name starts with "." is a build under way: it is spared for 3600 s,
        // and other unrecorded copies for 600 s. A copy changed 5 minutes ago survives unless it
        // is the one just replaced; at 11 minutes it is removed.
        const bool building = fi.fileName().startsWith(QLatin1Char('.'));
        const QDateTime stale = now.addSecs(building ? -3600 : -600);
        if (path != replaced && fi.lastModified().toUTC() > stale)
            continue;
        QDir(path).removeRecursively();
    }
}

} // namespace lingwin::mt
