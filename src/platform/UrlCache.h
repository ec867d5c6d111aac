#pragma once

#include "platform/HResult.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace lingwin {

// What the URL cache knows about one downloaded document.
struct CUrlCacheEntry {
    QString strUrl;
    QString strPath; // the document's bytes, as the server sent them (decoded from any transfer coding)
    QString strContentType;
    QString strCharset; // from the Content-Type header, lower case; empty when none was given
    QString strETag;
    QString strLastModified;
    QDateTime expires; // fresh until then without asking the server; invalid: always ask
    qint64 nSize = 0;
};

// The folder of downloaded documents, shared by every process of the program:
// one body file and one record file per address, each replaced whole by
// a rename so another process never sees half of one. Safe to use from
// several threads.
class CUrlCache {
public:
    using Clock = std::function<QDateTime()>;

    // `directory` is created (0700) when missing; files are made 0600.
    explicit CUrlCache(
        const QString& directory, Clock clock = [] { return QDateTime::currentDateTimeUtc(); });

    const QString& Directory() const { return m_strDirectory; }
    QDateTime Now() const { return m_clock(); }

    // The entry for the address (its fragment ignored), or false when there is
    // none or its body does not match its record.
    bool Find(const QString& url, CUrlCacheEntry& entry) const;

    // A new empty file in the cache folder to download into; empty on failure.
    QString CreateDownloadFile() const;
    // Makes `downloadedFile` the body of the entry and writes its record;
    // fills entry.strPath and entry.nSize. The downloaded file is gone afterwards
    // whatever the result.
    HRESULT Store(const QString& downloadedFile, CUrlCacheEntry& entry);
    // Rewrites the record only (a "not modified" answer refreshed it).
    HRESULT Refresh(const CUrlCacheEntry& entry);

    // The key of an address: the address without its fragment.
    static QString Key(const QString& url);

private:
    QString BaseName(const QString& url) const;
    HRESULT WriteRecord(const CUrlCacheEntry& entry) const;

    QString m_strDirectory;
    Clock m_clock;
};

// Maps a failed write's errno to a result code: a full disk is told apart.
HRESULT WriteErrorToHResult(int error);

} // namespace lingwin
