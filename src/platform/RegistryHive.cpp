/*
 * Keeps one root's keys in a settings file that several processes share. Reads compare the file's
 * identity and re-parse it only when it has changed. Writes take an exclusive lock on a companion
 * ".lock" file, re-read, apply the change to a copy and replace the file through a synced
 * temporary. A recursive mutex serializes threads, and a batch holds both the mutex and the file
 * lock across many changes so that it writes only once.
 */
#include "platform/RegistryHive.h"

#include "platform/RegFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lingwin {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

LONG ErrnoToResult(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Loops over short writes and retries on EINTR.
bool WriteAll(int fd, const QByteArray& bytes, int& err) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool ReadAll(int fd, QByteArray& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, n);
    }
}

} // namespace

CRegistryHive::CRegistryHive(QString filePath, HKEY root, mode_t newFileMode)
    : m_strPath(std::move(filePath)), m_root(root), m_newFileMode(newFileMode),
      m_tree(std::make_shared<CRegTree>()) {}

CRegistryHive::~CRegistryHive() {
    while (m_batchDepth > 0)
        CommitBatch();
    UnlockFile();
}

// Records device, inode, size and mtime in nanoseconds; for example, 2 s and 5 ns give 2000000005.
CRegistryHive::FileId CRegistryHive::IdOf(const struct ::stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// Creating and renaming the temporary file needs write and search access to the folder. For
// /a/b/c/file with only /a present, /a is checked.
bool CRegistryHive::CanWrite() const {
    const QFileInfo info(m_strPath);
    QString dir = info.absolutePath();
    // The folder may not exist yet: the nearest existing ancestor decides.
    while (!QFileInfo::exists(dir) && dir != QLatin1String("/"))
        dir = QFileInfo(dir).absolutePath();
    if (::access(Native(dir).constData(), W_OK | X_OK) != 0)
        return false;
    return !info.exists() || ::access(Native(m_strPath).constData(), W_OK) == 0;
}

// The lock sits on a separate file because each write renames a new inode over the settings file,
// and a lock on the old inode would not exclude the next writer.
LONG CRegistryHive::LockFile() {
    if (m_lockFd >= 0)
        return ERROR_SUCCESS;
    const QString dir = QFileInfo(m_strPath).absolutePath();
    if (!QDir().mkpath(dir))
        return ERROR_ACCESS_DENIED;
    const int fd = ::open(Native(m_strPath + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                          m_newFileMode);
    if (fd < 0)
        return ErrnoToResult(errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            return ErrnoToResult(err);
        }
    }
    m_lockFd = fd;
    if (!m_bStaleChecked)
        RemoveStaleTemporaries();
    return ERROR_SUCCESS;
}

void CRegistryHive::UnlockFile() {
    if (m_lockFd < 0)
        return;
    ::flock(m_lockFd, LOCK_UN);
    ::close(m_lockFd);
    m_lockFd = -1;
}

// Temporary files are only ever written under the lock, so any found while
// we hold it belong to a writer that died.
void CRegistryHive::RemoveStaleTemporaries() {
    m_bStaleChecked = true;
    const QFileInfo info(m_strPath);
    const QDir dir = info.absoluteDir();
    const QStringList stale =
        dir.entryList({info.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        ::unlink(Native(dir.filePath(name)).constData());
}

// Re-reads only when the file's identity differs from m_id. An op for another root invalidates the
// whole file. A failure seen without the lock is retried once under it before the file is moved
// aside. A new tree replaces m_tree whole, so snapshots already handed out stay unchanged.
void CRegistryHive::RefreshLocked(bool haveFileLock) {
    struct ::stat st {};
    const QByteArray native = Native(m_strPath);
    FileId now;
    if (::stat(native.constData(), &st) == 0)
        now = IdOf(st);
    if (m_bLoaded && now == m_id)
        return;
    if (!now.exists) {
        m_tree = std::make_shared<CRegTree>();
        m_id = now;
        m_bLoaded = true;
        return;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return RefreshLocked(haveFileLock); // replaced between stat and open
        // Unreadable: treat as empty, but do not touch the file.
        std::fprintf(stderr, "lingwin: cannot read settings file %s: %s; using defaults\n", native.constData(),
                     std::strerror(errno));
        m_tree = std::make_shared<CRegTree>();
        m_id = now;
        m_bLoaded = true;
        return;
    }
    QByteArray bytes;
    const bool read = ::fstat(fd, &st) == 0 && ReadAll(fd, bytes);
    ::close(fd);
    // fstat on the open descriptor names the version actually read, even if the file changed after
    // the stat above.
    const FileId opened = IdOf(st);
    CRegFileParse parse = read ? ParseRegFile(bytes, false) : CRegFileParse{};
    if (read && parse.ok) {
        for (const CRegFileOp& op : parse.ops) {
            if (op.root != m_root) {
                parse.ok = false;
                parse.error = QStringLiteral("key of another root");
                break;
            }
        }
    }
    if (read && parse.ok) {
        auto tree = std::make_shared<CRegTree>();
        for (const CRegFileOp& op : parse.ops) {
            CRegKeyNode* node = tree->FindOrCreate(op.path);
            if (op.kind == CRegFileOp::SetValue)
                node->SetValue(op.name, op.value);
        }
        m_tree = std::move(tree);
        m_id = opened;
        m_bLoaded = true;
        return;
    }
    if (!haveFileLock && LockFile() == ERROR_SUCCESS) {
        // Look again under the lock: another process may have replaced the file.
        m_bLoaded = false;
        RefreshLocked(true);
        UnlockFile();
        return;
    }
    // m_id is set to the damaged version, so if the rename fails the same file is not parsed again
    // until it changes.
    MoveAsideLocked(read ? QStringLiteral("line %1: %2").arg(parse.errorLine).arg(parse.error)
                         : QStringLiteral("read error"));
    m_tree = std::make_shared<CRegTree>();
    m_id = opened;
    m_bLoaded = true;
}

void CRegistryHive::MoveAsideLocked(const QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_strPath + QStringLiteral(".damaged-") + stamp;
    // A taken name gets -2, -3 and so on appended.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_strPath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (::rename(Native(m_strPath).constData(), Native(target).constData()) == 0) {
        std::fprintf(stderr, "lingwin: settings file %s is damaged (%s); kept as %s, using defaults\n",
                     Native(m_strPath).constData(), why.toLocal8Bit().constData(), Native(target).constData());
    } else {
        std::fprintf(stderr, "lingwin: settings file %s is damaged (%s); using defaults\n",
                     Native(m_strPath).constData(), why.toLocal8Bit().constData());
    }
}

// The temporary's name matches the ".tmp-*" sweep. It keeps the old file's permission bits, or
// m_newFileMode for a new file, and is synced before the rename.
LONG CRegistryHive::WriteLocked(const CRegTree& tree) {
    const QByteArray bytes = SerializeRegFile(tree.Root(), m_root, QString());
    const QByteArray native = Native(m_strPath);
    QByteArray tmpl = native + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return ErrnoToResult(errno);
    struct ::stat old {};
    const mode_t mode = ::stat(native.constData(), &old) == 0 ? (old.st_mode & 07777) : m_newFileMode;
    ::fchmod(fd, mode);
    int err = 0;
    struct ::stat st {};
    bool ok = WriteAll(fd, bytes, err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && ::fstat(fd, &st) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(tmpl.constData(), native.constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpl.constData());
        return ErrnoToResult(err);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(Native(QFileInfo(m_strPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The rename keeps the temporary's inode, so the next refresh treats this write as current.
    m_id = IdOf(st);
    return ERROR_SUCCESS;
}

// While a batch runs, only the thread that owns the mutex gets past the lock, so it sees its own
// batch tree.
std::shared_ptr<const CRegTree> CRegistryHive::Snapshot() {
    std::lock_guard lock(m_mutex);
    if (m_batchDepth > 0)
        return m_batchTree;
    RefreshLocked(false);
    return m_tree;
}

// Outside a batch, the change runs on a copy of the freshly read tree under the file lock. m_tree
// moves to that copy only after a successful write.
LONG CRegistryHive::Modify(const Change& change) {
    std::lock_guard lock(m_mutex);
    if (m_batchDepth > 0) {
        bool changed = false;
        const LONG rc = change(*m_batchTree, changed);
        m_bBatchDirty = m_bBatchDirty || (rc == ERROR_SUCCESS && changed);
        return rc;
    }
    if (!CanWrite())
        return ERROR_ACCESS_DENIED;
    if (const LONG rc = LockFile(); rc != ERROR_SUCCESS)
        return rc;
    RefreshLocked(true);
    auto next = std::make_shared<CRegTree>(*m_tree);
    bool changed = false;
    LONG rc = change(*next, changed);
    if (rc == ERROR_SUCCESS && changed) {
        rc = WriteLocked(*next);
        if (rc == ERROR_SUCCESS)
            m_tree = std::move(next);
    }
    UnlockFile();
    return rc;
}

// The mutex stays held until the matching CommitBatch even when this returns an error, so each
// call must be paired. If locking fails, the batch still works on a copy but cannot write.
LONG CRegistryHive::BeginBatch() {
    m_mutex.lock();
    if (m_batchDepth++ > 0)
        return ERROR_SUCCESS;
    m_bBatchDirty = false;
    const LONG rc = CanWrite() ? LockFile() : ERROR_ACCESS_DENIED;
    RefreshLocked(rc == ERROR_SUCCESS);
    m_batchTree = std::make_shared<CRegTree>(*m_tree);
    return rc;
}

// At depth zero the mutex is not held, so nothing is unlocked. The outermost commit writes only a
// dirty batch while the file lock is held.
LONG CRegistryHive::CommitBatch() {
    if (m_batchDepth == 0)
        return ERROR_INVALID_HANDLE;
    LONG rc = ERROR_SUCCESS;
    if (--m_batchDepth == 0) {
        if (m_bBatchDirty) {
            rc = m_lockFd >= 0 ? WriteLocked(*m_batchTree) : ERROR_ACCESS_DENIED;
            if (rc == ERROR_SUCCESS)
                m_tree = m_batchTree;
        }
        m_batchTree.reset();
        UnlockFile();
    }
    m_mutex.unlock();
    return rc;
}

} // namespace lingwin
