/*
 * Keeps one CPipeline per key under m_mutex, each made on first use from its mode file, and
 * records which mode file each slot runs so that a slot's old pipeline can be dropped. Callers get
 * shared pointers, so a pipeline taken out of the map lives on until its last holder lets go.
 * Dropped pipelines are destroyed after the lock is released, since a CPipeline destructor waits
 * for its thread.
 */
#include "mt/PipelinePool.h"

namespace lingwin::mt {

std::shared_ptr<CPipeline> CPipelinePool::ForMode(const QString& modePath) {
    std::lock_guard lock(m_mutex);
    // operator[] inserts a null entry for a new path, which the next line fills.
    auto& p = m_pipelines[modePath];
    if (!p)
        p = std::make_shared<CPipeline>(ReadModeFile(modePath), m_timings);
    return p;
}

std::shared_ptr<CPipeline> CPipelinePool::ForSlot(const QString& slot, const QString& modePath) {
    // Declared before the lock, so it is destroyed after the lock is released.
    std::shared_ptr<CPipeline> old; // released outside the lock
    std::lock_guard lock(m_mutex);
    auto& current = m_slots[slot];
    if (!current.isEmpty() && current != modePath) {
        const QString previous = current;
        current = modePath;
        bool shared = false;
        // Runs after `current` was changed, so this slot no longer counts as a user of the
        // previous file.
        for (const auto& [s, path] : m_slots)
            shared = shared || path == previous;
        if (!shared) {
            const auto it = m_pipelines.find(previous);
            if (it != m_pipelines.end()) {
                old = std::move(it->second);
                m_pipelines.erase(it);
            }
        }
    }
    current = modePath;
    auto& p = m_pipelines[modePath];
    if (!p)
        p = std::make_shared<CPipeline>(ReadModeFile(modePath), m_timings);
    return p;
}

std::shared_ptr<CPipeline> CPipelinePool::WithoutTaggerFor(const QString& modePath) {
    CModePipeline mode = WithoutTagger(ReadModeFile(modePath));
    if (!mode.IsValid())
        return nullptr;
    std::lock_guard lock(m_mutex);
    // The suffix keeps this pipeline apart from the plain one of the same mode file.
    auto& p = m_pipelines[modePath + QStringLiteral("\nwithout tagger")];
    if (!p)
        p = std::make_shared<CPipeline>(std::move(mode), m_timings);
    return p;
}

// Pipelines still held elsewhere live on; the rest are destroyed when `old` goes out of scope,
// after the lock is released.
void CPipelinePool::Clear() {
    std::map<QString, std::shared_ptr<CPipeline>> old;
    {
        std::lock_guard lock(m_mutex);
        old.swap(m_pipelines);
    }
}

} // namespace lingwin::mt
