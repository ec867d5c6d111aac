// The main window's menus, tool bars and status bar: built from the menu
// data, with the lists that are filled when a menu opens.
#include "ui/MainFrame.h"

#include "ui/StatusBar.h"

#include <lingwin/Commands.h>
#include <lingwin/Menus.h>
#include <lingwin/StringTable.h>
#include <lingwin/ToolBar.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace lingwin {

namespace {
QString MenuText(const char* utf8) { return QString::fromUtf8(utf8); }

// The customise item's text as the tool-bar menu has it.
QString CustomizeItemText() {
    for (const CMenuItemDef& item : MenuResource(IDR_TOOLBARS).front().items)
        if (item.kind == CMenuItemDef::Command && item.id == ID_TOOLBAR_CUSTOMIZE)
            return MenuText(item.text);
    return {};
}
} // namespace

QMenu* CMainFrame::createPopupMenu() {
    // A right click on the bars: the tool-bar menu of the menu data.
    return BuildMenu(QString(), MenuResource(IDR_TOOLBARS).front().items, this);
}

QAction* CMainFrame::EnsureAction(unsigned id, const QString& text) {
    auto it = m_actions.find(id);
    if (it != m_actions.end()) {
        if (it->second->text().isEmpty() && !text.isEmpty())
            it->second->setText(text);
        return it->second;
    }
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(GetMessageString(id));
    const QString tip = CommandTooltip(id);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, id] { m_commands.Execute(id); });
    m_actions.emplace(id, action);
    return action;
}

QAction* CMainFrame::Action(unsigned id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* CMainFrame::BuildMenu(const QString& title, const std::vector<CMenuItemDef>& items, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    bool dynamic = false;
    for (const CMenuItemDef& item : items) {
        switch (item.kind) {
        case CMenuItemDef::Separator:
            menu->addSeparator();
            break;
        case CMenuItemDef::Popup:
            menu->addMenu(BuildMenu(MenuText(item.text), item.items, menu));
            break;
        case CMenuItemDef::Command:
            if (m_popupHooks.count(item.id) || item.id == ID_VIEW_TOOLBARS_DUMMY || item.id == ID_DIRECTION_DUMMY ||
                item.id == ID_TEMPLATE_DUMMY || item.id == ID_WEBLINKS_DUMMY || item.id == ID_FAVORITES_DUMMY) {
                // A placeholder marks where a list goes; it is filled on opening.
                auto* marker = menu->addAction(MenuText(item.text));
                marker->setData(item.id);
                marker->setVisible(false);
                marker->setProperty("lingwinPlaceholder", true);
                dynamic = true;
            } else {
                menu->addAction(EnsureAction(item.id, MenuText(item.text)));
            }
            break;
        }
    }
    if (dynamic)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillDynamic(menu); });
    connect(menu, &QMenu::hovered, this, [this](QAction* a) {
        if (a && a->data().isValid() && !m_flags.m_bTranslating)
            SetMessageText(GetMessageString(a->data().toUInt()));
    });
    // A closed menu leaves no prompt behind.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (!m_flags.m_bTranslating)
            SetMessageText(QString());
    });
    return menu;
}

void CMainFrame::SetPopupHook(unsigned placeholderId, std::function<std::vector<CDynamicItem>()> hook) {
    m_popupHooks[placeholderId] = std::move(hook);
}

void CMainFrame::FillDynamic(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->property("lingwinDynamic").toBool())
            menu->removeAction(a), a->deleteLater();
    for (QAction* marker : menu->actions()) {
        if (!marker->property("lingwinPlaceholder").toBool())
            continue;
        const unsigned placeholder = marker->data().toUInt();
        std::vector<CDynamicItem> items;
        if (placeholder == ID_VIEW_TOOLBARS_DUMMY) {
            const QList<QToolBar*> bars = ToolBars();
            for (int i = 0; i < bars.size() && ID_VIEW_TOOLBAR_FIRST + i <= ID_VIEW_TOOLBAR_LAST; ++i)
                items.push_back({unsigned(ID_VIEW_TOOLBAR_FIRST + i), bars[i]->windowTitle(), bars[i]->isVisible()});
            // The bars' own settings are reached from their list too.
            items.push_back({ID_TOOLBAR_CUSTOMIZE, CustomizeItemText()});
        } else if (auto hook = m_popupHooks.find(placeholder); hook != m_popupHooks.end() && hook->second) {
            items = hook->second();
        }
        AddDynamicItems(menu, marker, items);
    }
}

void CMainFrame::AddDynamicItems(QMenu* menu, QAction* before, const std::vector<CDynamicItem>& items) {
    for (const CDynamicItem& item : items) {
        QString text = item.text;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* a = nullptr;
        if (item.children) {
            auto* sub = new QMenu(text, menu);
            auto children = item.children;
            connect(sub, &QMenu::aboutToShow, this, [this, sub, children] {
                sub->clear();
                AddDynamicItems(sub, nullptr, children());
            });
            a = sub->menuAction();
        } else {
            a = new QAction(text, menu);
            const CCmdState state = m_commands.State(item.id);
            a->setEnabled(item.enabled && state.enabled);
            a->setCheckable(item.checked || state.checked);
            a->setChecked(item.checked || state.checked);
            const unsigned id = item.id;
            // After the menu's own event is over: the command may start a run
            // that takes events for a long while, and the menu's items are
            // made again whenever it opens meanwhile.
            connect(a, &QAction::triggered, this, [this, id] { m_commands.Execute(id); }, Qt::QueuedConnection);
        }
        a->setData(item.id);
        a->setProperty("lingwinDynamic", true);
        if (before)
            menu->insertAction(before, a);
        else
            menu->addAction(a);
    }
}

QList<QToolBar*> CMainFrame::ToolBars() const { return {m_wndToolBar, m_wndAddressBar}; }

void CMainFrame::CreateBars() {
    m_wndToolBar = addToolBar(LoadString(101));
    m_wndToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->setIconSize(QSize(22, 20));
    for (const CToolButtonDef& b : MainToolBarButtons()) {
        if (b.kind == CToolButtonDef::Separator) {
            m_wndToolBar->addSeparator();
            continue;
        }
        const QString imageName = QLatin1String(ToolBarImageName(b.image));
        QAction* a = b.command ? EnsureAction(b.command, QString()) : new QAction(this);
        a->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(imageName)));
        a->setIconText(ToolButtonLabel(b));
        if (!b.command)
            a->setToolTip(ToolButtonLabel(b));
        m_wndToolBar->addAction(a);
        auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(a));
        if (!button)
            continue;
        button->setObjectName(QStringLiteral("toolButton_") + imageName);
        // Back and Forward get their history lists later; the others' menus come from the menu data.
        if (b.kind == CToolButtonDef::Button || b.menu == IDR_HISTORY)
            continue;
        QMenu* menu = BuildMenu(QString(), MenuResource(b.menu).front().items, button);
        button->setMenu(menu);
        button->setPopupMode(b.kind == CToolButtonDef::MenuOnly ? QToolButton::InstantPopup
                                                                 : QToolButton::MenuButtonPopup);
    }

    addToolBarBreak();
    m_wndAddressBar = addToolBar(LoadString(102));
    m_wndAddressBar->setObjectName(QStringLiteral("AddressBar"));
    m_wndAddressBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_wndAddressBar->addWidget(new QLabel(QStringLiteral(" Адрес "), m_wndAddressBar));
    m_wndAddressBox = new QComboBox(m_wndAddressBar);
    m_wndAddressBox->setEditable(true);
    m_wndAddressBox->setInsertPolicy(QComboBox::NoInsert);
    m_wndAddressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sized by the bar, never by the longest address in its list: a long one
    // would push the box into the bar's overflow menu.
    m_wndAddressBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_wndAddressBox->setMinimumContentsLength(24);
    // The box's own inline completer would complete alongside ours, each on
    // the other's text, and typing would land after a completed address.
    m_wndAddressBox->setCompleter(nullptr);
    // Keys typed into the box reach the combo box first, which hands Enter
    // and Esc to its line edit directly, past any filter of the line edit.
    m_wndAddressBox->installEventFilter(this);
    m_wndAddressBox->lineEdit()->installEventFilter(this);
    connect(m_wndAddressBox, &QComboBox::activated, this, [this](int) { NavigateSource(m_wndAddressBox->currentText()); });
    m_wndAddressBar->addWidget(m_wndAddressBox);
    // Ctrl+L from anywhere in the window: the address box, its text
    // selected to be typed over, as in every browser.
    auto* toAddress = new QAction(this);
    toAddress->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(toAddress, &QAction::triggered, this, [this] {
        m_wndAddressBox->setFocus(Qt::ShortcutFocusReason);
        m_wndAddressBox->lineEdit()->selectAll();
    });
    addAction(toAddress);
    QAction* go = EnsureAction(ID_GO_ADDRESS, LoadString(ID_GO_ADDRESS));
    go->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_wndAddressBar->addAction(go);

    m_wndStatusBar = new CCustomStatusBar(this);
    setStatusBar(m_wndStatusBar);
    connect(m_wndStatusBar, &CCustomStatusBar::PaneClicked, this, &CMainFrame::OnStatusPaneClicked);
}

void CMainFrame::SetPromptHook(unsigned first, unsigned last, std::function<QString(unsigned)> prompt) {
    m_promptHooks[first] = {last, std::move(prompt)};
}

} // namespace lingwin
