#pragma once

#include <platform/RegistryTypes.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace lingwin {

class CCacheJournal;

// The translations of one direction: which file holds the translation of
// which page address. Addresses are compared without regard to case. The
// files live in a folder shared with other directions and other processes,
// named "TRD" + four hex digits, made unique by exclusive creation. Every
// file this object handed out, committed or not, is deleted when it is
// destroyed.
class CPageCache {
public:
    // Where the search for a free number starts (1 to 65535; 0 counts as 1).
    using NumberSource = std::function<quint16()>;

    // `journal` (may be null) is told of every file made and deleted, so the
    // files outlive no crash of this process.
    CPageCache(const QString& directory, NumberSource start, CCacheJournal* journal = nullptr);
    ~CPageCache();
    CPageCache(const CPageCache&) = delete;
    CPageCache& operator=(const CPageCache&) = delete;

    // The file address ("file://" + path) of the page's translation, or empty.
    QString Lookup(const QString& pageUrl) const;
    // Reserves a new empty ".htm" file for a translation; not recorded until
    // Commit. The page address plays no part in the name.
    BOOL CreateEntryFile(const QString& pageUrl, QString& fileUrl);
    // Reserves a new empty ".tmp" file for a source copy; give it back with Discard.
    BOOL CreateTempFile(QString& path);
    // Records a reserved file as the page's translation, deleting the file it
    // replaces. FALSE for a file this cache did not hand out.
    BOOL Commit(const QString& pageUrl, const QString& fileUrl);
    // Deletes a reserved file that will not be committed (a failed or stopped
    // translation, a used source copy). Takes a file address or a path.
    void Discard(const QString& file);
    // Deletes the page's translation and forgets it.
    void Remove(const QString& pageUrl);
    // Deletes every file this cache handed out and forgets them all.
    void Clear();

    int Count() const { return static_cast<int>(m_entries.size()); }
    const QString& Directory() const { return m_strDirectory; }

    // "file://" + path, and back.
    static QString FileUrl(const QString& path);
    static QString LocalPath(const QString& fileUrl);

private:
    BOOL CreateUnique(const QString& extension, QString& path);
    void DeleteFile(const QString& path);
    static QString Key(const QString& pageUrl) { return pageUrl.toCaseFolded(); }

    QString m_strDirectory;
    NumberSource m_start;
    CCacheJournal* m_pJournal = nullptr;
    QHash<QString, QString> m_entries; // folded page address -> file address
    QSet<QString> m_reserved;          // paths handed out and not committed
};

// Creates the folder (and its parents) with the folder itself private to the user.
bool EnsurePrivateDirectory(const QString& directory);

} // namespace lingwin
