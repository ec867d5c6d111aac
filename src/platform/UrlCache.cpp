/*
 * Keeps downloaded documents on disk. Each one has a body file named by the SHA-1 hex digest of
 * its fragment-free address, and a ".meta" text record of "Name: value" lines beside it. Downloads
 * go into a randomly named ".part" file created exclusively in the same folder; Store renames it
 * over the body and then writes the record. Records are likewise written to a ".part" file and
 * renamed over the old one. Find parses the record and accepts it only when its Url equals the key
 * and the body's size matches the recorded one.
 */
#include "platform/UrlCache.h"

#include "platform/InetErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lingwin {

namespace {

// Creates `path` exclusively, 0600. Returns the errno on failure, 0 on success.
int CreateExclusive(const QString& path) {
    // O_EXCL makes creation fail with EEXIST if the name is taken, so no two callers get the same
    // file. The descriptor is closed at once; only the name is handed out.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

QString UniqueSibling(const QString& directory, const QString& prefix) {
    // Names are the prefix plus 16 hex digits plus ".part". Only EEXIST leads to another try, up
    // to 100; any other error returns an empty name at once, with errno left for the caller.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/%2%3.part")
                                 .arg(directory, prefix)
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const int error = CreateExclusive(name);
        if (error == 0)
            return name;
        if (error != EEXIST)
            return {};
    }
    return {};
}

bool RenameOver(const QString& from, const QString& to) {
    // POSIX rename replaces an existing target in one step. Both files lie in the cache folder, so
    // they are on one filesystem.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

HRESULT WriteErrorToHResult(int error) {
    // Every other errno, 0 included, gives STG_E_WRITEFAULT.
    return (error == ENOSPC || error == EDQUOT) ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}

CUrlCache::CUrlCache(const QString& directory, Clock clock)
    : m_strDirectory(QDir::cleanPath(directory)), m_clock(std::move(clock)) {
    // The parent path is created first, then the folder itself with 0700. A failing mkdir, for
    // example on an existing folder, is ignored.
    QDir().mkpath(QFileInfo(m_strDirectory).path());
    ::mkdir(QFile::encodeName(m_strDirectory).constData(), 0700);
}

QString CUrlCache::Key(const QString& url) {
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

QString CUrlCache::BaseName(const QString& url) const {
    const QByteArray digest = QCryptographicHash::hash(Key(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_strDirectory + QLatin1Char('/') + QString::fromLatin1(digest);
}

bool CUrlCache::Find(const QString& url, CUrlCacheEntry& entry) const {
    const QString base = BaseName(url);
    QFile record(base + QStringLiteral(".meta"));
    if (!record.open(QIODevice::ReadOnly))
        return false;
    CUrlCacheEntry found;
    bool sizeKnown = false;
    // Lines without a colon, or starting with one, are skipped; unknown names are ignored, and a
    // repeated name keeps its last value. An unparsable Expires leaves the time invalid.
    const QList<QByteArray> lines = record.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        if (name == "Url")
            found.strUrl = value;
        else if (name == "Content-Type")
            found.strContentType = value;
        else if (name == "Charset")
            found.strCharset = value;
        else if (name == "ETag")
            found.strETag = value;
        else if (name == "Last-Modified")
            found.strLastModified = value;
        else if (name == "Expires")
            found.expires = QDateTime::fromString(value, Qt::ISODate);
        else if (name == "Size")
            found.nSize = value.toLongLong(&sizeKnown);
    }
    // Another address with the same digest, or a body replaced by another
    // process between our reads: both count as no entry.
    if (found.strUrl != Key(url) || !sizeKnown)
        return false;
    const QFileInfo body(base);
    // The body must be a regular file whose size equals the recorded Size.
    if (!body.isFile() || body.size() != found.nSize)
        return false;
    found.strPath = base;
    entry = found;
    return true;
}

QString CUrlCache::CreateDownloadFile() const {
    return UniqueSibling(m_strDirectory, QStringLiteral("download-"));
}

HRESULT CUrlCache::Store(const QString& downloadedFile, CUrlCacheEntry& entry) {
    // The entry's address is reduced to its key in place, so the caller sees the stored form.
    entry.strUrl = Key(entry.strUrl);
    const QString body = BaseName(entry.strUrl);
    // The size is read before the rename moves the file.
    entry.nSize = QFileInfo(downloadedFile).size();
    if (!RenameOver(downloadedFile, body)) {
        // errno is saved before remove can change it.
        const int error = errno;
        QFile::remove(downloadedFile);
        return WriteErrorToHResult(error);
    }
    entry.strPath = body;
    const HRESULT hr = WriteRecord(entry);
    if (hr != S_OK) {
        // A body without its record is never found again: do not keep it.
        QFile::remove(body);
        QFile::remove(body + QStringLiteral(".meta"));
        entry.strPath.clear();
    }
    return hr;
}

HRESULT CUrlCache::Refresh(const CUrlCacheEntry& entry) {
    return WriteRecord(entry);
}

HRESULT CUrlCache::WriteRecord(const CUrlCacheEntry& entry) const {
    // An empty name means UniqueSibling failed, and its errno is still current.
    const QString temporary = UniqueSibling(m_strDirectory, QStringLiteral("meta-"));
    if (temporary.isEmpty())
        return WriteErrorToHResult(errno);
    QByteArray text;
    const auto add = [&text](const char* name, const QString& value) {
        QString clean = value;
        // Line breaks are removed so a value cannot start a new line that Find would read as
        // another field.
        clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        text += name + QByteArray(": ") + clean.toUtf8() + '\n';
    };
    add("Url", Key(entry.strUrl));
    add("Content-Type", entry.strContentType);
    add("Charset", entry.strCharset);
    add("ETag", entry.strETag);
    add("Last-Modified", entry.strLastModified);
    // An invalid time is written as empty, which Find reads back as invalid.
    add("Expires", entry.expires.isValid() ? entry.expires.toUTC().toString(Qt::ISODate) : QString());
    add("Size", QString::number(entry.nSize));
    QFile file(temporary);
    bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    // Saved before close can change errno.
    const int error = errno;
    file.close();
    if (!written || !RenameOver(temporary, BaseName(entry.strUrl) + QStringLiteral(".meta"))) {
        // When the write succeeded, the failure was the rename, and errno is now that of the
        // rename.
        const int failure = written ? errno : error;
        QFile::remove(temporary);
        return WriteErrorToHResult(failure);
    }
    return S_OK;
}

} // namespace lingwin
