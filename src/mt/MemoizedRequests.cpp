/*
 * Puts a segment memory in front of a pipeline's batch requests. Bodies already remembered under a
 * scope are answered at once, the rest go to the pipeline as one batch, and fresh answers with Ok
 * status are stored. Replies come back in the order of the input bodies, and indices from the
 * smaller batch are mapped back through bodyOfUnknown.
 */
#include "mt/MemoizedRequests.h"

namespace lingwin::mt {

std::vector<CPipelineReply> RequestThroughMemory(CPipeline& pipeline, CSegmentMemory* memory,
                                                 const CMemoryScope& scope, const QList<QByteArray>& bodies,
                                                 const std::atomic_bool* stop,
                                                 const CPipeline::Answered& answered) {
    if (!memory || !scope.IsValid())
        return pipeline.RequestMany(bodies, stop, answered);

    // Indexed below by body position, so it holds one entry per body, in the same order.
    const std::vector<std::optional<QByteArray>> known = memory->Lookup(scope, bodies);
    std::vector<CPipelineReply> replies(size_t(bodies.size()));
    QList<QByteArray> unknown;
    // The position in `bodies` of each body sent to the pipeline. With bodies 0 and 2 remembered
    // out of four, the batch holds bodies 1 and 3, and batch reply 1 goes to body 3.
    std::vector<int> bodyOfUnknown;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        if (known[size_t(i)]) {
            CPipelineReply& reply = replies[size_t(i)];
            reply.status = CPipelineReply::Ok;
            reply.text = *known[size_t(i)];
            if (answered)
                answered(int(i), reply);
        } else {
            bodyOfUnknown.push_back(int(i));
            unknown << bodies[i];
        }
    }
    // Everything was remembered, so the pipeline is not called and nothing new is stored.
    if (unknown.isEmpty())
        return replies;

    const std::vector<CPipelineReply> fresh =
        pipeline.RequestMany(unknown, stop, [&](int index, const CPipelineReply& reply) {
            if (answered)
                answered(bodyOfUnknown[size_t(index)], reply);
        });
    QList<QPair<QByteArray, QByteArray>> learned;
    for (size_t i = 0; i < fresh.size(); ++i) {
        replies[size_t(bodyOfUnknown[i])] = fresh[i];
        // Only a whole answer is worth keeping: a lost or crashed one is
        // filled in by the caller, and that must not stick.
        if (fresh[i].status == CPipelineReply::Ok)
            learned.append({unknown[qsizetype(i)], fresh[i].text});
    }
    memory->Store(scope, learned);
    return replies;
}

} // namespace lingwin::mt
