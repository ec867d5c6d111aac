/*
 * Run answers from the URL cache when offline or when the cached entry is still fresh, and
 * otherwise calls Transfer. Transfer downloads into a new cache file through a libcurl multi
 * handle polled on the calling thread. The header and body callbacks receive this object: headers
 * fill the validator and freshness fields, the body goes straight to m_fd, and both stamp the
 * activity time the stall check reads. Wake reaches the multi handle only under m_wakeLock, which
 * Transfer holds while publishing and clearing it. A 304 refreshes the cached entry, and any other
 * success is stored as a new one.
 */
#include "platform/CurlTransfer.h"

#include "platform/DownloadHelpers.h"
#include "platform/InetErrors.h"

#include <QFile>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace lingwin {

namespace {

// A steady clock, so changes to the wall clock cannot disturb the stall timer.
qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void InitCurlOnce() {
    static std::once_flag once;
    // call_once runs the process-wide libcurl setup a single time, even when transfers start on
    // several threads together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HRESULT CurlCodeToHResult(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return S_OK;
    case CURLE_ABORTED_BY_CALLBACK:
        return E_ABORT;
    case CURLE_FILESIZE_EXCEEDED:
        return E_FILE_TOO_LARGE;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
        return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return INET_E_CONNECTION_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS:
        return INET_E_REDIRECT_FAILED;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_URL_MALFORMAT:
        return INET_E_INVALID_URL;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
        return E_ACCESSDENIED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return INET_E_SECURITY_PROBLEM;
    default:
        return INET_E_DOWNLOAD_FAILURE;
    }
}

CDownloadResult FromCache(const CUrlCacheEntry& entry, long status = 0) {
    CDownloadResult result;
    result.hr = S_OK;
    result.strPath = entry.strPath;
    result.strContentType = entry.strContentType;
    result.strCharset = entry.strCharset;
    result.nHttpStatus = status;
    result.bFromCache = true;
    return result;
}

CDownloadResult Failure(HRESULT hr, long status = 0) {
    CDownloadResult result;
    result.hr = hr;
    result.nHttpStatus = status;
    return result;
}

} // namespace

CCurlTransfer::CCurlTransfer(const QString& url, CUrlCache& cache, const CDownloadSettings& settings,
                             const std::atomic<bool>& abort)
    : m_strUrl(url), m_cache(cache), m_settings(settings), m_abort(abort) {
    InitCurlOnce();
}

CCurlTransfer::~CCurlTransfer() = default;

void CCurlTransfer::Wake() {
    std::lock_guard<std::mutex> lock(m_wakeLock);
    // m_multi is null before and after the polling loop, so a Wake then does nothing; the loop
    // checks the abort flag before its first poll anyway.
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

CDownloadResult CCurlTransfer::Run() {
    CUrlCacheEntry cached;
    const bool haveCached = m_cache.Find(m_strUrl, cached);
    if (m_settings.bOffline)
        return haveCached ? FromCache(cached) : Failure(INET_E_DATA_NOT_AVAILABLE);
    // A cached entry with no valid expiry time is always revalidated over the network.
    if (haveCached && cached.expires.isValid() && cached.expires > m_cache.Now())
        return FromCache(cached);
    return Transfer(haveCached ? &cached : nullptr);
}

size_t CCurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CCurlTransfer*>(self);
    const size_t n = size * count;
    t->m_lastActivityMs = NowMs();
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // libcurl hands over each header line separately, the status line included; returning n tells
    // it the line was accepted.
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or an interim one): forget the last one's headers.
        t->m_strETag.clear();
        t->m_strLastModified.clear();
        t->m_strCacheControl.clear();
        t->m_strExpires.clear();
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    // A line with no name before a colon, such as the empty line that ends the headers, is
    // skipped.
    if (colon <= 0)
        return n;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QString value = QString::fromLatin1(line.mid(colon + 1).trimmed());
    // Repeated Cache-Control headers are joined so that FreshUntil sees every directive:
    // "no-cache" followed by "max-age=60" becomes "no-cache,max-age=60".
    if (name == "etag")
        t->m_strETag = value;
    else if (name == "last-modified")
        t->m_strLastModified = value;
    else if (name == "cache-control")
        t->m_strCacheControl = t->m_strCacheControl.isEmpty() ? value : t->m_strCacheControl + u',' + value;
    else if (name == "expires")
        t->m_strExpires = value;
    return n;
}

size_t CCurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CCurlTransfer*>(self);
    const size_t n = size * count;
    t->m_lastActivityMs = NowMs();
    // Returning 0 makes libcurl stop with CURLE_WRITE_ERROR; the flags set here let Transfer tell
    // an abort, an oversized body and a disk error apart.
    if (t->m_abort.load())
        return 0;
    // With a 1000-byte limit, 900 bytes received and a 200-byte chunk, 1100 > 1000 stops the
    // transfer before any of that chunk is written.
    if (t->m_nReceived + static_cast<qint64>(n) > t->m_settings.nMaxBytes) {
        t->m_bTooLarge = true;
        return 0;
    }
    size_t done = 0;
    // Short writes are continued and EINTR is retried; m_nReceived grows only once the whole chunk
    // is written.
    while (done < n) {
        const ssize_t w = ::write(t->m_fd, data + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            t->m_writeError = errno;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    t->m_nReceived += static_cast<qint64>(n);
    return n;
}

int CCurlTransfer::OnProgress(void* self, long long, long long, long long, long long) {
    // The abort point: a non-zero answer makes libcurl give the transfer up.
    return static_cast<CCurlTransfer*>(self)->m_abort.load() ? 1 : 0;
}

CDownloadResult CCurlTransfer::Transfer(const CUrlCacheEntry* cached) {
    const QString target = m_cache.CreateDownloadFile();
    if (target.isEmpty())
        return Failure(WriteErrorToHResult(errno));
    // There is no O_CREAT, because the cache already made the file; a failed open removes it again
    // so no empty file is left behind.
    m_fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        QFile::remove(target);
        return Failure(WriteErrorToHResult(error));
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    const QByteArray url = CUrlCache::Key(m_strUrl).toUtf8();
    const QByteArray proxy = m_settings.strProxy.toUtf8();
    const QByteArray agent = m_settings.strUserAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Only HTTP, HTTPS and FTP may be fetched, and redirects may only lead to those.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(m_settings.nMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    // An empty encoding string lets libcurl offer every encoding it supports and decode the body,
    // so the file holds the decoded bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.nConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_settings.nMaxBytes));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CCurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CCurlTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CCurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The case-insensitive "http" prefix matches both http and https; FTP gets no conditional
    // headers and no status mapping.
    const bool http = m_strUrl.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    if (cached && http) {
        if (!cached->strETag.isEmpty())
            headers =
                curl_slist_append(headers, ("If-None-Match: " + cached->strETag.toLatin1()).constData());
        if (!cached->strLastModified.isEmpty())
            headers = curl_slist_append(
                headers, ("If-Modified-Since: " + cached->strLastModified.toLatin1()).constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }

    curl_multi_add_handle(multi, easy);
    {
        // Published under the lock so that Wake sees either null or a handle that is attached and
        // ready.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_multi = multi;
    }
    m_lastActivityMs = NowMs();
    HRESULT hr = S_OK;
    bool done = false;
    CURLcode code = CURLE_OK;
    while (!done) {
        // The flag is checked first in each round, so an abort set before m_multi was published is
        // still caught.
        if (m_abort.load()) {
            hr = E_ABORT;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            hr = INET_E_DOWNLOAD_FAILURE;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        // Only the callbacks push m_lastActivityMs forward: with a 30000 ms limit, 30001 ms
        // without header or body data ends the transfer as a timeout, even while it is still
        // connecting.
        if (NowMs() - m_lastActivityMs > m_settings.nStallTimeoutMs) {
            hr = INET_E_CONNECTION_TIMEOUT;
            break;
        }
        // Waits up to 100 ms for socket activity; curl_multi_wakeup from Wake ends the wait early.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    {
        // Cleared before the handles are freed, so Wake never touches a freed multi handle.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_multi = nullptr;
    }

    long status = 0;
    char* contentType = nullptr;
    // Read before the easy handle is cleaned up, because the content-type string belongs to the
    // handle.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    m_strContentType = contentType ? QString::fromLatin1(contentType) : QString();
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);

    if (done && hr == S_OK) {
        // A write error has three possible sources in OnBody: the size limit, a failed write with
        // its errno, or otherwise the abort flag.
        if (code == CURLE_WRITE_ERROR)
            hr =
                m_bTooLarge ? E_FILE_TOO_LARGE : (m_writeError ? WriteErrorToHResult(m_writeError) : E_ABORT);
        else
            hr = CurlCodeToHResult(code);
        // libcurl returns success for HTTP error statuses by default, so the status is mapped
        // separately; 304 stays S_OK.
        if (hr == S_OK && http)
            hr = HttpStatusToHResult(status);
    }
    // Synced only on success; EINVAL, which fsync returns for descriptors that cannot be synced,
    // is not counted as a failure.
    if (hr == S_OK && ::fsync(m_fd) != 0 && errno != EINVAL)
        hr = WriteErrorToHResult(errno);
    if (::close(m_fd) != 0 && hr == S_OK)
        hr = WriteErrorToHResult(errno);
    m_fd = -1;
    // An abort raised after libcurl finished still wins, and the file is removed below.
    if (m_abort.load())
        hr = E_ABORT;
    if (hr != S_OK) {
        QFile::remove(target);
        return Failure(hr, status);
    }

    // Only the last answer's headers count here, since OnHeader clears them at each status line.
    const QDateTime fresh = FreshUntil(m_strCacheControl, m_strExpires, m_cache.Now());
    // A 304 to the conditional request removes the empty new file and gives the cached entry the
    // new expiry, plus any validators the server sent again.
    if (http && status == 304 && cached) {
        QFile::remove(target);
        CUrlCacheEntry refreshed = *cached;
        refreshed.expires = fresh;
        if (!m_strETag.isEmpty())
            refreshed.strETag = m_strETag;
        if (!m_strLastModified.isEmpty())
            refreshed.strLastModified = m_strLastModified;
        m_cache.Refresh(refreshed); // a stale record only costs a full download next time
        return FromCache(refreshed, status);
    }
    if (http && status == 304) {
        // "Not modified" for a request we did not make conditional: nothing to hand back.
        QFile::remove(target);
        return Failure(INET_E_DOWNLOAD_FAILURE, status);
    }

    CUrlCacheEntry entry;
    entry.strUrl = m_strUrl;
    entry.strContentType = m_strContentType;
    entry.strCharset = CharsetFromContentType(m_strContentType);
    entry.strETag = m_strETag;
    entry.strLastModified = m_strLastModified;
    entry.expires = fresh;
    hr = m_cache.Store(target, entry);
    if (hr != S_OK)
        return Failure(hr, status);
    CDownloadResult result;
    result.hr = S_OK;
    result.strPath = entry.strPath;
    result.strContentType = entry.strContentType;
    result.strCharset = entry.strCharset;
    result.nHttpStatus = status;
    return result;
}

} // namespace lingwin
