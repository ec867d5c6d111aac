#include "ui/MainFrame.h"

#include <translate/LiveTranslation.h>
#include <translate/LiveUpdates.h>

#include "ui/FrameDialogs.h"
#include "ui/FrameTranslation.h"
#include "ui/HelpWindow.h"
#include "ui/StatusBar.h"

#include <browser/DeclaredLanguage.h>
#include <browser/FavoritesMenu.h>
#include <engine/DirectionCommands.h>
#include <pagememory/TranslatedPageCache.h>
#include <platform/FreeMemory.h>
#include <platform/UrlCache.h>
#include <translate/PageSources.h>
#include <engine/PageParameters.h>
#include <translate/TranslationDriver.h>

#include <app/OfflineState.h>
#include <app/Options.h>
#include <app/Profile.h>
#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <lingwin/Menus.h>
#include <lingwin/StringTable.h>
#include <lingwin/ToolBar.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineScript>

// Resources of a static library have to be registered by hand.
static void InitUiResources() {
    Q_INIT_RESOURCE(help);
    Q_INIT_RESOURCE(icons);
}

namespace lingwin {

namespace {

// Keeps the ratio of the two panes when the window is resized, never letting
// a pane shrink below 10 pixels.
class CPaneSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    void resizeEvent(QResizeEvent* event) override {
        const QList<int> old = sizes();
        const int oldTotal = old.size() == 2 ? old[0] + old[1] : 0;
        QSplitter::resizeEvent(event);
        if (oldTotal <= 0 || old[0] <= 0)
            return;
        const int total = sizes().value(0) + sizes().value(1);
        int top = int(qint64(total) * old[0] / oldTotal);
        top = std::clamp(top, std::min(10, total), std::max(total - 10, 0));
        setSizes({top, total - top});
    }
};

constexpr int kMinPaneHeight = 10;

// Zoom factors of the five text sizes, largest first (commands 32825..32829).
constexpr double kZoom[5] = {1.5, 1.25, 1.0, 0.85, 0.7};

} // namespace

CMainFrame::CMainFrame(CFrameContext context, QWidget* parent) : QMainWindow(parent), m_ctx(context) {
    InitUiResources();
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(m_ctx.doc.FrameCaption());
    connect(&m_ctx.doc, &CLingwinDoc::TitleChanged, this, &QWidget::setWindowTitle);
    if (!m_ctx.profile)
        m_ctx.profile = new QWebEngineProfile(this);

    RegisterCommands();
    for (const CMenuItemDef& popup : MenuResource(IDR_MAINFRAME))
        menuBar()->addMenu(BuildMenu(QString::fromUtf8(popup.text), popup.items, this));
    m_contextMenu = BuildMenu(QString(), MenuResource(IDR_CONTEXT).front().items, this);
    for (const CAccelDef& accel : Accelerators()) {
        QAction* action = EnsureAction(accel.id, QString());
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(QKeySequence(QString::fromLatin1(accel.keys)));
        action->setShortcuts(keys);
        addAction(action);
    }
    CreateBars();
    CreatePanes();
    CreateNavigation();

    CProfile profile(m_ctx.registry);
    m_bAutoTranslate = profile.GetProfileInt(QLatin1String(kSettingsSection), QStringLiteral("AutoTranslation"), 1) != 0;

    // Enabling and check marks are recomputed when the program is idle.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idle->start(150);
    connect(this, &CMainFrame::NavigateSrc, this, &CMainFrame::OnNavigateSrc, Qt::QueuedConnection);
    UpdateCommandUI();
    RestoreWindowPlacement();
}

namespace {
const char* kWindowPlacement = "WindowPlacement";
const char* kBarState = "BarState";
} // namespace

void CMainFrame::RestoreWindowPlacement() {
    // Where the window and its bars were at the end of the last run.
    CProfile profile(m_ctx.registry);
    const QByteArray placement = QByteArray::fromBase64(
        profile.GetProfileString(QLatin1String(kSettingsSection), QLatin1String(kWindowPlacement)).toLatin1());
    if (placement.isEmpty() || !restoreGeometry(placement))
        resize(1000, 760);
    const QByteArray bars = QByteArray::fromBase64(
        profile.GetProfileString(QLatin1String(kSettingsSection), QLatin1String(kBarState)).toLatin1());
    if (!bars.isEmpty())
        restoreState(bars);
}

void CMainFrame::SaveWindowPlacement() {
    CProfile profile(m_ctx.registry);
    profile.WriteProfileString(QLatin1String(kSettingsSection), QLatin1String(kWindowPlacement),
                               QString::fromLatin1(saveGeometry().toBase64()));
    profile.WriteProfileString(QLatin1String(kSettingsSection), QLatin1String(kBarState),
                               QString::fromLatin1(saveState().toBase64()));
}

CMainFrame::~CMainFrame() {
    *m_pAlive = false;
    // A window nobody could see (headless runs, offscreen tests) keeps the
    // last placement a person gave it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        SaveWindowPlacement();
    // The typed addresses are kept when the address bar goes.
    m_typedUrls.Save(m_ctx.registry);
    // Pages and their windows go before the driver that holds them.
    m_pDriver.reset();
    // The widgets still speak while they go (the address box says
    // "activated" when it loses the focus): nothing they say reaches this
    // window, whose own part is gone by then.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}


void CMainFrame::CreatePanes() {
    m_wndSplitter = new CPaneSplitter(Qt::Vertical, this);
    m_wndSplitter->setChildrenCollapsible(false);
    for (int i = 0; i < 2; ++i) {
        auto* view = new CBrowserView(m_ctx.profile, i, m_flags, m_wndSplitter);
        view->setMinimumHeight(kMinPaneHeight);
        view->SetContextMenuProvider([this](const QPoint& at) { m_contextMenu->popup(at); });
        m_pViews[i] = view;
        m_wndSplitter->addWidget(view);
        connect(view->Page(), &CBrowserPage::StatusText, this, [this, i](const QString& text) {
            // Control texts never reach the bar during a run, and the
            // translation pane's not while the source loads.
            if (m_flags.m_bTranslating || (m_flags.m_bLoading && i != 0))
                return;
            SetMessageText(text.isEmpty() ? LoadString(IDS_IDLE_MESSAGE) : text);
        });
    }
    m_wndSplitter->setSizes({1, 1});
    setCentralWidget(m_wndSplitter);

    CBrowserPage* source = m_pViews[0]->Page();
    source->SetNewWindowTarget([this] { return NewWindowPage(); });
    connect(source, &CBrowserPage::titleChanged, this, [this](const QString& title) { m_ctx.doc.SetTitle(title); });
    connect(source, &CBrowserPage::DocumentComplete, this, [this](const QString& url, bool top) { OnSourceComplete(url, top); });
    connect(source, &CBrowserPage::urlChanged, this, [this](const QUrl& url) {
        // Never overwrite what the user is typing. In a box the user is in,
        // the new address comes selected, so what is typed next replaces it
        // instead of running on after it.
        QLineEdit* edit = m_wndAddressBox->lineEdit();
        if (edit->isModified())
            return;
        m_wndAddressBox->setEditText(url.toString());
        if (edit->hasFocus())
            edit->selectAll();
    });
    connect(m_pViews[1]->Page(), &CBrowserPage::ReplayInSource, this,
            [this](const CNavigationRequest& request) { m_pViews[0]->Page()->Navigate(request); });
    connect(m_pViews[1]->Page(), &CBrowserPage::DocumentComplete, this, [this](const QString& url, bool top) {
        if (!top)
            return;
        // The pane's own load has had its say in the bar; the hint comes
        // back, the one on the page's language first (F9 would not help).
        if (!m_strPendingHint.isEmpty() && !m_flags.m_bTranslating)
            SetMessageText(m_strLanguageHint.isEmpty() ? m_strPendingHint : m_strLanguageHint);
        m_strPendingHint.clear();
        Q_EMIT TranslationPaneCompleted(url);
    });
}

CBrowserPage* CMainFrame::NewWindowPage() {
    if (!m_dummyPage) {
        m_dummyPage = new CBrowserPage(m_ctx.profile, -1, m_flags, this);
        connect(m_dummyPage, &CBrowserPage::NewProcessRequested, this, [this](const QUrl& url) {
            m_ctx.launcher.StartDetached(QCoreApplication::applicationFilePath(), {url.toString()});
        });
    }
    return m_dummyPage;
}

void CMainFrame::OnSourceComplete(const QString& url, bool top) {
    m_flags.m_bLoading = false;
    if (url.isEmpty())
        return;
    if (m_pDriver) {
        m_pDriver->m_bAutoTranslate = m_bAutoTranslate;
        m_pDriver->DocumentLoaded(url, top);
    }
    CheckDeclaredLanguage();
    Q_EMIT SourceDocumentCompleted(url);
    Q_EMIT NavigateSrc(); // queued: handled after the event that reported completion
}

void CMainFrame::OnNavigateSrc() {
    // The page's own direction and template come back before it is translated.
    if (m_pPageParameters)
        m_pPageParameters->Restore(m_pViews[0]->Page()->url().toString());
    // A page that did not open has nothing to translate: both panes show
    // why, and so does the status bar.
    if (const QString hint = LoadFailureHint(); !hint.isEmpty()) {
        if (!m_flags.m_bTranslating) {
            // The engine's error page needs its scripts, which the
            // translation pane does not run: it says so in its own words.
            const QUrl source = m_pViews[0]->Page()->url();
            m_pViews[1]->Page()->setHtml(
                QStringLiteral("<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                               "<body style=\"font-family: sans-serif; margin: 3em\"><p>%2</p></body></html>")
                    .arg(source.host().toHtmlEscaped(), hint.toHtmlEscaped()),
                source);
            m_strPendingHint = hint;
            SetMessageText(hint);
            EndRun();
        }
        return;
    }
    if (m_pDriver) {
        m_pDriver->m_bAutoTranslate = m_bAutoTranslate;
        m_pDriver->AutoTranslatePage();
        if (!m_bAutoTranslate && m_bShowUntranslated && !m_flags.m_bTranslating)
            ShowSourceUntranslated();
    }
    // No run started (automatic translation off, or one is running already):
    // a close refused while the page loaded may happen now.
    if (!m_flags.m_bTranslating)
        EndRun();
}

void CMainFrame::ShowSourceUntranslated() {
    // The lower pane never keeps another page's translation under this
    // page: it shows this page as it came, and the bar says how to translate it.
    const QUrl source = m_pViews[0]->Page()->url();
    const QUrl shown = m_pViews[1]->Page()->url();
    if (source.adjusted(QUrl::RemoveFragment) != shown.adjusted(QUrl::RemoveFragment)) {
        m_pDriverHost->NavigateTranslationPane(source.toString());
        m_strPendingHint = LoadString(IDS_NOT_TRANSLATED_HINT);
    }
    SetMessageText(LoadString(IDS_NOT_TRANSLATED_HINT));
}

QString CMainFrame::LoadFailureHint() const {
    const CBrowserPage* source = m_pViews[0]->Page();
    if (source->LoadError().isEmpty())
        return QString();
    return FormatString(LoadString(IDS_PAGE_NOT_OPENED), {source->url().toString(), source->LoadError()});
}

void CMainFrame::CheckDeclaredLanguage() {
    // What the page says its language is: <html lang>, or a Content-Language
    // meta element. (The browser engine keeps the response headers to itself,
    // and asking the server again for them is not worth a request per page.)
    m_strPageLanguage.clear();
    m_strLanguageHint.clear();
    static const QString script = QStringLiteral(
        "(function () {"
        " var l = document.documentElement && document.documentElement.getAttribute('lang');"
        " if (!l) { var m = document.querySelector('meta[http-equiv=\"content-language\" i]'); if (m) l = m.content; }"
        " return l || ''; })()");
    // The browser engine answers a call still waiting when the page goes, in
    // the page's destructor: by then neither this window nor our page class
    // is whole, and the answer is dropped.
    QPointer<QWebEnginePage> page(m_pViews[0]->Page());
    const QUrl url = page->url();
    auto answered = [this, alive = m_pAlive, page, url](const QVariant& result) {
        if (!*alive || !page || page->url() != url)
            return;
        m_strPageLanguage = CDeclaredLanguage::Code(result.toString());
        // Only said: the user decides whether another direction is wanted.
        m_strLanguageHint = LanguageHint();
        if (!m_strLanguageHint.isEmpty() && !m_flags.m_bTranslating)
            SetMessageText(m_strLanguageHint);
    };
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, answered);
}

QString CMainFrame::LanguageHint() const {
    const QString direction = m_pChoices ? m_pChoices->CurrentDirectionName() : QString();
    if (m_strPageLanguage.isEmpty() || direction.isEmpty() || CDeclaredLanguage::Fits(direction, m_strPageLanguage))
        return {};
    return FormatString(LoadString(IDS_LANGUAGE_HINT),
                        {CDeclaredLanguage::Name(m_strPageLanguage),
                         direction.section(QLatin1String(" - "), 0, 0).section(QLatin1String(" ("), 0, 0).toLower()});
}

void CMainFrame::UpdateLanguageHint() {
    // The hint on the bar goes with the direction it spoke of; a run shows
    // the new one when it ends.
    const QString hint = LanguageHint();
    if (!m_flags.m_bTranslating && hint != m_strLanguageHint) {
        if (!hint.isEmpty())
            SetMessageText(hint);
        else if (MessageText() == m_strLanguageHint)
            SetMessageText(LoadString(IDS_IDLE_MESSAGE));
    }
    m_strLanguageHint = hint;
}

void CMainFrame::EndRun() {
    // The direction may have changed since the page came.
    m_strLanguageHint = LanguageHint();
    if (!m_strLanguageHint.isEmpty())
        SetMessageText(m_strLanguageHint);
    Q_EMIT TranslationRunEnded();
    // What the run freed goes back to the system, not kept for the next
    // page: hundreds of megabytes after a long one. Once the page's work has
    // settled (a run ends twice for a page, and the copy is read again once
    // it ends), off the window's thread.
    if (!m_trimTimer) {
        m_trimTimer = new QTimer(this);
        m_trimTimer->setSingleShot(true);
        connect(m_trimTimer, &QTimer::timeout, this,
                [] { QThreadPool::globalInstance()->start([] { ReturnFreeMemory(kWorthReturningBytes); }); });
    }
    m_trimTimer->start(kTrimAfterRunMs);
    if (m_flags.m_bClosePending) {
        m_flags.m_bClosePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool CMainFrame::CanStartPageWork() const {
    return !m_flags.m_bLoading && !m_flags.m_bTranslating && !m_pViews[0]->GetBusy() && !m_pViews[1]->GetBusy();
}

void CMainFrame::SetMessageText(const QString& text) {
    // Nothing to say is the idle prompt.
    if (m_wndStatusBar->Model().SetMessageText(text.isEmpty() ? CStatusBarModel::IdleText() : text)) {
        m_wndStatusBar->Refresh();
        m_wndStatusBar->PaneLabel(CStatusBarModel::MessagePane)->repaint();
    }
}

QString CMainFrame::MessageText() const { return m_wndStatusBar->Model().Pane(CStatusBarModel::MessagePane).strText; }

QString CMainFrame::GetMessageString(unsigned id) const {
    // Directions, templates, favorites and web links name themselves.
    for (const auto& [first, hook] : m_promptHooks)
        if (id >= first && id <= hook.first)
            return hook.second(id);
    return CommandPrompt(id);
}

void CMainFrame::NavigateSource(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return;
    // "GO words" asks the search page for the words.
    if (text.startsWith(QLatin1String("GO "), Qt::CaseInsensitive)) {
        const QString words = text.mid(3).trimmed();
        m_pViews[0]->Page()->Navigate(
            QUrl(SearchPage().arg(QString::fromLatin1(QUrl::toPercentEncoding(words)))));
        return;
    }
    m_pViews[0]->Page()->Navigate(AddressFromTyped(text, QDir::currentPath()));
}

void CMainFrame::OpenStartAddress(const QString& address) {
    const QUrl url = address.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromUserInput(address);
    // The source pane first: its load marks the window busy, so the
    // translation pane's own load is never taken for a followed link.
    m_pViews[0]->Page()->Navigate(url);
    m_pViews[1]->Page()->Navigate(url);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_ctx.doc.CanCloseFrame(m_flags)) {
        event->ignore();
        return;
    }
    m_bClosing = true; // a live update in progress lets go
    QMainWindow::closeEvent(event);
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Command prompts go to the message pane, where the model keeps them:
        // the bar's own temporary message is drawn over its panes and is
        // left behind when no empty prompt follows. A run's progress wins.
        if (!m_flags.m_bTranslating)
            SetMessageText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (m_wndAddressBox && (watched == m_wndAddressBox || watched == m_wndAddressBox->lineEdit())) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
                m_wndAddressBox->hidePopup();
                m_wndAddressBox->lineEdit()->setModified(false);
                NavigateSource(m_wndAddressBox->currentText());
                return true;
            }
            // An Alt chord no menu took (the menus' letters are Russian) is
            // not typing; AltGr comes without Alt.
            if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
                !key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
            OnAddressKey(key);
        } else if (event->type() == QEvent::FocusOut && m_completion) {
            // Focus going between the box and its own line edit stays in the box.
            QWidget* now = QApplication::focusWidget();
            if (now != m_wndAddressBox && !m_wndAddressBox->isAncestorOf(now))
                m_completion->OnFocusLost();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateCommandUI() {
    m_commandUiClock.start();
    for (const auto& [id, action] : m_actions) {
        const CCmdState state = m_commands.State(id);
        action->setEnabled(state.enabled);
        if (state.checked || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(state.checked);
        }
    }
}

CBrowserView* CMainFrame::FocusedPane() const {
    for (CBrowserView* view : m_pViews)
        if (view->hasFocus() || (view->focusProxy() && view->focusProxy()->hasFocus()) ||
            view->isAncestorOf(QApplication::focusWidget()))
            return view;
    return nullptr;
}

void CMainFrame::EditCommand(unsigned id) {
    if (m_wndAddressBox->lineEdit()->hasFocus()) {
        QLineEdit* edit = m_wndAddressBox->lineEdit();
        switch (id) {
        case ID_EDIT_CUT: edit->cut(); break;
        case ID_EDIT_COPY: edit->copy(); break;
        case ID_EDIT_PASTE: edit->paste(); break;
        default: edit->selectAll(); break;
        }
        return;
    }
    CBrowserView* pane = FocusedPane();
    if (!pane)
        return;
    const QWebEnginePage::WebAction action = id == ID_EDIT_CUT    ? QWebEnginePage::Cut
                                             : id == ID_EDIT_COPY  ? QWebEnginePage::Copy
                                             : id == ID_EDIT_PASTE ? QWebEnginePage::Paste
                                                                   : QWebEnginePage::SelectAll;
    pane->Page()->triggerAction(action);
}

CCmdState CMainFrame::EditState(unsigned id) const {
    if (m_wndAddressBox->lineEdit()->hasFocus()) {
        QLineEdit* edit = m_wndAddressBox->lineEdit();
        if (id == ID_EDIT_CUT || id == ID_EDIT_COPY)
            return {edit->hasSelectedText()};
        if (id == ID_EDIT_PASTE) {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            return {data && data->hasText()};
        }
        return {};
    }
    CBrowserView* pane = FocusedPane();
    if (!pane)
        return {false};
    if (id == ID_EDIT_SELECT_ALL)
        return {};
    const QWebEnginePage::WebAction action = id == ID_EDIT_CUT   ? QWebEnginePage::Cut
                                             : id == ID_EDIT_COPY ? QWebEnginePage::Copy
                                                                  : QWebEnginePage::Paste;
    return {pane->Page()->action(action)->isEnabled()};
}

void CMainFrame::SavePage(int pane) {
    CBrowserPage* page = m_pViews[pane]->Page();
    QString name = page->title().isEmpty() ? QStringLiteral("page") : page->title();
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    const QString path = QFileDialog::getSaveFileName(this, QString(), name + QStringLiteral(".html"),
                                                      QStringLiteral("Веб-страница (*.html *.htm)"));
    if (!path.isEmpty())
        page->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

QPrinter& CMainFrame::Printer() {
    // One printer for the window: the page set-up chosen is the one printing uses.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CMainFrame::PrintPage(int pane) {
    QPrintDialog dialog(&Printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pViews[pane]->print(&Printer());
}

void CMainFrame::FindInPage(int pane) {
    if (m_findDialog)
        m_findDialog->close();
    m_findDialog = CreateFindDialog(this, CommandTooltip(pane == 0 ? ID_EDIT_FIND_SOURCE : ID_EDIT_FIND_TRANSLATED),
                                    m_pViews[pane]->Page());
    m_findDialog->show();
    m_findDialog->activateWindow();
}

void CMainFrame::ShowPageProperties() {
    ShowPagePropertiesDialog(this, m_pViews[0]->Page());
}

void CMainFrame::RegisterCommands() {
    CCommandTable& t = m_commands;

    t.Add(ID_FILE_NEW_WINDOW, [this](unsigned) {
        m_ctx.launcher.StartDetached(QCoreApplication::applicationFilePath(), {});
    });
    t.Add(ID_FILE_SAVE_SOURCE, [this](unsigned) { SavePage(0); });
    t.Add(ID_FILE_SAVE_TRANSLATED, [this](unsigned) { SavePage(1); });
    t.Add(ID_FILE_PRINT_SETUP, [this](unsigned) { ShowPrintSetupDialog(this, Printer()); });
    t.Add(ID_FILE_PRINT_SOURCE, [this](unsigned) { PrintPage(0); });
    t.Add(ID_FILE_PRINT_TRANSLATED, [this](unsigned) { PrintPage(1); });
    t.Add(ID_FILE_PRINT, [this](unsigned) { PrintPage(FocusedPane() ? FocusedPane()->PaneIndex() : 0); });
    t.Add(ID_FILE_PROPERTIES, [this](unsigned) { ShowPageProperties(); });
    t.Add(ID_FILE_WORK_OFFLINE, [this](unsigned) { m_ctx.offline.SetOffline(!m_ctx.offline.IsOffline()); },
          [this](unsigned) { return CCmdState{true, m_ctx.offline.IsOffline()}; });
    t.Add(ID_APP_EXIT, [this](unsigned) { close(); });
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
        t.Add(id, [this](unsigned id) { EditCommand(id); }, [this](unsigned id) { return EditState(id); });
    t.Add(ID_EDIT_FIND_SOURCE, [this](unsigned) { FindInPage(0); });
    t.Add(ID_EDIT_FIND_TRANSLATED, [this](unsigned) { FindInPage(1); });

    auto toggleBar = [this](QToolBar* bar) {
        bar->setVisible(!bar->isVisible());
    };
    t.Add(ID_VIEW_TOOLBAR, [this, toggleBar](unsigned) { toggleBar(m_wndToolBar); },
          [this](unsigned) { return CCmdState{true, m_wndToolBar && m_wndToolBar->isVisible()}; });
    t.Add(ID_VIEW_ADDRESS_BAR, [this, toggleBar](unsigned) { toggleBar(m_wndAddressBar); },
          [this](unsigned) { return CCmdState{true, m_wndAddressBar && m_wndAddressBar->isVisible()}; });
    t.Add(ID_VIEW_STATUS_BAR, [this](unsigned) { statusBar()->setVisible(!statusBar()->isVisible()); },
          [this](unsigned) { return CCmdState{true, statusBar()->isVisible()}; });
    t.AddRange(ID_VIEW_TOOLBAR_FIRST, ID_VIEW_TOOLBAR_LAST,
               [this](unsigned id) {
                   const QList<QToolBar*> bars = ToolBars();
                   const int i = int(id - ID_VIEW_TOOLBAR_FIRST);
                   if (i < bars.size())
                       bars[i]->setVisible(!bars[i]->isVisible());
               },
               [this](unsigned id) {
                   const QList<QToolBar*> bars = ToolBars();
                   const int i = int(id - ID_VIEW_TOOLBAR_FIRST);
                   return i < bars.size() ? CCmdState{true, bars[i]->isVisible()} : CCmdState{false};
               });
    t.Add(ID_TOOLBAR_CUSTOMIZE, [this](unsigned) { ShowCustomizeDialog(this, ToolBars()); });

    t.Add(ID_GO_STOP, [this](unsigned) {
        for (CBrowserView* v : m_pViews)
            v->Page()->triggerAction(QWebEnginePage::Stop);
        m_flags.m_bLoading = false;
        m_flags.m_bTranslating = false;
    });
    t.Add(ID_GO_REFRESH, [this](unsigned) { m_pViews[0]->Page()->triggerAction(QWebEnginePage::Reload); });
    t.Add(ID_GO_ADDRESS, [this](unsigned) { NavigateSource(m_wndAddressBox->currentText()); });
    t.Add(ID_ADDRESS_BOX, [this](unsigned) { NavigateSource(m_wndAddressBox->currentText()); });
    t.AddRange(ID_FONT_LARGEST, ID_FONT_SMALLEST,
               [this](unsigned id) {
                   m_nTextSize = int(ID_FONT_SMALLEST - id);
                   for (CBrowserView* v : m_pViews)
                       v->setZoomFactor(kZoom[4 - m_nTextSize]);
               },
               [this](unsigned id) { return CCmdState{true, int(ID_FONT_SMALLEST - id) == m_nTextSize, true}; });
    t.Add(ID_AUTO_TRANSLATE,
          [this](unsigned) {
              m_bAutoTranslate = !m_bAutoTranslate;
              SaveAutoTranslate();
          },
          [this](unsigned) { return CCmdState{true, m_bAutoTranslate}; });
    t.Add(ID_INTERNET_OPTIONS, [this](unsigned) { ShowInternetOptionsDialog(this, m_ctx.offline, m_ctx.profile); });
    t.Add(ID_HELP_INDEX, [this](unsigned) { ShowHelp(this, 0); });
    t.Add(ID_APP_ABOUT, [this](unsigned) { ShowAboutDialog(this); });
    t.Add(ID_NEXT_PANE, [this](unsigned) {
        CBrowserView* f = FocusedPane();
        m_pViews[f == m_pViews[0] ? 1 : 0]->setFocus();
    });
    t.Add(ID_PREV_PANE, [this](unsigned) {
        CBrowserView* f = FocusedPane();
        m_pViews[f == m_pViews[1] ? 0 : 1]->setFocus();
    });

    // Commands whose owners come with later parts of the window, or with the
    // engine (AttachEngine replaces those): present and disabled.
    for (unsigned id : {ID_FILE_OPEN_PAGE, ID_FILE_SHORTCUT, ID_GO_BACK, ID_GO_FORWARD, ID_GO_HOME, ID_GO_SEARCH,
                        ID_FAVORITES_ADD, ID_FAVORITES_ORGANIZE, ID_TRANSLATE_PAGE, ID_DIRECTION_DIALOG,
                        ID_SELECT_TEMPLATE, ID_DICTIONARY_ENTRY, ID_RESERVE_WORD, ID_RESERVED_WORDS, ID_UNKNOWN_WORDS,
                        ID_DICTIONARIES, ID_ALL_DICTIONARIES, ID_FONT_SUBSTITUTION, ID_EDIT_TEMPLATES,
                        ID_SAVE_AS_TEMPLATE, ID_OPTIONS})
        t.AddPlaceholder(id);
    for (auto [first, last] : {std::pair{ID_HISTORY_BACK_FIRST, ID_HISTORY_FORWARD_LAST},
                               std::pair{ID_FAVORITES_FIRST, ID_FAVORITES_LAST},
                               std::pair{ID_TEMPLATE_FIRST, ID_TEMPLATE_LAST},
                               std::pair{ID_WEBLINK_FIRST, ID_WEBLINK_LAST},
                               std::pair{ID_DIRECTION_FIRST, ID_DIRECTION_LAST}})
        t.AddRange(first, last, [](unsigned) {}, [](unsigned) { return CCmdState{false}; });
}

void CMainFrame::SaveAutoTranslate() {
    CProfile(m_ctx.registry)
        .WriteProfileInt(QLatin1String(kSettingsSection), QStringLiteral("AutoTranslation"), m_bAutoTranslate);
}

} // namespace lingwin
