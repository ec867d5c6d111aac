#pragma once

#include "mt/BlockOrder.h"
#include "mt/TranslationJob.h"

#include <QList>
#include <QPair>

namespace lingwin::mt {

// How much a streamed translation keeps in the pipeline: enough that no
// stage waits, little enough that what comes into view goes soon after.
struct CStreamTuning {
    qsizetype inFlightBytes = 32 * 1024;
    // Small blocks travel together up to this. Each request costs every
    // stage a flush: small ones for the first screen, so its first blocks
    // come back soon; bigger ones for the rest, whose order the blocks in
    // flight already delay.
    int requestBytes = 8192;
    int firstScreenRequestBytes = 2048;
};

// An HTML document translated block by block, in the order `order` gives,
// each block handed over as soon as all its text is back: the elements that
// carry `nodeAttribute` (CHtmlFormatter::Blocks) are the blocks. The target
// file gets the whole document at the end, the same a whole-document
// translation gives.
class CStreamedJob {
public:
    // (node, contents) of blocks just translated, with the count of blocks
    // done so far and of all of them; called on the engine's threads.
    using Delivered = std::function<void(const QList<QPair<int, QString>>& blocks, long done, long total)>;

    // `firstScreen` (may be empty) is a small document of blocks the reader
    // sees first, each a <div> carrying its node in `nodeAttribute`: they are
    // translated and handed over before the whole document is even read, and
    // come again with the rest.
    static CJobResult Run(const CJobRequest& request, const QString& nodeAttribute, CBlockOrder& order,
                          const std::atomic_bool& stop, const Delivered& delivered, CStreamTuning tuning = {},
                          const QString& firstScreen = {});
};

} // namespace lingwin::mt
