#pragma once

#include "platform/RegTree.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>

namespace lingwin {

// One settings file holding the keys below one root, shared by every process
// of the program. Reads see the file as it is on disk now; every change is
// made under an exclusive lock on a fresh read of the file and written back
// atomically (temporary file, fsync, rename), so concurrent writers lose
// nothing and readers never see a torn file. A file that cannot be parsed is
// moved aside with a timestamp and reads then see an empty hive.
class CRegistryHive {
public:
    CRegistryHive(QString filePath, HKEY root, mode_t newFileMode);
    ~CRegistryHive();
    CRegistryHive(const CRegistryHive&) = delete;
    CRegistryHive& operator=(const CRegistryHive&) = delete;

    const QString& FilePath() const { return m_strPath; }
    HKEY Root() const { return m_root; }

    // The keys as they stand now. During a batch: the batch's own state.
    std::shared_ptr<const CRegTree> Snapshot();

    // Runs `change` on the freshest state and writes the result back when it
    // succeeds and reports a change. Returns `change`'s code or a write error.
    using Change = std::function<LONG(CRegTree& tree, bool& changed)>;
    LONG Modify(const Change& change);

    // Whether this process may write the file (ERROR_ACCESS_DENIED otherwise).
    bool CanWrite() const;

    // A batch holds the lock from Begin to Commit and writes once at the end.
    // Batches nest; only the outermost commit writes. Other threads wait.
    LONG BeginBatch();
    LONG CommitBatch();

private:
    struct FileId {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const FileId&) const = default;
    };

    void RefreshLocked(bool haveFileLock);
    LONG LockFile();
    void UnlockFile();
    LONG WriteLocked(const CRegTree& tree);
    void MoveAsideLocked(const QString& why);
    void RemoveStaleTemporaries();
    static FileId IdOf(const struct ::stat& st);

    const QString m_strPath;
    const HKEY m_root;
    const mode_t m_newFileMode;

    std::recursive_mutex m_mutex;
    std::shared_ptr<CRegTree> m_tree; // last state read or written
    FileId m_id;                      // the file m_tree came from
    bool m_bLoaded = false;
    int m_lockFd = -1;
    bool m_bStaleChecked = false;

    int m_batchDepth = 0;
    bool m_bBatchDirty = false;
    std::shared_ptr<CRegTree> m_batchTree;
};

} // namespace lingwin
