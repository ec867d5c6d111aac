#pragma once

#include "translate/DriverHost.h"

#include <platform/UrlCache.h>

#include <functional>

namespace lingwin {

class CTranslatedPageCache;

// The translated-page cache as the translation run uses it.
class CPageCacheAdapter : public IPageCache {
public:
    explicit CPageCacheAdapter(CTranslatedPageCache& cache) : m_cache(cache) {}
    QString Lookup(std::int32_t direction, const QString& address) override;
    QString Reserve(std::int32_t direction, const QString& address) override;
    void Commit(std::int32_t direction, const QString& address, const QString& file) override;
    void Discard(const QString& file) override;
    void Remove(std::int32_t direction, const QString& address) override;
    QString TemporaryFile(std::int32_t direction) override;

private:
    CTranslatedPageCache& m_cache;
    std::int32_t m_lastDirection = 0;
};

// A document's HTML as delivered: downloaded on the worker thread into the
// URL cache (or served from it), a local file as it is, a data: address
// decoded. The wait goes on only while the run does.
class CDownloadSourceFetcher : public ISourceFetcher {
public:
    CDownloadSourceFetcher(CUrlCache& cache, std::function<bool()> offline)
        : m_cache(cache), m_offline(std::move(offline)) {}
    Result Fetch(const QString& address, const std::function<bool()>& keepGoing) override;
    // Why the last fetch failed (an HRESULT), for the status text.
    HRESULT LastError() const { return m_lastError; }

private:
    CUrlCache& m_cache;
    std::function<bool()> m_offline;
    HRESULT m_lastError = S_OK;
};

} // namespace lingwin
