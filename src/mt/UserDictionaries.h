#pragma once

#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <memory>
#include <vector>

namespace lingwin::mt {

class CEngineContext;
struct CPairParadigms;

// What the user dictionaries need to know of the direction they serve.
class IUserDictionaryHost {
public:
    virtual ~IUserDictionaryHost() = default;
    virtual QString ModeName() const = 0;
    virtual QString PairModePath() const = 0;              // the installed pair's mode file
    virtual QString CurrentTemplate() const = 0;           // the template translations use
    virtual QStringList ConnectedDictionaries() const = 0; // of that template
    virtual CEngineContext& Context() = 0;
};

// User dictionaries and their entries, per direction, as kept in the database.
class CUserDictionaryStore {
public:
    explicit CUserDictionaryStore(CEngineDatabase& db) : m_db(db) {}

    QStringList List(const QString& mode) const;
    HRESULT Create(const QString& mode, const QString& name);
    // Removes a dictionary and disconnects it; `templates` gets the templates it left.
    HRESULT Remove(const QString& mode, const QString& name, QStringList* templates = nullptr);
    // S_FALSE when `to` exists; `templates` gets the templates that follow the new name.
    HRESULT Rename(const QString& mode, const QString& from, const QString& to,
                   QStringList* templates = nullptr);
    // The dictionary's row id (0 when there is none); unique across directions.
    long Number(const QString& mode, const QString& name) const;
    bool FindNumber(long number, QString* mode, QString* name) const;
    bool Exists(const QString& mode, const QString& name) const;
    std::vector<CUserEntry> Entries(const QString& mode, const QString& dictionary) const;
    HRESULT AddEntry(const QString& mode, const QString& dictionary, const CUserEntry& entry,
                     QString* reason = nullptr);
    // All the entries or none.
    HRESULT AddEntries(const QString& mode, const QString& dictionary, const std::vector<CUserEntry>& entries,
                       QString* reason = nullptr);
    HRESULT RemoveEntry(const QString& mode, const QString& dictionary, const QString& source,
                        const QString& pos);
    // The entries of `dictionaries` in order; for the same source and part of
    // speech the first dictionary wins.
    std::vector<CUserEntry> Merged(const QString& mode, const QStringList& dictionaries) const;

private:
    CEngineDatabase& m_db;
};

// The user dictionaries as one direction sees them: the current direction of
// a settings object, or a fixed one.
class CUserDictionaries : public IUserDictionaries {
public:
    explicit CUserDictionaries(IUserDictionaryHost& host);

    QStringList List() const override;
    HRESULT Create(const QString& name) override;
    HRESULT Remove(const QString& name) override;
    std::vector<CUserEntry> Entries(const QString& dictionary) const override;
    HRESULT AddEntry(const QString& dictionary, const CUserEntry& entry) override;
    HRESULT RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) override;
    HRESULT Connect(const QString& templateName, const QString& dictionary, bool connect) override;
    HRESULT Rebuild() override;
    QString LastBuildError() const override { return m_strError; }
    HRESULT Rename(const QString& from, const QString& to) override;
    long Number(const QString& name) const override;
    QString LastEntryError() const override { return m_strEntryError; }
    QString Unavailable() override;
    HRESULT PreviewEntry(CUserEntry* entry) override;

    // Checks an entry as AddEntry would, without storing it; `reason` starts
    // with a small letter so that it can follow a line number.
    HRESULT CheckEntry(const CUserEntry& entry, QString* reason);
    // Checks an entry and makes it as it is stored: its whitespace as the
    // compiler sees it, the forms of the sides that inflect like a word of
    // the pair (proposed for a language without form rules, or for every side
    // when `proposeAll`).
    HRESULT PrepareEntry(CUserEntry& entry, QString* reason, bool proposeAll = false);
    // The paradigm indexes of the direction's pair, read once.
    CPairParadigms Paradigms();
    // Adds all the entries or none (the first bad one is LastEntryError()).
    HRESULT AddEntries(const QString& dictionary, const std::vector<CUserEntry>& entries);

    // The mode file the current template translates with: the pair's own when
    // no entries are connected, else a private build; when a build fails, the
    // last good one of this template (or the pair's own) and LastBuildError().
    QString ResolveModePath();

private:
    // The last good build of each direction and template is kept in the
    // database, so it outlives the program and other processes see it.
    QString ReadMeta(const QString& key) const;
    void WriteMeta(const QString& key, const QString& value);
    void Prune(const QString& modeDir, const QString& mode, const QString& replaced);

    HRESULT Refuse(const QString& reason);
    void Publish(const QStringList& templates);

    IUserDictionaryHost& m_host;
    CUserDictionaryStore m_store;
    QString m_strError;
    QString m_strEntryError;
};

// The user dictionaries of one direction apart from any kernel (the
// dictionary editor opens any direction's); builds use its first template.
class CDirectionUserDictionaries : public IUserDictionaryHost {
public:
    CDirectionUserDictionaries(std::shared_ptr<CEngineContext> context, QString mode);

    CUserDictionaries& Dictionaries() { return m_dictionaries; }

    QString ModeName() const override { return m_strMode; }
    QString PairModePath() const override;
    QString CurrentTemplate() const override;
    QStringList ConnectedDictionaries() const override;
    CEngineContext& Context() override { return *m_context; }

private:
    std::shared_ptr<CEngineContext> m_context;
    const QString m_strMode;
    CUserDictionaries m_dictionaries;
};

} // namespace lingwin::mt
