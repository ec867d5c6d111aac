#pragma once

#include "mt/Pipeline.h"
#include "mt/SegmentMemory.h"

namespace lingwin::mt {

// Like CPipeline::RequestMany, but a body the memory has seen before under
// `scope` is answered from it and never reaches the pipeline; answers the
// pipeline gives whole are remembered. With no memory it is RequestMany.
// `answered` is called for remembered bodies first, on the caller's thread.
std::vector<CPipelineReply> RequestThroughMemory(CPipeline& pipeline, CSegmentMemory* memory,
                                                 const CMemoryScope& scope, const QList<QByteArray>& bodies,
                                                 const std::atomic_bool* stop,
                                                 const CPipeline::Answered& answered = {});

} // namespace lingwin::mt
