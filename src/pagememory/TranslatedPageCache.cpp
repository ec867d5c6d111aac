/*
 * Routes each call to the CPageCache of its direction number, creating that cache on first use.
 * All caches share one folder, one number source and one journal. The folder is made before the
 * journal, and of the direction calls only Lookup never creates a cache.
 */
#include "pagememory/TranslatedPageCache.h"

#include <platform/Paths.h>

#include <QRandomGenerator>

namespace lingwin {

CTranslatedPageCache::CTranslatedPageCache(const QString& directory, CPageCache::NumberSource start)
    : m_strDirectory(directory), m_start(std::move(start)) {
    // The folder must exist before the journal's constructor runs, because that constructor works
    // inside it.
    EnsurePrivateDirectory(m_strDirectory);
    m_pJournal = std::make_unique<CCacheJournal>(m_strDirectory);
}

QString CTranslatedPageCache::DirectoryFor(const CPaths& paths) {
    return paths.cacheDir + QStringLiteral("/cache");
}

quint16 CTranslatedPageCache::RandomStart() {
    // Processes that start together should not all probe the same numbers.
    return static_cast<quint16>(QRandomGenerator::global()->bounded(1, 65536));
}

CPageCache& CTranslatedPageCache::Direction(DWORD directionId) {
    // operator[] inserts an empty pointer for a new direction, which is filled here; later calls
    // reuse the same cache.
    std::unique_ptr<CPageCache>& cache = m_caches[directionId];
    if (!cache)
        cache = std::make_unique<CPageCache>(m_strDirectory, m_start, m_pJournal.get());
    return *cache;
}

QString CTranslatedPageCache::Lookup(DWORD directionId, const QString& pageUrl) const {
    const auto it = m_caches.find(directionId);
    // An unknown direction gives an empty string without creating a cache.
    return it == m_caches.end() ? QString() : it->second->Lookup(pageUrl);
}

BOOL CTranslatedPageCache::CreateEntryFile(DWORD directionId, const QString& pageUrl, QString& fileUrl) {
    return Direction(directionId).CreateEntryFile(pageUrl, fileUrl);
}

BOOL CTranslatedPageCache::CreateTempFile(DWORD directionId, QString& path) {
    return Direction(directionId).CreateTempFile(path);
}

BOOL CTranslatedPageCache::Commit(DWORD directionId, const QString& pageUrl, const QString& fileUrl) {
    return Direction(directionId).Commit(pageUrl, fileUrl);
}

void CTranslatedPageCache::Discard(DWORD directionId, const QString& file) {
    // Discard or Remove on a direction never used creates an empty cache for it, which then has
    // nothing to delete.
    Direction(directionId).Discard(file);
}

void CTranslatedPageCache::Remove(DWORD directionId, const QString& pageUrl) {
    Direction(directionId).Remove(pageUrl);
}

} // namespace lingwin
