#pragma once

#include "platform/HResult.h"

#include <QList>
#include <QMap>
#include <QString>

namespace lingwin {

class CUrlCache;
struct CPaths;

// What a favorites command id stands for.
struct CFavoriteEntry {
    bool isFolder = false; // a plain subfolder, filled when its submenu opens
    QString target;        // the address it opens; for a folder, its full path
    QString path;          // the file or folder on disk (the window takes its icon from it)
};

// One item of a built favorites menu, in display order. A folder item
// becomes a submenu whose contents the window asks for when it opens.
struct CFavoriteMenuItem {
    unsigned id = 0;
    QString text;
    bool isFolder = false;
    bool enabled = true;
    QString target;
    QString path;
};

// Builds the favorites menus from the Favorites folder: subfolders and
// channel folders first, then internet shortcuts, each part by name. The
// menu is rebuilt from the disk each time the top menu opens; the map from
// command id to entry lives until the next reset, and submenus opened in
// between go on numbering from where the last build stopped.
class CFavoritesMenu {
public:
    static constexpr unsigned kEmptyId = 50200; // the disabled "(Empty)" item
    static constexpr unsigned kFirstId = 50201;
    static constexpr unsigned kLastId = 51199; // the next ids belong to the subject templates
    static constexpr int kMaxUrl = 2084;       // characters, counting the terminator the files were made for

    // `cache` is where channel definitions named by web addresses are looked
    // for (they are never downloaded here); null means none are found.
    explicit CFavoritesMenu(const CUrlCache* cache = nullptr) : m_pCache(cache) {}

    // The Favorites folder below the data folder, made when missing.
    static QString FavoritesFolder(const CPaths& paths);

    // Forgets every entry and starts numbering at 50201 again.
    void Reset();
    // Reset, then the items of `folder`: what follows the fixed head of the top menu.
    QList<CFavoriteMenuItem> BuildTopMenu(const QString& folder);
    // The items of one folder, "(Empty)" when it shows nothing. Stops adding
    // items once 51199 is used; a folder cut short that way gets no "(Empty)".
    QList<CFavoriteMenuItem> BuildFolderMenu(const QString& folder);

    // The entry of a command id, or null.
    const CFavoriteEntry* Lookup(unsigned id) const;
    // The address a command opens: empty for "(Empty)", folders and unknown ids.
    QString NavigationTarget(unsigned id) const;
    // Whether a command id is enabled: all of 50200-51199 but 50200.
    static bool IsCommandEnabled(unsigned id) { return id != kEmptyId; }
    static bool IsFavoriteCommand(unsigned id) { return id >= kEmptyId && id <= kLastId; }

    // The address of an internet shortcut (".url" in any letter case): its
    // "URL" value, or the file's own path when that is empty. Empty for other files.
    static QString ShortcutUrl(const QString& path);
    // The address a channel folder opens, or empty when it is no channel or
    // its definition cannot be read.
    QString ChannelUrl(const QString& folder) const;
    // The "HREF" attribute of a channel definition's root element. A "file://"
    // address is read from the disk; any other from the URL cache.
    HRESULT ReadChannelHref(const QString& definitionUrl, QString& href) const;

private:
    unsigned NextId() const { return kEmptyId + m_nNextNumber; }

    const CUrlCache* m_pCache;
    unsigned m_nNextNumber = 1;
    QMap<unsigned, CFavoriteEntry> m_entries;
};

} // namespace lingwin
