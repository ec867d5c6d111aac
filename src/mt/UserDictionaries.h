#pragma once

#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <vector>

namespace lingwin::mt {

class CTranslationSettings;

// User dictionaries and their entries, per direction, as kept in the database.
class CUserDictionaryStore {
public:
    explicit CUserDictionaryStore(CEngineDatabase& db) : m_db(db) {}

    QStringList List(const QString& mode) const;
    HRESULT Create(const QString& mode, const QString& name);
    HRESULT Remove(const QString& mode, const QString& name);
    bool Exists(const QString& mode, const QString& name) const;
    std::vector<CUserEntry> Entries(const QString& mode, const QString& dictionary) const;
    HRESULT AddEntry(const QString& mode, const QString& dictionary, const CUserEntry& entry,
                     QString* reason = nullptr);
    HRESULT RemoveEntry(const QString& mode, const QString& dictionary, const QString& source,
                        const QString& pos);
    // The entries of `dictionaries` in order; for the same source and part of
    // speech the first dictionary wins.
    std::vector<CUserEntry> Merged(const QString& mode, const QStringList& dictionaries) const;

private:
    CEngineDatabase& m_db;
};

// The user dictionaries as the current direction of one settings object sees them.
class CUserDictionaries : public IUserDictionaries {
public:
    explicit CUserDictionaries(CTranslationSettings& settings);

    QStringList List() const override;
    HRESULT Create(const QString& name) override;
    HRESULT Remove(const QString& name) override;
    std::vector<CUserEntry> Entries(const QString& dictionary) const override;
    HRESULT AddEntry(const QString& dictionary, const CUserEntry& entry) override;
    HRESULT RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) override;
    HRESULT Connect(const QString& templateName, const QString& dictionary, bool connect) override;
    HRESULT Rebuild() override;
    QString LastBuildError() const override { return m_strError; }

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

    CTranslationSettings& m_settings;
    CUserDictionaryStore m_store;
    QString m_strError;
};

} // namespace lingwin::mt
