#pragma once

#include "mt/DirectionCatalog.h"
#include "mt/EngineConfig.h"
#include "mt/EngineDatabase.h"
#include "mt/EngineDialogs.h"
#include "mt/PipelinePool.h"

#include <memory>

namespace lingwin::mt {

// What every engine object of one engine shares: its settings, its data,
// the installed directions, the warm pipelines and the installed dialogs.
class CEngineContext {
public:
    explicit CEngineContext(CEngineConfig config);

    const CEngineConfig& Config() const { return m_config; }
    CEngineDatabase& Database() { return m_db; }
    CDirectionCatalog& Catalog() { return m_catalog; }
    CPipelinePool& Pipelines() { return m_pool; }

    void SetDialogs(std::shared_ptr<IEngineDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    IEngineDialogs* Dialogs() const { return m_dialogs.get(); }

private:
    const CEngineConfig m_config;
    CEngineDatabase m_db;
    CDirectionCatalog m_catalog;
    CPipelinePool m_pool;
    std::shared_ptr<IEngineDialogs> m_dialogs;
};

} // namespace lingwin::mt
