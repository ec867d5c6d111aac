/*
 * For one direction, maps case-folded page addresses to the file addresses of their translations
 * and keeps the set of paths handed out but not yet committed. CreateUnique makes every file,
 * records it as reserved and tells the journal. Commit moves a reserved path into the map.
 * Discard, Remove and Clear delete files only through DeleteFile, which tells the journal before
 * unlinking.
 */
#include "pagememory/PageCache.h"

#include "pagememory/CacheJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lingwin {

namespace {

// Four hex digits give 65535 names, TRD0001 to TRDFFFF; number 0 is never tried because the search
// wraps from 65535 back to 1.
constexpr int kNumbers = 65535;

} // namespace

// The parents are made with default permissions and the folder itself with mode 0700; an existing
// entry counts as success only when it is a directory.
bool EnsurePrivateDirectory(const QString& directory) {
    QDir().mkpath(QFileInfo(directory).absolutePath());
    const QByteArray native = QFile::encodeName(directory);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(directory).isDir();
}

CPageCache::CPageCache(const QString& directory, NumberSource start, CCacheJournal* journal)
    : m_strDirectory(QDir::cleanPath(directory)), m_start(std::move(start)), m_pJournal(journal) {
    EnsurePrivateDirectory(m_strDirectory); // a failure shows when a file is asked for
}

CPageCache::~CPageCache() {
    // Clear deletes committed and reserved files alike, so none of this object's files outlive it.
    Clear();
}

QString CPageCache::FileUrl(const QString& path) {
    return QStringLiteral("file://") + path;
}

QString CPageCache::LocalPath(const QString& fileUrl) {
    // Strips only the exact lowercase seven-character prefix and returns anything else unchanged,
    // which is why Commit and Discard accept a file address or a plain path.
    return fileUrl.startsWith(QLatin1String("file://")) ? fileUrl.mid(7) : fileUrl;
}

void CPageCache::DeleteFile(const QString& path) {
    if (m_pJournal)
        m_pJournal->Deleting(path);
    // A file that cannot be deleted stays; nothing else depends on it.
    ::unlink(QFile::encodeName(path).constData());
}

QString CPageCache::Lookup(const QString& pageUrl) const {
    return m_entries.value(Key(pageUrl));
}

BOOL CPageCache::CreateUnique(const QString& extension, QString& path) {
    // No number source means start at 1, and 0 or any out-of-range value is also taken as 1.
    int number = m_start ? m_start() : 1;
    if (number <= 0 || number > kNumbers)
        number = 1;
    // One try per name, at most 65535, so a folder with every name taken ends in failure instead
    // of looping forever.
    for (int tried = 0; tried < kNumbers; ++tried) {
        // Number 255 with ".htm" gives "<folder>/TRD00FF.htm": four zero-padded uppercase hex
        // digits.
        const QString name = m_strDirectory + QStringLiteral("/TRD") +
                             QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0')).toUpper() + extension;
        const int fd =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            if (m_pJournal)
                m_pJournal->Made(name);
            m_reserved.insert(name);
            path = name;
            return true;
        }
        // Only a taken name is worth another try; a full disk or a missing or
        // closed folder fails every number alike.
        if (errno != EEXIST)
            return false;
        // Next number, wrapping 65535 to 1: 65535 % 65535 + 1 = 1, and 7 % 65535 + 1 = 8.
        number = number % kNumbers + 1;
    }
    return false;
}

BOOL CPageCache::CreateEntryFile(const QString& /*pageUrl*/, QString& fileUrl) {
    QString path;
    if (!CreateUnique(QStringLiteral(".htm"), path))
        return false;
    fileUrl = FileUrl(path);
    return true;
}

BOOL CPageCache::CreateTempFile(QString& path) {
    return CreateUnique(QStringLiteral(".tmp"), path);
}

BOOL CPageCache::Commit(const QString& pageUrl, const QString& fileUrl) {
    const QString path = LocalPath(fileUrl);
    // A second Commit of the same file returns false, because the first one took it out of the
    // reserved set.
    if (!m_reserved.contains(path))
        return false;
    m_reserved.remove(path);
    const QString key = Key(pageUrl);
    const QString previous = m_entries.value(key);
    // Committing a page again deletes its older file, so each page keeps a single file.
    if (!previous.isEmpty())
        DeleteFile(LocalPath(previous));
    m_entries.insert(key, FileUrl(path));
    return true;
}

void CPageCache::Discard(const QString& file) {
    const QString path = LocalPath(file);
    if (!m_reserved.remove(path))
        return; // never ours, or already committed: not ours to delete here
    DeleteFile(path);
}

void CPageCache::Remove(const QString& pageUrl) {
    const auto it = m_entries.constFind(Key(pageUrl));
    if (it == m_entries.constEnd())
        return;
    DeleteFile(LocalPath(it.value()));
    m_entries.erase(it);
}

void CPageCache::Clear() {
    for (const QString& fileUrl : std::as_const(m_entries))
        DeleteFile(LocalPath(fileUrl));
    m_entries.clear();
    for (const QString& path : std::as_const(m_reserved))
        DeleteFile(path);
    m_reserved.clear();
}

} // namespace lingwin
