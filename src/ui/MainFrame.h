#pragma once

#include "ui/BrowserView.h"

#include <app/CommandTable.h>
#include <browser/AddressCompletion.h>
#include <browser/CompletionRules.h>
#include <browser/TypedUrlList.h>
#include <browser/VisitedPages.h>
#include <browser/WebLinks.h>
#include <platform/Paths.h>
#include <platform/ZoneLookup.h>
#include <app/LingwinDoc.h>
#include <engine/EngineClient.h>

#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QDialog;
class QPrinter;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QWebEngineProfile;
class QToolButton;

namespace lingwin {

class CDirectionCommands;
class CDictionaryCommands;
class COptions;
class COfflineState;
class CRegistry;
class IPromptService;
class IProcessLauncher;

// What the window needs from the program, passed in rather than found.
struct CFrameContext {
    CRegistry& registry;
    COptions& options;
    COfflineState& offline;
    IPromptService& prompts;
    IProcessLauncher& launcher;
    CLingwinDoc& doc;
    QWebEngineProfile* profile = nullptr;
    CPaths paths = {};
};

// One item of a menu filled when it opens.
struct CDynamicItem {
    unsigned id;
    QString text;
    bool checked = false;
    bool enabled = true;
    // A folder: a submenu filled from this when it opens.
    std::function<std::vector<CDynamicItem>()> children = {};
};

// The single top-level window: menu bar, tool bars, address bar and status
// bar, the source pane above the translation pane, the hidden page that
// absorbs new-window requests, and the command table behind all of them.
class CMainFrame : public QMainWindow, public IEngineEventSink {
    Q_OBJECT
public:
    explicit CMainFrame(CFrameContext context, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CBrowserView* GetPane(int index) const { return index == 0 || index == 1 ? m_pViews[index] : nullptr; }
    CCommandTable& Commands() { return m_commands; }
    CFrameFlags& Flags() { return m_flags; }

    // Neither pane is loading or busy and no translation runs.
    bool CanStartPageWork() const;
    void SetMessageText(const QString& text);
    QString MessageText() const;
    // The status-bar prompt for a command, dynamic ids included.
    QString GetMessageString(unsigned id) const;

    // Loads an address into the source pane, as Enter in the address box does.
    void NavigateSource(const QString& address);
    // Both panes open the start address, or "about:blank".
    void OpenStartAddress(const QString& address);

    // Fills the dynamic part of a menu when it opens; the hook gives the items.
    void SetPopupHook(unsigned placeholderId, std::function<std::vector<CDynamicItem>()> hook);

    // The status-bar prompt for a range of dynamic ids.
    void SetPromptHook(unsigned first, unsigned last, std::function<QString(unsigned)> prompt);

    // Connects the engine: its lists fill the direction and template menus,
    // its commands reach the engine, and its events reach this window.
    void AttachEngine(CEngineClient& client, CDirectionCommands& choices, class CPageParameters* pageParameters = nullptr,
                      CDictionaryCommands* tools = nullptr);
    // Stores the page's direction and template, when the options ask for it.
    void RememberPageParameters();
    // Where translations take their source from, as the options say: the
    // rendered page (the translation pane then runs no page scripts) or the
    // page as the server delivered it.
    void ApplyTranslationSourceOption();
    // The word or words selected in a pane, for the reserve command.
    QString SelectedWord() const;

    // The window's side of the engine's work (IEngineEventSink).
    bool IsTranslating() const override { return m_flags.m_bTranslating; }
    bool PumpMessages() override;
    void SetCurrentUrl(const QString& url) override { m_strCurrentUrl = url; }
    void PropertyChange(const QVariant& name, const QVariant& value) override;
    void StateChange(long state) override;
    void ProgressChange(long done, long total) override;

    // The direction the engine translates in now; 0 without an engine.
    std::int32_t CurrentDirectionId() const;
    class CTranslationDriver* Driver() const { return m_pDriver.get(); }

    // A translation run ended: a close refused meanwhile happens now.
    void EndRun();

    QToolBar* MainToolBar() const { return m_wndToolBar; }
    QToolBar* AddressBar() const { return m_wndAddressBar; }
    QComboBox* AddressBox() const { return m_wndAddressBox; }
    QList<QToolBar*> ToolBars() const;
    QAction* Action(unsigned id) const;

    bool m_bAutoTranslate = true;
    // With automatic translation off, the lower pane follows the upper one
    // untranslated (off where the caller translates every page itself).
    bool m_bShowUntranslated = true;

Q_SIGNALS:
    // "VELTA_NAVIGATE_SRC": a document of the source pane completed.
    void NavigateSrc();
    void SourceDocumentCompleted(const QString& url);
    // A translation run ended, however it ended.
    void TranslationRunEnded();
    void TranslationPaneCompleted(const QString& url);
    // Changes of the source page reached the translation pane: how many
    // elements, and the engine's share of the time.
    void LiveUpdateApplied(int elements, qint64 engineMs);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateBars();
    // The window's size, position and bar layout, kept between runs.
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    void CreatePanes();
    void RegisterCommands();
    QMenu* BuildMenu(const QString& title, const std::vector<struct CMenuItemDef>& items, QWidget* parent);
    QAction* EnsureAction(unsigned id, const QString& text);
    void UpdateCommandUI();
    void FillDynamic(QMenu* menu);
    void AddDynamicItems(QMenu* menu, QAction* before, const std::vector<CDynamicItem>& items);
    // Favorites, shortcuts, the options sheet and the open-page dialog.
    void CreateDocumentCommands();
    std::vector<CDynamicItem> FavoriteItems(const QList<struct CFavoriteMenuItem>& entries);
    CBrowserPage* NewWindowPage();
    void OnSourceComplete(const QString& url, bool top = true);
    void OnNavigateSrc();
    // Automatic translation is off: the translation pane shows the source's page as it is.
    void ShowSourceUntranslated();
    // What the status bar says of a source page that did not open; empty
    // when it opened.
    QString LoadFailureHint() const;
    // A hint in the status bar when the page's declared language is not
    // the direction's source language.
    void CheckDeclaredLanguage();
    QString LanguageHint() const; // empty when the direction fits the page's language
    void UpdateLanguageHint();
    void SaveAutoTranslate();
    // Navigation: history, home and search, the address box and its list.
    void CreateNavigation();
    void AttachHistoryMenu(unsigned buttonId);
    void OnAddressKey(QKeyEvent* event);
    void OnAddressEdited();
    void OnCompletionTimer();
    void ApplyCompletion(const CCompletionEdit& edit);
    void FillAddressList();
    void UpdateStatusPanes();
    void OnStatusPaneClicked(int pane, const QPoint& at);
    QString HomePage() const;
    QString SearchPage() const;
    // The live translation pane (FrameLive.cpp).
    void CreateLiveTranslation();
    bool LiveUpdatesAllowed() const;
    long TranslateFragments(const QStringList& fragments, QStringList* translated);
    void OnLiveChanged(const QList<int>& framePath);
    void ArmLiveTimer();
    void OnLiveTimer();
    void OnScriptNavigated(const QUrl& url, bool fragmentOnly);

    // Command handlers that need a pane.
    CBrowserView* FocusedPane() const;
    void ForgetVisitedLinks(const QStringList& urls);
    void AttachDictionaryCommands(CDictionaryCommands& tools, std::function<void()> retranslate);
    void EditCommand(unsigned id);
    CCmdState EditState(unsigned id) const;
    void SavePage(int pane);
    void PrintPage(int pane);
    QPrinter& Printer();
    void FindInPage(int pane);
    void ShowPageProperties();

    CFrameContext m_ctx;
    CFrameFlags m_flags;
    CCommandTable m_commands;
    std::map<unsigned, QAction*> m_actions;
    std::map<unsigned, std::function<std::vector<CDynamicItem>()>> m_popupHooks;
    std::map<unsigned, std::pair<unsigned, std::function<QString(unsigned)>>> m_promptHooks; // by first id

    QSplitter* m_wndSplitter = nullptr;
    CBrowserView* m_pViews[2] = {nullptr, nullptr};
    QPointer<CBrowserPage> m_dummyPage;
    QToolBar* m_wndToolBar = nullptr;
    QToolBar* m_wndAddressBar = nullptr;
    QComboBox* m_wndAddressBox = nullptr;
    class CCustomStatusBar* m_wndStatusBar = nullptr;
    CTypedUrlList m_typedUrls;
    CVisitedPages m_visitedPages;
    CCompletionRules m_completionRules;
    std::unique_ptr<ICompletionTimer> m_completionTimer;
    std::unique_ptr<CAddressCompletion> m_completion;
    CZoneLookup m_zones;
    CWebLinks m_webLinks;
    std::unique_ptr<class CFavoritesMenu> m_favoritesMenu;
    int m_nOptionsPage = 0;
    CEngineClient* m_pEngine = nullptr;
    std::unique_ptr<class IDriverHost> m_pDriverHost;
    std::unique_ptr<class CTranslatedPageCache> m_pTranslatedPages; // files deleted with the window
    std::unique_ptr<class CUrlCache> m_pUrlCache;
    std::unique_ptr<class IPageCache> m_pPageCache;
    std::unique_ptr<class ISourceFetcher> m_pFetcher;
    std::unique_ptr<class CTranslationDriver> m_pDriver;
    std::unique_ptr<class IEngineEventSink> m_pLiveSink;
    std::unique_ptr<class CLiveScheduler> m_pLiveScheduler;
    std::unique_ptr<class CLiveTranslation> m_pLive;
    class QTimer* m_liveTimer = nullptr;
    class QTimer* m_trimTimer = nullptr; // gives back what a run freed
    static constexpr int kTrimAfterRunMs = 1000;
    static constexpr std::size_t kWorthReturningBytes = 32u << 20;
    QList<QList<int>> m_livePaths; // documents with changes to follow
    QElapsedTimer m_liveClock;
    QElapsedTimer m_commandUiClock; // since the commands' states were last looked at
    bool m_bClosing = false;
    CDirectionCommands* m_pChoices = nullptr;
    CDictionaryCommands* m_pTools = nullptr;
    class CPageParameters* m_pPageParameters = nullptr;
    QString m_strCurrentUrl;
    QString m_strPendingHint; // said again once the translation pane has loaded
    QString m_strPageLanguage; // the source page's declared language ("rus"), empty when none
    QString m_strLanguageHint;
    QMenu* m_contextMenu = nullptr;
    int m_nTextSize = 2;
    std::unique_ptr<QPrinter> m_pPrinter;
    QPointer<QDialog> m_findDialog; // one find window, kept open between searches
    // False once the window is being destroyed, for answers that come late.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

} // namespace lingwin
