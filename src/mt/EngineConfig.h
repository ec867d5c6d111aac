#pragma once

#include <QString>
#include <QStringList>

namespace lingwin::mt {

// Everything the engine needs from outside, handed in by whoever registers it.
struct CEngineConfig {
    QString dataDir;              // engine.db and the user's modes live here
    QStringList modesDirs;        // searched in order; a later folder overrides an earlier one
    int requestTimeoutMs = 30000; // a pipeline silent this long is broken
    int lostReplyGraceMs = 1500;  // wait after a reply with no end marker before giving it up
    int idleShutdownMs = 600000;  // a pipeline unused this long is stopped (0: never)
    int blockBytes = 8192;        // most text sent to the pipeline per request
    int blocksPerDocument = 8;    // a short document is still cut into about this many blocks
    QString deformatterProgram = QStringLiteral("apertium-deshtml");
    // Bound of the memory of translated segments ("<dataDir>/segments.db");
    // 0 keeps no memory and sends every segment to the pipeline.
    qint64 memoryBytes = 32LL * 1024 * 1024;
    // Where the paradigm indexes of the pairs' dictionaries are kept; empty is
    // "<dataDir>/paradigms". Several data folders may share one.
    QString paradigmsDir;

    // The system modes folder, then "<dataDir>/modes".
    static CEngineConfig Defaults(const QString& dataDir);
};

} // namespace lingwin::mt
