#include "mt/SegmentMemory.h"

#include "mt/ModeFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace lingwin::mt {

namespace {

// A row costs its key, its translation and SQLite's own bookkeeping.
constexpr qint64 kRowOverhead = 64;
constexpr int kStoresBetweenTrims = 8;

// Incremental vacuum (set before the first table exists) lets trimming give
// space back to the file system; the journal is cut back after checkpoints.
const char* const kSchema =
    "PRAGMA auto_vacuum=INCREMENTAL;"
    "PRAGMA journal_size_limit=1048576;"
    "CREATE TABLE IF NOT EXISTS scopes(scope BLOB PRIMARY KEY, generation BLOB NOT NULL);"
    // A rowid table keeps translations of a few KB on the row's own page;
    // an index-organised one would spill anything past about 1 KB.
    "CREATE TABLE IF NOT EXISTS segments(id INTEGER PRIMARY KEY, scope BLOB NOT NULL, key BLOB NOT NULL,"
    " target BLOB NOT NULL, bytes INTEGER NOT NULL, used INTEGER NOT NULL, UNIQUE(scope, key));"
    "CREATE INDEX IF NOT EXISTS segments_used ON segments(used);";

QByteArray KeyOf(const QByteArray& source) {
    return QCryptographicHash::hash(source, QCryptographicHash::Sha256);
}

bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement that finalizes itself.
class CStatement {
public:
    CStatement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~CStatement() { sqlite3_finalize(m_stmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    int PrepareResult() const { return m_rc; }
    void Bind(int i, const QByteArray& blob) {
        sqlite3_bind_blob(m_stmt, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, qint64 value) { sqlite3_bind_int64(m_stmt, i, value); }
    int Step() { return sqlite3_step(m_stmt); }
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QByteArray Blob(int column) const {
        const void* data = sqlite3_column_blob(m_stmt, column);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column));
    }
    qint64 Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

qint64 NowStamp() {
    // Milliseconds are fine-grained enough to order uses across processes.
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QByteArray PipelineGeneration(const CModePipeline& mode) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QStringList& stage : mode.stages) {
        for (const QString& arg : stage) {
            hash.addData(arg.toUtf8());
            hash.addData(QByteArrayView("\0", 1));
            struct stat st {};
            if (arg.startsWith(QLatin1Char('/')) && ::stat(QFile::encodeName(arg).constData(), &st) == 0) {
                const qint64 facts[] = {qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
                                        qint64(st.st_ino), qint64(st.st_dev)};
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(facts), sizeof facts));
            }
        }
        hash.addData(QByteArrayView("|", 1));
    }
    return hash.result().toHex();
}

CSegmentMemory::CSegmentMemory(QString filePath, qint64 maxBytes)
    : m_strPath(std::move(filePath)), m_nMaxBytes(maxBytes > 0 ? maxBytes : kDefaultMaxBytes) {}

CSegmentMemory::~CSegmentMemory() {
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

void CSegmentMemory::CloseLocked() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Opens the file (making it when missing) with its settings and tables;
// an SQLite result code, the connection closed again on failure.
int CSegmentMemory::OpenFileLocked() {
    const QByteArray path = QFile::encodeName(m_strPath);
    int rc = sqlite3_open_v2(path.constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(m_db, 5000);
        rc = Exec(m_db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK)
            rc = Exec(m_db, "PRAGMA synchronous=NORMAL");
        if (rc == SQLITE_OK)
            rc = Exec(m_db, kSchema);
    }
    if (rc != SQLITE_OK)
        CloseLocked();
    return rc;
}

bool CSegmentMemory::OpenLocked() {
    if (m_db)
        return true;
    if (m_bBroken)
        return false;
    QDir().mkpath(QFileInfo(m_strPath).absolutePath());
    // Another process making or opening the file at the same moment can
    // hold the lock that setting up the journal needs, and SQLite does not
    // wait for it there: a few more tries, a moment apart.
    int rc = OpenFileLocked();
    for (int tries = 0; (rc & 0xFF) == SQLITE_BUSY && tries < 20; ++tries) {
        QThread::msleep(25);
        rc = OpenFileLocked();
    }
    if (rc == SQLITE_OK)
        return true;
    return IsDamage(rc) && ResetLocked();
}

bool CSegmentMemory::ResetLocked() {
    CloseLocked();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_strPath + QLatin1String(suffix));
    if (OpenFileLocked() == SQLITE_OK)
        return true;
    m_bBroken = true; // no second try in this process: it would fail the same way
    return false;
}

// After a failed statement: damage found while working (another process may
// have written garbage over the file) makes the file new; anything else, a
// busy or full disk, just loses this one use.
bool CSegmentMemory::HandleErrorLocked(int rc) {
    if (!IsDamage(rc))
        return false;
    return ResetLocked();
}

std::vector<std::optional<QByteArray>> CSegmentMemory::Lookup(const CMemoryScope& scope,
                                                              const QList<QByteArray>& segments) {
    std::vector<std::optional<QByteArray>> answers(size_t(segments.size()));
    if (!scope.IsValid() || segments.isEmpty())
        return answers;
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenLocked())
            return answers;
        int rc = Exec(m_db, "BEGIN");
        if (rc == SQLITE_OK) {
            CStatement gen(m_db, "SELECT generation FROM scopes WHERE scope = ?");
            rc = gen.PrepareResult();
            bool current = false;
            if (rc == SQLITE_OK) {
                gen.Bind(1, scope.scope);
                rc = gen.Step();
                current = rc == SQLITE_ROW && gen.Blob(0) == scope.generation;
                rc = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? SQLITE_OK : rc;
            }
            if (rc == SQLITE_OK && current) {
                CStatement get(m_db, "SELECT target FROM segments WHERE scope = ? AND key = ?");
                rc = get.PrepareResult();
                for (qsizetype i = 0; rc == SQLITE_OK && i < segments.size(); ++i) {
                    get.Reset();
                    get.Bind(1, scope.scope);
                    get.Bind(2, KeyOf(segments[i]));
                    const int step = get.Step();
                    if (step == SQLITE_ROW)
                        answers[size_t(i)] = get.Blob(0);
                    else if (step != SQLITE_DONE)
                        rc = step;
                }
            }
            Exec(m_db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
        }
        if (rc == SQLITE_OK)
            break;
        answers.assign(size_t(segments.size()), std::nullopt);
        if (!HandleErrorLocked(rc))
            return answers;
    }
    // Marking the hits as used is worth a write only when there were some;
    // a busy file just leaves them a little older.
    bool anyHit = false;
    for (const auto& a : answers)
        anyHit = anyHit || a.has_value();
    if (anyHit && m_db && Exec(m_db, "BEGIN IMMEDIATE") == SQLITE_OK) {
        CStatement touch(m_db, "UPDATE segments SET used = ? WHERE scope = ? AND key = ?");
        const qint64 now = NowStamp();
        for (qsizetype i = 0; touch.PrepareResult() == SQLITE_OK && i < segments.size(); ++i) {
            if (!answers[size_t(i)])
                continue;
            touch.Reset();
            touch.Bind(1, now);
            touch.Bind(2, scope.scope);
            touch.Bind(3, KeyOf(segments[i]));
            touch.Step();
        }
        Exec(m_db, "COMMIT");
    }
    return answers;
}

void CSegmentMemory::Store(const CMemoryScope& scope, const QList<QPair<QByteArray, QByteArray>>& translations) {
    if (!scope.IsValid() || translations.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenLocked())
            return;
        // IMMEDIATE: the generation check and the writes are one step, so two
        // processes storing different generations cannot interleave.
        int rc = Exec(m_db, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            CStatement gen(m_db, "SELECT generation FROM scopes WHERE scope = ?");
            rc = gen.PrepareResult();
            if (rc == SQLITE_OK) {
                gen.Bind(1, scope.scope);
                const int step = gen.Step();
                const bool known = step == SQLITE_ROW;
                const bool current = known && gen.Blob(0) == scope.generation;
                if (step != SQLITE_ROW && step != SQLITE_DONE) {
                    rc = step;
                } else if (!current) {
                    CStatement drop(m_db, "DELETE FROM segments WHERE scope = ?");
                    CStatement set(m_db, "INSERT OR REPLACE INTO scopes(scope, generation) VALUES(?, ?)");
                    rc = drop.PrepareResult() != SQLITE_OK ? drop.PrepareResult() : set.PrepareResult();
                    if (rc == SQLITE_OK) {
                        drop.Bind(1, scope.scope);
                        set.Bind(1, scope.scope);
                        set.Bind(2, scope.generation);
                        rc = drop.Step() == SQLITE_DONE && set.Step() == SQLITE_DONE ? SQLITE_OK
                                                                                      : sqlite3_errcode(m_db);
                    }
                }
            }
            if (rc == SQLITE_OK) {
                CStatement put(m_db, "INSERT OR REPLACE INTO segments(scope, key, target, bytes, used)"
                                     " VALUES(?, ?, ?, ?, ?)");
                rc = put.PrepareResult();
                const qint64 now = NowStamp();
                for (const auto& [source, target] : translations) {
                    if (rc != SQLITE_OK)
                        break;
                    put.Reset();
                    put.Bind(1, scope.scope);
                    put.Bind(2, KeyOf(source));
                    put.Bind(3, target);
                    put.Bind(4, qint64(target.size() + scope.scope.size()) + 32 + kRowOverhead);
                    put.Bind(5, now);
                    if (put.Step() != SQLITE_DONE)
                        rc = sqlite3_errcode(m_db);
                }
            }
            const int end = Exec(m_db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
            if (rc == SQLITE_OK)
                rc = end;
        }
        if (rc == SQLITE_OK)
            break;
        if (!HandleErrorLocked(rc))
            return;
    }
    if (++m_nStoresSinceTrim >= kStoresBetweenTrims || m_nStoresSinceTrim == 1) {
        m_nStoresSinceTrim = 1;
        TrimLocked();
    }
}

// Drops the least recently used rows until the file's content is a tenth
// under its bound, so trimming does not run again at the very next store.
void CSegmentMemory::TrimLocked() {
    if (!m_db)
        return;
    qint64 total = 0;
    {
        CStatement sum(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM segments");
        if (sum.PrepareResult() != SQLITE_OK || sum.Step() != SQLITE_ROW)
            return;
        total = sum.Int(0);
    }
    if (total <= m_nMaxBytes)
        return;
    const qint64 excess = total - m_nMaxBytes * 9 / 10;
    if (Exec(m_db, "BEGIN IMMEDIATE") != SQLITE_OK)
        return;
    qint64 limitUsed = 0;
    {
        CStatement oldest(m_db, "SELECT used, bytes FROM segments ORDER BY used");
        qint64 freed = 0;
        while (freed < excess && oldest.Step() == SQLITE_ROW) {
            limitUsed = oldest.Int(0);
            freed += oldest.Int(1);
        }
    }
    CStatement drop(m_db, "DELETE FROM segments WHERE used <= ?");
    drop.Bind(1, limitUsed);
    drop.Step();
    Exec(m_db, "COMMIT");
    // Trimming is rare, so it is where the freed pages go back to the file system.
    Exec(m_db, "PRAGMA incremental_vacuum");
    Exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

bool CSegmentMemory::Clear() {
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenLocked())
            return false;
        const int rc = Exec(m_db, "BEGIN IMMEDIATE; DELETE FROM segments; DELETE FROM scopes; COMMIT;");
        if (rc == SQLITE_OK) {
            Exec(m_db, "VACUUM");
            return true;
        }
        Exec(m_db, "ROLLBACK");
        if (!HandleErrorLocked(rc))
            return false;
    }
    return false;
}

qint64 CSegmentMemory::Count() {
    std::lock_guard lock(m_mutex);
    if (!OpenLocked())
        return 0;
    CStatement count(m_db, "SELECT COUNT(*) FROM segments");
    return count.PrepareResult() == SQLITE_OK && count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

qint64 CSegmentMemory::StoredBytes() {
    std::lock_guard lock(m_mutex);
    if (!OpenLocked())
        return 0;
    CStatement sum(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM segments");
    return sum.PrepareResult() == SQLITE_OK && sum.Step() == SQLITE_ROW ? sum.Int(0) : 0;
}

} // namespace lingwin::mt
