// The main window's commands around the current page that need more than
// the page itself: favorites, the desktop shortcut, the options sheet and
// the open-page dialog.
#include "ui/MainFrame.h"

#include "ui/dialogs/AddFavoriteDialog.h"
#include "ui/dialogs/OpenPageDialog.h"
#include "ui/dialogs/OptionsSheet.h"

#include <app/Options.h>
#include <app/PromptService.h>
#include <browser/FavoritesMenu.h>
#include <browser/InternetShortcut.h>
#include <engine/DictionaryCommands.h>
#include <engine/PageParameters.h>
#include <lingwin/Commands.h>
#include <mt/ComponentRegistry.h>

#include <QDesktopServices>
#include <QStandardPaths>

namespace lingwin {

// Turns favorites entries into menu items. A folder's item gets a children callback that builds
// that folder's menu only when it is opened and runs back through this method, so nested folders
// expand one level at a time. The folder path is copied into the callback, so the callback still
// has it after the entries list is gone.
std::vector<CDynamicItem> CMainFrame::FavoriteItems(const QList<CFavoriteMenuItem>& entries) {
    std::vector<CDynamicItem> items;
    for (const CFavoriteMenuItem& e : entries) {
        CDynamicItem item{e.id, e.text, false, e.enabled};
        if (e.isFolder) {
            const QString folder = e.target;
            item.children = [this, folder] { return FavoriteItems(m_favoritesMenu->BuildFolderMenu(folder)); };
        }
        items.push_back(std::move(item));
    }
    return items;
}

void CMainFrame::CreateDocumentCommands() {
    CCommandTable& t = m_commands;
    m_favoritesMenu = std::make_unique<CFavoritesMenu>(m_pUrlCache.get());
    const QString favorites = CFavoritesMenu::FavoritesFolder(m_ctx.paths);

    // The favorites folder is resolved once, when the commands are made, but the top menu is
    // rebuilt from it each time the popup opens.
    SetPopupHook(ID_FAVORITES_DUMMY, [this, favorites] { return FavoriteItems(m_favoritesMenu->BuildTopMenu(favorites)); });
    // A folder entry or an unknown id gives an empty prompt; only a plain favorite shows its
    // target.
    SetPromptHook(ID_FAVORITES_FIRST, ID_FAVORITES_LAST, [this](unsigned id) {
        const CFavoriteEntry* entry = m_favoritesMenu->Lookup(id);
        return entry && !entry->isFolder ? entry->target : QString();
    });
    t.AddRange(
        ID_FAVORITES_FIRST, ID_FAVORITES_LAST,
        [this](unsigned id) {
            // An id that gives an empty target does nothing.
            const QString target = m_favoritesMenu->NavigationTarget(id);
            if (!target.isEmpty())
                NavigateSource(target);
        },
        [](unsigned id) { return CCmdState{CFavoritesMenu::IsCommandEnabled(id)}; });
    // The new favorite takes the document's title and the source pane's address.
    t.Add(ID_FAVORITES_ADD, [this, favorites](unsigned) {
        CAddFavoriteDialog dialog(m_ctx.doc.GetTitle(), m_pViews[0]->Page()->url().toString(), favorites, m_ctx.prompts,
                                  this);
        dialog.exec();
    });
    t.Add(ID_FAVORITES_ORGANIZE, [favorites](unsigned) { QDesktopServices::openUrl(QUrl::fromLocalFile(favorites)); });
    t.Add(ID_FILE_SHORTCUT, [this](unsigned) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Only the Failed result gets a message here; CreateDesktopShortcut is given the prompt
        // service for anything else it has to say.
        if (CreateDesktopShortcut(m_ctx.doc.GetTitle(), m_pViews[0]->Page()->url().toString(), desktop,
                                  m_ctx.prompts) == ShortcutResult::Failed)
            m_ctx.prompts.Tell(QStringLiteral("Не удалось создать ярлык в папке %1.").arg(desktop),
                               IPromptService::Error);
    });
    t.Add(ID_FILE_OPEN_PAGE, [this](unsigned) {
        COpenPageDialog dialog(m_ctx.registry, this);
        if (dialog.exec() == QDialog::Accepted)
            NavigateSource(dialog.Address());
    });
    t.Add(ID_OPTIONS, [this](unsigned) {
        // Without page parameters the sheet gets a null store. Searching counts as available only
        // when the dictionary tools exist and say they can search.
        mt::IPageParamStore* store = m_pPageParameters ? m_pPageParameters->Store() : nullptr;
        COptionsSheet sheet(m_ctx.options, m_ctx.registry, m_ctx.prompts, store, m_pTools && m_pTools->CanSearch(),
                            m_nOptionsPage, this);
        // Only an accepted sheet reapplies the translation-source option, which sets both the
        // driver's flag and the copy pane's scripts.
        if (sheet.exec() == QDialog::Accepted)
            ApplyTranslationSourceOption();
    });
}

} // namespace lingwin
