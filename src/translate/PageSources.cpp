/*
 * Adapts the translated-page cache and the download worker to the interfaces the translation run
 * calls. The cache adapter passes each call on, converting the direction to a DWORD. The fetcher
 * starts a download thread for an address and keeps the UI event loop running until the thread
 * finishes or the caller says stop. It then reports the cached file path and charset, and keeps
 * the HRESULT for status text.
 */
#include "translate/PageSources.h"

#include <pagememory/TranslatedPageCache.h>
#include <platform/DownloadThread.h>
#include <platform/UrlHelpers.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace lingwin {

QString CPageCacheAdapter::Lookup(std::int32_t direction, const QString& address) {
    return m_cache.Lookup(DWORD(direction), address);
}

QString CPageCacheAdapter::Reserve(std::int32_t direction, const QString& address) {
    QString file;
    // Discard is given no direction, so it uses the one from the most recent Reserve.
    m_lastDirection = direction;
    return m_cache.CreateEntryFile(DWORD(direction), address, file) ? file : QString();
}

void CPageCacheAdapter::Commit(std::int32_t direction, const QString& address, const QString& file) {
    m_cache.Commit(DWORD(direction), address, file);
}

void CPageCacheAdapter::Discard(const QString& file) { m_cache.Discard(DWORD(m_lastDirection), file); }

void CPageCacheAdapter::Remove(std::int32_t direction, const QString& address) {
    m_cache.Remove(DWORD(direction), address);
}

QString CPageCacheAdapter::TemporaryFile(std::int32_t direction) {
    QString path;
    return m_cache.CreateTempFile(DWORD(direction), path) ? path : QString();
}

ISourceFetcher::Result CDownloadSourceFetcher::Fetch(const QString& address, const std::function<bool()>& keepGoing) {
    Result result;
    // The page key of a local file has lost a slash; the worker wants the file itself.
    const QString url = address.startsWith(QLatin1String("file:"))
                            ? QStringLiteral("file://") + LocalPathFromAddress(address)
                            : address;
    CDownloadSettings settings;
    // An unset offline callback means online.
    settings.bOffline = m_offline && m_offline();
    CDownloadThread worker(url, m_cache, settings);
    if (!worker.CreateThread()) {
        m_lastError = E_FAIL;
        return result;
    }
    QTimer tick; // bounds each sleep, so the worker is looked at often
    // WaitForMoreEvents blocks until some event arrives; this timer makes sure one arrives every 5
    // ms.
    tick.start(5);
    while (!worker.IsFinished()) {
        if (!keepGoing()) {
            // The result is still read after aborting, so `m_lastError` records how the cancelled
            // download ended.
            worker.Abort(true);
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    const CDownloadResult r = worker.GetResult();
    worker.Release();
    m_lastError = r.hr;
    if (FAILED(r.hr) || r.strPath.isEmpty())
        return result;
    result.ok = true;
    result.path = r.strPath;
    result.charset = r.strCharset;
    return result;
}

} // namespace lingwin
