#pragma once

#include "platform/DownloadTypes.h"
#include "platform/UrlCache.h"

#include <atomic>
#include <mutex>

namespace lingwin {

// One network download of one address into the URL cache with libcurl,
// asking the server only for a newer copy when the cache holds one. Runs on
// the calling thread; another thread stops it with Wake after setting the
// abort flag, and it returns at once with E_ABORT.
class CCurlTransfer {
public:
    CCurlTransfer(const QString& url, CUrlCache& cache, const CDownloadSettings& settings,
                  const std::atomic<bool>& abort);
    ~CCurlTransfer();
    CCurlTransfer(const CCurlTransfer&) = delete;
    CCurlTransfer& operator=(const CCurlTransfer&) = delete;

    // The cached entry when it may be used, else the download. Blocks.
    CDownloadResult Run();
    // Interrupts the wait for the network so the abort flag is seen at once.
    // Safe from any thread, at any time.
    void Wake();

private:
    CDownloadResult Transfer(const CUrlCacheEntry* cached);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, long long, long long, long long, long long);

    QString m_strUrl;
    CUrlCache& m_cache;
    CDownloadSettings m_settings;
    const std::atomic<bool>& m_abort;

    std::mutex m_wakeLock; // guards m_multi against Wake while it is torn down
    void* m_multi = nullptr;

    // State of the running transfer, touched only by its own thread.
    int m_fd = -1;
    qint64 m_nReceived = 0;
    int m_writeError = 0;
    bool m_bTooLarge = false;
    QString m_strContentType;
    QString m_strETag;
    QString m_strLastModified;
    QString m_strCacheControl;
    QString m_strExpires;
    qint64 m_lastActivityMs = 0;
};

} // namespace lingwin
