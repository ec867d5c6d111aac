// The main window's navigation: page history with its drop-down menus, home
// and search, the address box with its typed list and inline completion, and
// the status bar's panes.
#include "ui/MainFrame.h"

#include <engine/DictionaryCommands.h>

#include <QWebEngineProfile>

#include "ui/StatusBar.h"

#include <app/OfflineState.h>
#include <app/Options.h>
#include <app/PromptService.h>
#include <app/Profile.h>
#include <browser/DeclaredLanguage.h>
#include <browser/HistoryMenu.h>
#include <engine/DirectionCommands.h>
#include <lingwin/Commands.h>
#include <lingwin/StringTable.h>

#include <QActionGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace lingwin {

namespace {

// Adapts a single-shot QTimer to the completion timer interface; each Start fires the callback
// once, and a new Start restarts the countdown.
class CQtCompletionTimer : public ICompletionTimer {
public:
    explicit CQtCompletionTimer(std::function<void()> fire) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
    }
    void Start(int msec) override { m_timer.start(msec); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// The query is put where %1 stands.
const char* kDefaultSearchPage = "https://www.wikipedia.org/w/index.php?search=%1";

} // namespace

// The home page saved in the profile, or the shipped welcome file as a file URL when none is set.
QString CMainFrame::HomePage() const {
    const QString page = CProfile(m_ctx.registry).GetProfileString(QLatin1String(kSettingsSection), QStringLiteral("HomePage"));
    return page.isEmpty() ? QUrl::fromLocalFile(m_ctx.paths.shareDir + QStringLiteral("/welcome.html")).toString()
                          : page;
}

QString CMainFrame::SearchPage() const {
    QString page = CProfile(m_ctx.registry).GetProfileString(QLatin1String(kSettingsSection), QStringLiteral("SearchPage"));
    if (page.isEmpty())
        page = QLatin1String(kDefaultSearchPage);
    // A saved page with no %1 gets it appended, so the query is added at its end. ID_GO_SEARCH
    // fills it with an empty string, which opens the page with no query.
    if (!page.contains(QLatin1String("%1")))
        page += QLatin1String("%1");
    return page;
}

// Needs both views, the toolbar, the address box and the status bar to exist already, because it
// connects to them and reads them.
void CMainFrame::CreateNavigation() {
    CCommandTable& t = m_commands;
    // Reads m_pViews[0] again on each call rather than keeping a reference.
    auto history = [this]() -> CPageHistory& { return m_pViews[0]->History(); };
    t.Add(ID_GO_BACK,
          [this, history](unsigned) {
              // Back moves the history position first, then the page loads the entry that is now
              // current; at the start of history nothing happens.
              if (history().Back())
                  m_pViews[0]->Page()->Navigate(QUrl(history().Current()));
          },
          [this, history](unsigned) { return CCmdState{history().CanGoBack() && CanStartPageWork()}; });
    t.Add(ID_GO_FORWARD,
          [this, history](unsigned) {
              if (history().Forward())
                  m_pViews[0]->Page()->Navigate(QUrl(history().Current()));
          },
          [this, history](unsigned) { return CCmdState{history().CanGoForward() && CanStartPageWork()}; });
    t.AddRange(ID_HISTORY_BACK_FIRST, ID_HISTORY_FORWARD_LAST, [this, history](unsigned id) {
        // An id that matches no history entry gives an empty address and no navigation.
        const QString address = CHistoryMenu::Choose(history(), id);
        if (!address.isEmpty())
            m_pViews[0]->Page()->Navigate(QUrl(address));
    });
    t.Add(ID_GO_HOME, [this](unsigned) { m_pViews[0]->Page()->Navigate(QUrl(HomePage())); });
    t.Add(ID_GO_SEARCH, [this](unsigned) {
        // The engine's search dialog when the options ask for it; when it
        // cannot be created the user is told and the search page opens.
        if (m_ctx.options.m_nSearchInWeb && m_pTools) {
            // No value means the dialog could not be made, so control falls through to the search
            // page. An empty value means the user chose nothing, so the command ends there.
            if (const std::optional<QString> address = m_pTools->SearchAddress(QString())) {
                if (!address->isEmpty())
                    m_pViews[0]->Page()->Navigate(QUrl::fromUserInput(*address));
                return;
            }
        } else if (m_ctx.options.m_nSearchInWeb) {
            // Web search is asked for but there are no dictionary tools: the user is told, and the
            // plain search page opens below.
            m_ctx.prompts.Tell(FormatString(LoadString(32772), {LoadString(IDR_APP_TITLE)}));
        }
        m_pViews[0]->Page()->Navigate(QUrl(SearchPage().arg(QString())));
    });
    AttachHistoryMenu(ID_GO_BACK);
    AttachHistoryMenu(ID_GO_FORWARD);

    // The typed list fills the address box's list; completion follows typing.
    m_typedUrls.Load(m_ctx.registry);
    FillAddressList();
    m_visitedPages.SetLimit(int(m_ctx.options.m_nHistorySize));
    // For each finished page: the address box is refilled only when the typed list changed. The
    // visited list returns the addresses pushed out over its limit, which stop showing as visited
    // links.
    connect(this, &CMainFrame::SourceDocumentCompleted, this, [this](const QString& url) {
        if (m_typedUrls.Add(url))
            FillAddressList();
        ForgetVisitedLinks(m_visitedPages.Add(url));
        UpdateStatusPanes();
    });
    // The options sheet resizes the visited-pages list, or empties it (0):
    // then the address list goes too, and no link shows as visited.
    connect(&m_ctx.options, &COptions::HistorySizeChanged, this, [this](int size) {
        if (size > 0) {
            // Shrinking the list returns the dropped addresses, so only those lose their visited
            // mark.
            ForgetVisitedLinks(m_visitedPages.SetLimit(size));
            return;
        }
        // A size of zero clears the visited list, the profile's visited links and the saved typed
        // list.
        m_visitedPages.Clear();
        if (m_ctx.profile)
            m_ctx.profile->clearAllVisitedLinks();
        m_typedUrls.Clear();
        m_typedUrls.Save(m_ctx.registry);
        FillAddressList();
    });
    // Timer and completion are made after the typed list is loaded, since OnCompletionTimer offers
    // its items.
    m_completionTimer = std::make_unique<CQtCompletionTimer>([this] { OnCompletionTimer(); });
    m_completion = std::make_unique<CAddressCompletion>(m_completionRules, *m_completionTimer);
    // textEdited fires only for the user's edits, not for setText, so ApplyCompletion writing the
    // box does not come back here.
    connect(m_wndAddressBox->lineEdit(), &QLineEdit::textEdited, this, [this] { OnAddressEdited(); });

    // The help menu's links, read when the window is made.
    m_webLinks.Load(m_ctx.registry);
    // The items are numbered from kFirstId by each link's number, the same ids Find resolves.
    SetPopupHook(ID_WEBLINKS_DUMMY, [this] {
        std::vector<CDynamicItem> items;
        for (const CWebLinks::CLink& link : m_webLinks.Links())
            items.push_back({CWebLinks::kFirstId + unsigned(link.number), link.name});
        return items;
    });
    SetPromptHook(ID_WEBLINK_FIRST, ID_WEBLINK_LAST, [this](unsigned id) {
        const CWebLinks::CLink* link = m_webLinks.Find(id);
        return link ? link->address : QString();
    });
    t.AddRange(ID_WEBLINK_FIRST, ID_WEBLINK_LAST, [this](unsigned id) {
        if (const CWebLinks::CLink* link = m_webLinks.Find(id); link && !link->address.isEmpty())
            NavigateSource(link->address);
    });

    m_zones.Load(m_ctx.registry);
    // Status panes update when the address changes and on a 250 ms timer, which picks up offline,
    // busy and choice changes that send no signal here.
    connect(m_pViews[0]->Page(), &QWebEnginePage::urlChanged, this, [this] { UpdateStatusPanes(); });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateStatusPanes);
    timer->start(250);
    UpdateStatusPanes();
}

void CMainFrame::ForgetVisitedLinks(const QStringList& urls) {
    if (!m_ctx.profile || urls.isEmpty())
        return;
    QList<QUrl> links;
    for (const QString& url : urls)
        links.append(QUrl(url));
    m_ctx.profile->clearVisitedLinks(links);
}

void CMainFrame::AttachHistoryMenu(unsigned buttonId) {
    // Nothing is attached when the action's widget is not a tool button.
    auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(Action(buttonId)));
    if (!button)
        return;
    auto* menu = new QMenu(button);
    // The menu is rebuilt at each showing from the current history. Ampersands are doubled so they
    // are not read as shortcuts. Each item runs its id through the command table, which is the
    // same path as the history range command above.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, buttonId] {
        menu->clear();
        CHistoryMenu::EDirection direction;
        if (!CHistoryMenu::DirectionOfButton(buttonId, direction))
            return;
        for (const CHistoryMenu::CItem& item : CHistoryMenu::Items(m_pViews[0]->History(), direction)) {
            QString text = item.strText;
            QAction* a = menu->addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
            const unsigned id = item.nId;
            connect(a, &QAction::triggered, this, [this, id] { m_commands.Execute(id); });
        }
    });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
}

void CMainFrame::FillAddressList() {
    // The text, its selection and the caret stay as the user left them.
    QLineEdit* edit = m_wndAddressBox->lineEdit();
    const QString text = edit->text();
    const int start = edit->selectionStart(), length = int(edit->selectedText().size());
    const int cursor = edit->cursorPosition();
    const bool modified = edit->isModified();
    m_wndAddressBox->blockSignals(true);
    m_wndAddressBox->clear();
    m_wndAddressBox->addItems(m_typedUrls.Items());
    m_wndAddressBox->setEditText(text);
    // A caret at the start of the selection means the selection was made leftwards; a negative
    // length keeps the caret there. With start 4, length 3 and cursor 4, setSelection(7, -3)
    // selects positions 4 to 7 with the caret at 4.
    if (length > 0)
        edit->setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
    else
        edit->setCursorPosition(cursor);
    edit->setModified(modified);
    m_wndAddressBox->blockSignals(false);
}

void CMainFrame::OnAddressKey(QKeyEvent* event) {
    // Cut and paste go to the completion as deleting edits; every other key is classified by its
    // key code and text.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))
        m_completion->OnDeletingEdit();
    else
        m_completion->OnKey(CAddressCompletion::Classify(event->key(), event->text()));
}

void CMainFrame::OnAddressEdited() {
    QLineEdit* edit = m_wndAddressBox->lineEdit();
    ApplyCompletion(m_completion->OnEditChange(
        CEditState{edit->text(), edit->cursorPosition(), edit->selectedText().size()}));
}

void CMainFrame::OnCompletionTimer() {
    QLineEdit* edit = m_wndAddressBox->lineEdit();
    // When the timer fires, the completion gets the current edit state and the typed list as its
    // candidates.
    ApplyCompletion(m_completion->OnTimer(CEditState{edit->text(), edit->cursorPosition(), edit->selectedText().size()},
                                          m_typedUrls.Items()));
}

void CMainFrame::ApplyCompletion(const CCompletionEdit& edit) {
    // Without bApply the box is left as it is.
    if (!edit.bApply)
        return;
    QLineEdit* line = m_wndAddressBox->lineEdit();
    line->setText(edit.strText);
    line->setSelection(int(edit.nSelectionStart), int(edit.nSelectionLength));
    // The completed text is marked as modified, as if the user had typed it.
    line->setModified(true);
}

void CMainFrame::UpdateStatusPanes() {
    // Each Update reports whether its pane changed, and the bar repaints only when one did,
    // because this runs every 250 ms.
    CStatusBarModel& model = m_wndStatusBar->Model();
    bool changed = model.UpdateOffline(m_ctx.offline.IsOffline());
    changed |= model.UpdateState(m_flags.m_bTranslating, m_flags.m_bLoading || m_pViews[0]->GetBusy());
    std::optional<QString> direction, templ;
    // With no choices attached, the direction and template panes are given no value.
    if (m_pChoices) {
        direction = m_pChoices->CurrentDirectionName();
        templ = m_pChoices->CurrentTemplate();
    }
    changed |= model.UpdateDirection(direction);
    changed |= model.UpdateTemplate(templ);
    changed |= model.UpdateZone(m_zones, m_pViews[0]->Page()->url().toString());
    if (changed)
        m_wndStatusBar->Refresh();
}

void CMainFrame::OnStatusPaneClicked(int pane, const QPoint& at) {
    // The model chooses the action from the pane and whether page work may start now.
    switch (CStatusBarModel::ClickAction(pane, CanStartPageWork())) {
    case CStatusBarModel::EClick::ToggleOffline:
        m_commands.Execute(ID_FILE_WORK_OFFLINE);
        UpdateStatusPanes();
        break;
    case CStatusBarModel::EClick::DirectionMenu:
    case CStatusBarModel::EClick::TemplateMenu: {
        if (!m_pChoices)
            break;
        const bool directions = pane == CStatusBarModel::DirectionPane;
        auto* menu = new QMenu(this);
        menu->setObjectName(directions ? QStringLiteral("DirectionMenu") : QStringLiteral("TemplateMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto* group = new QActionGroup(menu);
        std::vector<CChoiceItem> items = directions ? m_pChoices->DirectionItems() : m_pChoices->TemplateItems();
        // fitting counts every direction that fits the page's declared language. With 5 directions
        // of which 2 fit, a separator goes before the third item; with none fitting there is no
        // separator.
        int fitting = -1; // where the directions that fit the page's language end
        if (directions && !m_strPageLanguage.isEmpty()) {
            QStringList names;
            for (const CChoiceItem& item : items)
                names << item.text;
            std::vector<CChoiceItem> ordered;
            // Order gives indexes into the original list, and the menu is rebuilt in that order.
            for (int i : CDeclaredLanguage::Order(names, m_strPageLanguage))
                ordered.push_back(items[size_t(i)]);
            fitting = int(std::count_if(names.begin(), names.end(), [this](const QString& name) {
                return CDeclaredLanguage::Fits(name, m_strPageLanguage);
            }));
            items = std::move(ordered);
        }
        for (size_t n = 0; n < items.size(); ++n) {
            const CChoiceItem& item = items[n];
            if (fitting > 0 && int(n) == fitting)
                menu->addSeparator();
            QAction* a = menu->addAction(item.text);
            a->setCheckable(true);
            a->setChecked(item.checked);
            group->addAction(a);
            const unsigned id = item.id;
            // After the menu's own event is over: a new direction may start
            // a run that takes events for a long while, and the menu deletes
            // itself meanwhile.
            connect(
                a, &QAction::triggered, this,
                [this, id] {
                    // The queued connection runs this after the menu's own event is over.
                    m_commands.Execute(id);
                    UpdateStatusPanes();
                },
                Qt::QueuedConnection);
        }
        menu->popup(at);
        break;
    }
    case CStatusBarModel::EClick::None:
        break;
    }
}

} // namespace lingwin
