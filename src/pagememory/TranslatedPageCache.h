#pragma once

#include "pagememory/CacheJournal.h"
#include "pagememory/PageCache.h"

#include <map>
#include <memory>

namespace lingwin {

struct CPaths;

// The frame's cache of translated pages, one CPageCache per direction, all in
// one folder. Lives as long as the frame; destroying it deletes every file it
// handed out, and what a crashed process left is deleted when the next one
// starts.
//
// The driver's use for one document:
//   file = Lookup(dir, page);                       // empty: translate
//   CreateEntryFile(dir, page, file);               // reserve
//   ...engine writes LocalPath(file)...
//   result == 0 ? Commit(dir, page, file) : Discard(dir, file);
class CTranslatedPageCache {
public:
    explicit CTranslatedPageCache(const QString& directory, CPageCache::NumberSource start = RandomStart);

    // "<cache folder>/cache", the folder every process shares.
    static QString DirectoryFor(const CPaths& paths);
    static quint16 RandomStart();

    QString Lookup(DWORD directionId, const QString& pageUrl) const;
    BOOL CreateEntryFile(DWORD directionId, const QString& pageUrl, QString& fileUrl);
    BOOL CreateTempFile(DWORD directionId, QString& path);
    BOOL Commit(DWORD directionId, const QString& pageUrl, const QString& fileUrl);
    void Discard(DWORD directionId, const QString& file);
    void Remove(DWORD directionId, const QString& pageUrl);

    const QString& Directory() const { return m_strDirectory; }

private:
    CPageCache& Direction(DWORD directionId);

    QString m_strDirectory;
    CPageCache::NumberSource m_start;
    std::unique_ptr<CCacheJournal> m_pJournal; // outlives the caches below
    std::map<DWORD, std::unique_ptr<CPageCache>> m_caches;
};

} // namespace lingwin
