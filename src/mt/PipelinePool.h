#pragma once

#include "mt/Pipeline.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace lingwin::mt {

// The warm pipelines of one engine, one per mode file, shared by every
// translator; each pipeline serves its requests one at a time.
class CPipelinePool {
public:
    explicit CPipelinePool(CPipelineTimings timings) : m_timings(timings) {}

    std::shared_ptr<CPipeline> ForMode(const QString& modePath);
    // The pipeline of `slot` (e.g. a direction and template), which now runs
    // `modePath`. When the slot's mode file changed, the pool lets go of the
    // old pipeline unless another slot uses it; whoever still holds it (a
    // request in flight) finishes on it, and it ends when the last holder does.
    std::shared_ptr<CPipeline> ForSlot(const QString& slot, const QString& modePath);
    // The pipeline of `modePath` without its tagger (see WithoutTagger);
    // null when it has none to leave out.
    std::shared_ptr<CPipeline> WithoutTaggerFor(const QString& modePath);
    void Clear(); // ends every pipeline no translation holds any more

private:
    const CPipelineTimings m_timings;
    std::mutex m_mutex;
    std::map<QString, std::shared_ptr<CPipeline>> m_pipelines;
    std::map<QString, QString> m_slots; // slot -> mode file
};

} // namespace lingwin::mt
