/*
 * Writes internet shortcut files (".url" files holding an "InternetShortcut" section) for the
 * desktop and for favorites. MakeFileName turns a title or address into a file name. WriteShortcut
 * builds the path, asks before replacing an existing file and writes through WriteIniString.
 * CreateDesktopShortcut and AddFavorite are the two commands built on it, and FavoriteFolders
 * lists the folders a favorite may be put in.
 */
#include "browser/InternetShortcut.h"

#include "app/PromptService.h"
#include "browser/IniFile.h"
#include "lingwin/StringTable.h"
#include "platform/UrlHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <functional>

namespace lingwin {

namespace {
constexpr unsigned IDS_SHORTCUT_ON_DESKTOP = 103;
constexpr unsigned IDS_SHORTCUT_EXISTS = 104;
constexpr int kMaxFileName = 256;
} // namespace

QString MakeFileName(const QString& text, bool replaceInvalid) {
    QString name = text;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype question = name.indexOf(QLatin1Char('?'));
    // A "?" at position 0 is kept, so a text that is only a query is not cut to nothing.
    if (question > 0)
        name = name.left(question);
    if (replaceInvalid) {
        for (QChar& c : name) {
            if (QStringLiteral("\\/:*?\"<>|").contains(c))
                c = QLatin1Char('_');
        }
    }
    // Never half a character outside the basic plane at the cut.
    const qsizetype keep = name.size() > kMaxFileName && name[kMaxFileName - 1].isHighSurrogate()
                               ? kMaxFileName - 1
                               : kMaxFileName;
    // A 300-character name keeps 256 characters, or 255 when the 256th is the first half of a
    // surrogate pair.
    return name.left(keep);
}

ShortcutResult WriteShortcut(const QString& name, const QString& url, const QString& folder,
                             bool overwriteWithoutAsking, IPromptService& prompts) {
    QString file = folder;
    // A separator is added only to a non-empty folder that lacks one. An empty folder gives just
    // "name.url", which is relative to the working directory.
    if (!file.isEmpty() && !file.endsWith(QLatin1Char('/')) && !file.endsWith(QLatin1Char('\\')))
        file += QLatin1Char('/');
    file += name + QStringLiteral(".url");
    // The user is asked only when the file already exists, and any answer other than Yes leaves
    // the file alone.
    if (!overwriteWithoutAsking && QFileInfo::exists(file) &&
        prompts.Ask(LoadString(IDS_SHORTCUT_EXISTS), IPromptService::YesNo, IPromptService::Question) !=
            IPromptService::AnswerYes)
        return ShortcutResult::Declined;
    // The write keeps the other keys and sections of an existing file and replaces only "URL".
    return WriteIniString(file, QStringLiteral("InternetShortcut"), QStringLiteral("URL"), url)
               ? ShortcutResult::Written
               : ShortcutResult::Failed;
}

ShortcutResult CreateDesktopShortcut(const QString& title, const QString& url, const QString& desktopFolder,
                                     IPromptService& prompts) {
    // The confirmation comes before any name is made, so Cancel leaves the disk untouched.
    if (prompts.Ask(LoadString(IDS_SHORTCUT_ON_DESKTOP), IPromptService::OkCancel,
                    IPromptService::Information) != IPromptService::AnswerOk)
        return ShortcutResult::Declined;
    // An untitled page would otherwise become a hidden ".url" file.
    QString name = MakeFileName(title, true).trimmed();
    if (name.isEmpty())
        name = MakeFileName(url, true).trimmed();
    if (name.isEmpty())
        name = MakeFileName(QUrl(url).host(), true);
    // Failed here means no name could be made; the user has already confirmed by then.
    if (name.isEmpty())
        return ShortcutResult::Failed;
    return WriteShortcut(name, url, desktopFolder, false, prompts);
}

QStringList FavoriteFolders(const QString& root) {
    // The root itself, as "", leads the list even when `root` is empty or cannot be read.
    QStringList folders{QString()};
    std::function<void(const QString&)> walk = [&](const QString& relative) {
        QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
        // Each level is sorted by name, ignoring case, and walked depth first: subfolders "b" and
        // "A/x" give "", "A", "A/x", "b".
        QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            const QString sub = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            // A channel folder is an item of the menu, not a place for favorites.
            if (QFileInfo(dir.filePath(name) + QStringLiteral("/Desktop.ini")).isFile() &&
                !ReadIniString(dir.filePath(name) + QStringLiteral("/Desktop.ini"), QStringLiteral("Channel"),
                               QStringLiteral("CDFURL"))
                     .isEmpty())
                continue;
            if (QFileInfo(dir.filePath(name)).isSymLink())
                continue; // a link back up would never end
            // Skipped folders are never walked, so nothing below a channel folder or a link is
            // offered.
            folders << sub;
            walk(sub);
        }
    };
    if (!root.isEmpty())
        walk(QString());
    return folders;
}

ShortcutResult AddFavorite(const QString& name, const QString& url, const QString& root,
                           const QString& subFolder, IPromptService& prompts) {
    const QString fileName = MakeFileName(name, true).trimmed();
    if (fileName.isEmpty() || root.isEmpty())
        return ShortcutResult::Failed;
    // The chosen folder must stay inside the Favorites folder.
    const QString folder = QDir::cleanPath(subFolder.isEmpty() ? root : root + QLatin1Char('/') + subFolder);
    const QString cleanRoot = QDir::cleanPath(root);
    // Comparing with the root plus "/" stops a sibling such as "Favorites2" from passing as being
    // inside "Favorites".
    if (folder != cleanRoot && !folder.startsWith(cleanRoot + QLatin1Char('/')))
        return ShortcutResult::Failed;
    return WriteShortcut(fileName, NormalizeUrl(url), folder, false, prompts);
}

} // namespace lingwin
