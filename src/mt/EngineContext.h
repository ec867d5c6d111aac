#pragma once

#include "mt/DirectionCatalog.h"
#include "mt/EngineConfig.h"
#include "mt/EngineDatabase.h"
#include "mt/EngineDialogs.h"
#include "mt/PairAlphabet.h"
#include "mt/Paradigms.h"
#include "mt/PipelinePool.h"
#include "mt/SegmentMemory.h"

#include <memory>
#include <vector>

namespace lingwin::mt {

// A template of a direction was created, changed, renamed or deleted.
struct CTemplateChange {
    QString mode;
    std::int32_t directionId = 0; // 0 when the direction is not installed
    QString name;                 // the template's (new) name
    QString previousName;         // the old name when renamed, else empty
    bool deleted = false;
};

// Engine objects that follow template changes made through any kernel.
class ITemplateObserver {
public:
    virtual ~ITemplateObserver() = default;
    // First every observer brings its own state in line (a renamed or
    // deleted current template), then every observer is told.
    virtual void AdjustToTemplateChange(const CTemplateChange& change) = 0;
    virtual void TemplateChanged(const CTemplateChange& change) = 0;
};

// What every engine object of one engine shares: its settings, its data,
// the installed directions, the warm pipelines and the installed dialogs.
class CEngineContext {
public:
    explicit CEngineContext(CEngineConfig config);

    const CEngineConfig& Config() const { return m_config; }
    CEngineDatabase& Database() { return m_db; }
    CDirectionCatalog& Catalog() { return m_catalog; }
    CPipelinePool& Pipelines() { return m_pool; }
    // The memory of translated segments; null when the configuration keeps none.
    std::shared_ptr<CSegmentMemory> SegmentMemory() const { return m_memory; }

    void SetDialogs(std::shared_ptr<IEngineDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    IEngineDialogs* Dialogs() const { return m_dialogs.get(); }

    // The installed directions, scanned once when nobody has done it yet.
    CDirectionCatalog& ScannedCatalog();
    CPairAlphabetCache& Alphabets() { return m_alphabets; }
    // The paradigms of the pairs' dictionaries, kept in "<dataDir>/paradigms".
    CParadigmCache& Paradigms() { return m_paradigms; }

    // Observers are not owned; they remove themselves before they go.
    void AddTemplateObserver(ITemplateObserver* observer);
    void RemoveTemplateObserver(ITemplateObserver* observer);
    void PublishTemplateChange(const QString& mode, const QString& name, const QString& previousName = {},
                               bool deleted = false);

private:
    const CEngineConfig m_config;
    CEngineDatabase m_db;
    CDirectionCatalog m_catalog;
    CPipelinePool m_pool;
    std::shared_ptr<CSegmentMemory> m_memory;
    std::shared_ptr<IEngineDialogs> m_dialogs;
    CPairAlphabetCache m_alphabets;
    CParadigmCache m_paradigms;
    std::vector<ITemplateObserver*> m_observers;
    bool m_bScanned = false;
};

} // namespace lingwin::mt
