/*
 * Runs one fetch on a worker thread and keeps it in step with the caller through one mutex and a
 * few flags. Run marks the download as running unless an early Abort has already finished it, and
 * calls Fetch. Fetch picks by scheme: a local file check, a data-URL decode into the cache, or a
 * CCurlTransfer. Run then stores the result and waits for Release. While running, an abort makes
 * IsFinished true at once and GetResult the default E_ABORT result, and any result reached after
 * that abort is thrown away.
 */
#include "platform/DownloadThread.h"

#include "platform/CurlTransfer.h"
#include "platform/DownloadHelpers.h"
#include "platform/InetErrors.h"
#include "platform/UrlHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace lingwin {

CDownloadThread::CDownloadThread(const QString& url, CUrlCache& cache, const CDownloadSettings& settings)
    : m_strUrl(url), m_cache(cache), m_settings(settings) {
}

// Only a started thread needs stopping: Abort wakes any transfer, and Release lets Run pass its
// final wait, without which join would block for ever.
CDownloadThread::~CDownloadThread() {
    if (!m_thread.joinable())
        return;
    Abort(true);
    Release();
    m_thread.join();
}

// Assigning to a std::thread that is still joinable would call std::terminate, so a second call is
// refused instead.
bool CDownloadThread::CreateThread() {
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CDownloadThread::IsFinished() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // While running, finished means aborted; otherwise it is the stored flag, set by an early
    // Abort or at the end of Run.
    return m_bRunning ? m_abort.load() : m_bFinished;
}

void CDownloadThread::Abort(bool bAbort) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bRunning) {
        if (bAbort) {
            m_abort = true;
            if (m_pTransfer)
                m_pTransfer->Wake();
        }
    } else if (!m_bDone) {
        // Not started yet: the thread will skip the download.
        m_bFinished = bAbort;
        m_abort = bAbort;
    }
}

CDownloadResult CDownloadThread::GetResult() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // The stored result is not final yet, so the default result (hr E_ABORT, empty path) is what
    // an aborted caller sees.
    if (m_bRunning)
        return CDownloadResult{}; // aborted while running: E_ABORT, no path
    return m_result;
}

void CDownloadThread::Release() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock so Run cannot check the flag, miss the notify and sleep for ever.
        m_bReleased = true;
    }
    m_released.notify_all();
}

void CDownloadThread::Run() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An Abort(true) before the start set m_bFinished, so Fetch is skipped but Run still waits
        // for Release.
        if (!m_bFinished)
            m_bRunning = true;
    }
    // Only Run writes m_bRunning, so reading it here without the lock sees this thread's own
    // write.
    if (m_bRunning) {
        CDownloadResult result = Fetch();
        std::lock_guard<std::mutex> lock(m_lock);
        // An abort during Fetch overrides whatever the fetch produced, so the result matches what
        // was reported while it ran.
        if (m_abort.load())
            result = CDownloadResult{};
        m_result = result;
        m_bRunning = false;
        m_bFinished = true;
        m_bDone = true;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    m_released.wait(lock, [this] { return m_bReleased; });
}

CDownloadResult CDownloadThread::Fetch() {
    if (m_strUrl.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return FetchFile();
    if (m_strUrl.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return FetchData();
    static const char* const kNetwork[] = {"http://", "https://", "ftp://"};
    bool network = false;
    for (const char* scheme : kNetwork)
        network = network || m_strUrl.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
    if (!network) {
        CDownloadResult result;
        result.hr = INET_E_UNKNOWN_PROTOCOL;
        return result;
    }
    CCurlTransfer transfer(m_strUrl, m_cache, m_settings, m_abort);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Published under the lock so Abort can wake this transfer.
        m_pTransfer = &transfer;
    }
    if (m_abort.load()) // an abort that came before the transfer could be woken
        transfer.Wake();
    CDownloadResult result = transfer.Run();
    std::lock_guard<std::mutex> lock(m_lock);
    // Cleared before the transfer leaves scope, so Abort never wakes a destroyed object.
    m_pTransfer = nullptr;
    return result;
}

CDownloadResult CDownloadThread::FetchFile() const {
    CDownloadResult result;
    QString path = StripSchemePrefix(m_strUrl);
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) // "file:/x", one slash
        path = DisplayUrl(path.mid(5));
    // "localhost/etc/x" loses nine characters and keeps its slash: "/etc/x".
    if (path.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive))
        path = path.mid(9);
    const QFileInfo info(path);
    // Relative paths, folders and unreadable files all give INET_E_RESOURCE_NOT_FOUND; on success
    // the path is the file itself, not a copy.
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable()) {
        result.hr = INET_E_RESOURCE_NOT_FOUND;
        return result;
    }
    result.hr = S_OK;
    result.strPath = info.absoluteFilePath();
    return result;
}

CDownloadResult CDownloadThread::FetchData() {
    CDownloadResult result;
    QString contentType;
    QByteArray bytes;
    if (!DecodeDataUrl(m_strUrl, contentType, bytes)) {
        result.hr = INET_E_INVALID_URL;
        return result;
    }
    if (bytes.size() > m_settings.nMaxBytes) {
        result.hr = E_FILE_TOO_LARGE;
        return result;
    }
    const QString target = m_cache.CreateDownloadFile();
    if (target.isEmpty()) {
        result.hr = WriteErrorToHResult(errno);
        return result;
    }
    QFile file(target);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    // Taken at once, before close can change errno.
    const int error = errno;
    file.close();
    if (!written) {
        // A partly written file is removed so the cache never keeps it.
        QFile::remove(target);
        result.hr = WriteErrorToHResult(error);
        return result;
    }
    CUrlCacheEntry entry;
    entry.strUrl = m_strUrl;
    entry.strContentType = contentType;
    entry.strCharset = CharsetFromContentType(contentType);
    result.hr = m_cache.Store(target, entry);
    // Only S_OK copies the stored path and type into the result.
    if (result.hr == S_OK) {
        result.strPath = entry.strPath;
        result.strContentType = entry.strContentType;
        result.strCharset = entry.strCharset;
    }
    return result;
}

} // namespace lingwin
