/*
 * Turns the Favorites folder on disk into menu items and remembers, for each command id, what its
 * item opens. BuildTopMenu resets the numbering and the entry map, then BuildFolderMenu lists one
 * folder. Later submenu builds add to the same map with ids that keep counting up, so Lookup and
 * NavigationTarget answer for every item shown since the last reset. Channel folders are resolved
 * through their Desktop.ini and a channel definition, which is read from the disk or from the URL
 * cache.
 */
#include "browser/FavoritesMenu.h"

#include "browser/IniFile.h"
#include "platform/InetErrors.h"
#include "platform/Paths.h"
#include "platform/UrlCache.h"
#include "platform/UrlHelpers.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace lingwin {

namespace {

const QString kEmptyText = QStringLiteral("(Empty)");

// Names in a stable order a person can find things in: the file system's
// own order changes with every rename.
void SortNames(QStringList& names) {
    // The comparison ignores letter case and reads digit runs as numbers, so "Item 2" sorts before
    // "Item 10" and "apple" sits next to "Apple".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

// Keeps at most kMaxUrl - 1 = 2083 characters, so a 3000-character value loses its last 917.
QString Capped(const QString& value) {
    return value.left(CFavoritesMenu::kMaxUrl - 1);
}

} // namespace

QString CFavoritesMenu::FavoritesFolder(const CPaths& paths) {
    if (paths.dataDir.isEmpty())
        return {};
    const QString folder = paths.dataDir + QStringLiteral("/Favorites");
    QDir().mkpath(folder);
    return folder;
}

void CFavoritesMenu::Reset() {
    m_nNextNumber = 1;
    m_entries.clear();
}

QList<CFavoriteMenuItem> CFavoritesMenu::BuildTopMenu(const QString& folder) {
    Reset();
    return BuildFolderMenu(folder);
}

QList<CFavoriteMenuItem> CFavoritesMenu::BuildFolderMenu(const QString& folder) {
    QList<CFavoriteMenuItem> items;
    bool cutShort = false;
    auto add = [&](const CFavoriteEntry& entry, const QString& text) {
        // Ids run from 50201 (number 1) to 51199 (number 999). Once the next id would pass that,
        // the item is dropped and the folder is marked cut short rather than shown as empty.
        if (NextId() > kLastId) {
            cutShort = true;
            return;
        }
        const unsigned id = NextId();
        m_entries.insert(id, entry);
        items.append({id, text, entry.isFolder, true, entry.target, entry.path});
        ++m_nNextNumber;
    };

    if (!folder.isEmpty()) {
        const QDir dir(folder);
        QStringList folders =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
        SortNames(folders);
        for (const QString& name : folders) {
            const QString full = dir.filePath(name);
            // A folder with a usable channel definition becomes a plain item that opens the
            // channel's address. Any other folder becomes a submenu whose target is its own path.
            const QString channel = ChannelUrl(full);
            if (channel.isEmpty())
                add({true, full, full}, name);
            else
                add({false, channel, full}, name);
        }
        QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        SortNames(files);
        for (const QString& name : files) {
            const QString full = dir.filePath(name);
            const QString url = ShortcutUrl(full);
            // Only ".url" shortcuts make items, so other files in the folder are left out.
            if (url.isEmpty())
                continue;
            // The shown text drops the extension, so "News.url" appears as "News".
            add({false, url, full}, name.left(name.lastIndexOf(QLatin1Char('.'))));
        }
    }
    // An empty or unreadable folder, or an empty folder string, gets the single disabled "(Empty)"
    // item. Its id is 50200, and it has no entry in the map.
    if (items.isEmpty() && !cutShort)
        items.append({kEmptyId, kEmptyText, false, false, {}, {}});
    return items;
}

const CFavoriteEntry* CFavoritesMenu::Lookup(unsigned id) const {
    const auto it = m_entries.constFind(id);
    // The pointer refers to the stored entry, so it must not be kept across Reset.
    return it == m_entries.cend() ? nullptr : &it.value();
}

QString CFavoritesMenu::NavigationTarget(unsigned id) const {
    const CFavoriteEntry* entry = Lookup(id);
    // Channel folders are stored with isFolder false, so they return their channel address here.
    return entry && !entry->isFolder ? entry->target : QString();
}

QString CFavoritesMenu::ShortcutUrl(const QString& path) {
    if (path.size() <= 8 || !path.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
        return {};
    // An empty "URL" value, or a file that cannot be read, makes the shortcut point at its own
    // path.
    const QString url =
        Capped(ReadIniString(path, QStringLiteral("InternetShortcut"), QStringLiteral("URL")));
    return url.isEmpty() ? path : url;
}

QString CFavoritesMenu::ChannelUrl(const QString& folder) const {
    const QString ini = folder + QStringLiteral("/Desktop.ini");
    if (!QFileInfo(ini).isFile())
        return {};
    const QString cdf = Capped(ReadIniString(ini, QStringLiteral("Channel"), QStringLiteral("CDFURL")));
    if (cdf.isEmpty())
        return {};
    QString href;
    // Only S_OK counts. A definition without HREF (S_FALSE), or one that fails, leaves the folder
    // a plain submenu. An HREF that is present but empty gives S_OK with an empty address, and the
    // folder is then a submenu too.
    if (ReadChannelHref(cdf, href) != S_OK)
        return {};
    return href;
}

HRESULT CFavoritesMenu::ReadChannelHref(const QString& definitionUrl, QString& href) const {
    href.clear();
    int scheme = -1;
    static const char* const kPrefixes[] = {"file://", "http://", "ftp://"};
    for (int i = 0; i < 3; ++i) {
        if (definitionUrl.startsWith(QLatin1String(kPrefixes[i]))) {
            scheme = i;
            break;
        }
    }
    QString localPath;
    if (scheme == 0) {
        const QString decoded = DisplayUrl(definitionUrl);
        localPath = decoded.mid(int(qstrlen(kPrefixes[0])));
    } else {
        // Only what the cache already holds: opening a menu never goes to the network.
        CUrlCacheEntry entry;
        if (!m_pCache || !m_pCache->Find(definitionUrl, entry))
            return INET_E_RESOURCE_NOT_FOUND;
        localPath = entry.strPath;
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return INET_E_RESOURCE_NOT_FOUND;

    // The whole file must be well formed, as a definition the channel
    // machinery could load; only then does the root's "HREF" count.
    QXmlStreamReader xml(&file);
    bool haveRoot = false;
    bool haveHref = false;
    QString value;
    // Reading continues past the root so that a fault anywhere in the file sets hasError. Only the
    // attributes of the first start element are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !haveRoot) {
            haveRoot = true;
            const QXmlStreamAttributes attributes = xml.attributes();
            haveHref = attributes.hasAttribute(QStringLiteral("HREF"));
            value = attributes.value(QStringLiteral("HREF")).toString();
        }
    }
    // The result is E_FAIL for a malformed file or one with no element at all. It is S_FALSE when
    // the root has no "HREF"; that name matches with letter case.
    if (xml.hasError() || !haveRoot)
        return E_FAIL;
    if (!haveHref)
        return S_FALSE;
    href = value;
    return S_OK;
}

} // namespace lingwin
