#include "mt/PipelinePool.h"

namespace lingwin::mt {

std::shared_ptr<CPipeline> CPipelinePool::ForMode(const QString& modePath) {
    std::lock_guard lock(m_mutex);
    auto& p = m_pipelines[modePath];
    if (!p)
        p = std::make_shared<CPipeline>(ReadModeFile(modePath), m_timings);
    return p;
}

void CPipelinePool::Clear() {
    std::map<QString, std::shared_ptr<CPipeline>> old;
    {
        std::lock_guard lock(m_mutex);
        old.swap(m_pipelines);
    }
}

} // namespace lingwin::mt
