#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

class IPromptService;

// A file name made of a page title or address: only what follows the last
// slash, nothing from the first "?" on (unless the text starts with it),
// optionally with the characters no file name may hold turned into "_",
// and at most 256 characters.
QString MakeFileName(const QString& text, bool replaceInvalid);

// What WriteShortcut did.
enum class ShortcutResult {
    Written,
    Declined, // a file of that name exists and the user kept it
    Failed,   // the file could not be written
};

// Writes `folder`/`name`.url with "URL" in section "InternetShortcut",
// keeping any other keys of an existing file. Unless `overwriteWithoutAsking`,
// an existing file is replaced only after the user says Yes to string 104.
ShortcutResult WriteShortcut(const QString& name, const QString& url, const QString& folder,
                             bool overwriteWithoutAsking, IPromptService& prompts);

// The whole desktop-shortcut command after the page exists: asks string 103
// (OK/Cancel), then writes a shortcut named after the title into `desktopFolder`.
ShortcutResult CreateDesktopShortcut(const QString& title, const QString& url, const QString& desktopFolder,
                                     IPromptService& prompts);

// Every folder below `root` a favorite can be put in, as paths relative to
// it, "" (the root itself) first and the rest by name, depth first.
QStringList FavoriteFolders(const QString& root);

// Adds the page to the favorites: a shortcut named `name` (made a file name)
// to the page's normalised address in `root`/`subFolder`. An existing
// favorite of that name is replaced only after a Yes to string 104.
ShortcutResult AddFavorite(const QString& name, const QString& url, const QString& root,
                           const QString& subFolder, IPromptService& prompts);

} // namespace lingwin
