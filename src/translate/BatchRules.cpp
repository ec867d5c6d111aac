/*
 * Computes the time allowed for each page of a batch, builds the result line for each address and
 * formats byte counts for reading.
 */
#include "translate/BatchRules.h"

#include <algorithm>

namespace lingwin {

std::int64_t CPageTimeLimit::ForSize(std::int64_t documentBytes) {
    const std::int64_t bytes = std::max<std::int64_t>(documentBytes, 0);
    // Rounded up: half a megabyte more is still more work.
    const std::int64_t megabytes = (bytes + (std::int64_t(1) << 20) - 1) >> 20;
    // For 1.5 MB (1572864 bytes), megabytes is 2, giving 180000 + 2 × 30000 = 240000 ms; negative
    // sizes count as 0.
    return kBaseMs + megabytes * kPerMegabyteMs;
}

CBatchOutcome CBatchOutcome::Saved(const QString& address, const QString& file, int foreignFrames) {
    CBatchOutcome o;
    o.kind = EKind::Translated;
    o.address = address;
    o.file = file;
    // A negative frame count is read as none.
    o.foreignFrames = std::max(foreignFrames, 0);
    return o;
}

// kind keeps its default, Failed.
CBatchOutcome CBatchOutcome::Failure(const QString& address, const QString& reason) {
    CBatchOutcome o;
    o.address = address;
    o.reason = reason;
    return o;
}

QString CBatchOutcome::Line() const {
    if (kind == EKind::Failed)
        return QStringLiteral("failed %1: %2").arg(address, reason);
    QString line = QStringLiteral("translated %1 -> %2").arg(address, file);
    // Whoever reads the line learns that part of the page is not translated.
    if (foreignFrames > 0)
        line += QStringLiteral(", %1 %2 of another origin left")
                    .arg(foreignFrames)
                    .arg(foreignFrames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
    return line;
}

QString FormatSize(std::int64_t bytes) {
    if (bytes >= (std::int64_t(1) << 20))
        return QStringLiteral("%1 MB").arg(double(bytes) / double(1 << 20), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace lingwin
