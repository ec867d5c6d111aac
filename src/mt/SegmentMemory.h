#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

namespace lingwin::mt {

struct CModePipeline;

// Which translations a stored segment belongs to: a direction with its
// template (the scope) and the state of everything that decides how that
// scope translates (the generation). A segment is only ever answered for the
// same scope and generation it was stored under.
struct CMemoryScope {
    QByteArray scope;
    QByteArray generation;
    bool IsValid() const { return !scope.isEmpty() && !generation.isEmpty(); }
};

// The generation of a pipeline: its programs and arguments, and the size,
// time and inode of every file an argument names. Rebuilding a user
// dictionary, reserving a word or switching templates changes the files or
// the programs a pipeline runs, so the generation follows without anyone
// having to remember to bump it.
QByteArray PipelineGeneration(const CModePipeline& mode);

// Translated segments seen before, so the same text never goes through the
// pipeline twice. Kept in one SQLite file (WAL, busy time-out) that every
// process of the program shares; bounded in size, least recently used rows
// go first. A damaged file is replaced by an empty one: the memory is only
// ever a shortcut, losing it costs time, never a translation.
class CSegmentMemory {
public:
    static constexpr qint64 kDefaultMaxBytes = 32LL * 1024 * 1024;

    explicit CSegmentMemory(QString filePath, qint64 maxBytes = kDefaultMaxBytes);
    ~CSegmentMemory();
    CSegmentMemory(const CSegmentMemory&) = delete;
    CSegmentMemory& operator=(const CSegmentMemory&) = delete;

    const QString& FilePath() const { return m_strPath; }
    qint64 MaxBytes() const { return m_nMaxBytes; }

    // One answer per segment, in order; nothing for a segment not stored
    // under this scope and generation.
    std::vector<std::optional<QByteArray>> Lookup(const CMemoryScope& scope, const QList<QByteArray>& segments);
    // Remembers translations; a new generation of the scope drops the old one.
    void Store(const CMemoryScope& scope, const QList<QPair<QByteArray, QByteArray>>& translations);
    // Forgets everything; false when the file could not be emptied.
    bool Clear();

    // For tests and the size bound: the stored segments and their bytes.
    qint64 Count();
    qint64 StoredBytes();

private:
    int OpenFileLocked();
    bool OpenLocked();
    void CloseLocked();
    bool ResetLocked(); // a damaged file: removed and made again
    bool HandleErrorLocked(int rc);
    void TrimLocked();

    const QString m_strPath;
    const qint64 m_nMaxBytes;
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    bool m_bBroken = false; // could not be opened nor made again: a memory that remembers nothing
    int m_nStoresSinceTrim = 0;
};

} // namespace lingwin::mt
