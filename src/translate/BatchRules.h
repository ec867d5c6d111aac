#pragma once

#include <QString>

#include <cstdint>

namespace lingwin {

// How long a run nobody watches may spend on one page. The engine's time
// grows with the text, so the allowance does too: a fixed part for loading
// and writing, and a part per megabyte of markup. A page above the largest
// size is refused before any work starts rather than stopped half way.
struct CPageTimeLimit {
    static constexpr std::int64_t kBaseMs = 180000;
    static constexpr std::int64_t kPerMegabyteMs = 30000;
    static constexpr std::int64_t kLargestBytes = std::int64_t(64) << 20;

    // Characters of markup count as bytes: near enough for a time limit.
    static bool TooBig(std::int64_t documentBytes) { return documentBytes > kLargestBytes; }
    static std::int64_t ForSize(std::int64_t documentBytes);
};

// What one address of a batch came to, and the line that says so.
struct CBatchOutcome {
    enum class EKind { Translated, Failed };
    EKind kind = EKind::Failed;
    QString address;
    QString file;        // the saved top document
    QString reason;      // why it failed
    int foreignFrames = 0; // frames of another origin left as they were

    static CBatchOutcome Saved(const QString& address, const QString& file, int foreignFrames);
    static CBatchOutcome Failure(const QString& address, const QString& reason);
    QString Line() const;
};

// Sizes for people: "20.0 MB", "512 KB", "300 bytes".
QString FormatSize(std::int64_t bytes);

} // namespace lingwin
