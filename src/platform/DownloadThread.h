#pragma once

#include "platform/DownloadTypes.h"
#include "platform/UrlCache.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lingwin {

class CCurlTransfer;

// Fetches one document into a local file on a thread of its own, so the
// caller can keep its window alive and give up at any moment:
//
//   CDownloadThread worker(url, urlCache, settings);
//   if (!worker.CreateThread()) -> unavailable
//   while (!worker.IsFinished()) { pump; if stopped: worker.Abort(true); }
//   CDownloadResult r = worker.GetResult(); worker.Release();
//
// http, https and ftp go through the URL cache; "data:" addresses are decoded
// into it; "file:" addresses give the local path itself. The destructor stops
// and joins the thread, so the object may be destroyed at any time.
class CDownloadThread {
public:
    CDownloadThread(const QString& url, CUrlCache& cache, const CDownloadSettings& settings = {});
    ~CDownloadThread();
    CDownloadThread(const CDownloadThread&) = delete;
    CDownloadThread& operator=(const CDownloadThread&) = delete;

    // Starts the thread; false when it cannot be started.
    bool CreateThread();
    // True once the download has ended, or at once after an abort.
    bool IsFinished() const;
    // While the download runs, asks it to stop: the network wait is woken at
    // once. Before it has started, true skips it. After it ended, no effect.
    void Abort(bool bAbort = true);
    // Final once IsFinished is true. After an abort: E_ABORT and no path.
    CDownloadResult GetResult() const;
    HRESULT GetStatus() const { return GetResult().hr; }
    QString GetPath() const { return GetResult().strPath; }
    // The caller has read the result; the thread may end.
    void Release();

private:
    void Run();
    CDownloadResult Fetch();
    CDownloadResult FetchData();
    CDownloadResult FetchFile() const;

    const QString m_strUrl;
    CUrlCache& m_cache;
    const CDownloadSettings m_settings;

    mutable std::mutex m_lock; // guards everything below but the thread itself
    std::condition_variable m_released;
    bool m_bFinished = false;
    bool m_bRunning = false; // a download is under way: abort goes to it
    bool m_bReleased = false;
    bool m_bDone = false; // the download ran; its result stands
    std::atomic<bool> m_abort{false};
    CCurlTransfer* m_pTransfer = nullptr;
    CDownloadResult m_result;

    std::thread m_thread;
};

} // namespace lingwin
