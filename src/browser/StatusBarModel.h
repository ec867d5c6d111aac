#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lingwin {

class CZoneLookup;

// The icons of the offline and state panes, by resource id.
enum class EStatusIcon : unsigned {
    None = 0,
    Offline = 173,
    Translating = 174,
    Loading = 175, // page work other than translating
    Online = 176,
};
// The icon's name among the program's resources; empty for None.
QString StatusIconName(EStatusIcon icon);

// One pane of the main window's status bar as it should look now.
struct CStatusPane {
    unsigned nId = 0;
    QString strText;
    QString strIcon; // resource name, empty for none
};

// What the main window's status bar shows, kept apart from the drawing: the
// message text, offline and state icons, the direction and subject template
// and the security zone of the source pane's page. Each Update says whether
// its pane changed, so that the window redraws only then.
class CStatusBarModel {
public:
    enum EPane : int {
        MessagePane = 0,
        OfflinePane,
        StatePane,
        DirectionPane,
        TemplatePane,
        ZonePane,
        PaneCount
    };

    static constexpr unsigned kMessageId = 0; // the separator pane
    static constexpr unsigned kOfflineId = 59138;
    static constexpr unsigned kStateId = 59137;
    static constexpr unsigned kDirectionId = 59136;
    static constexpr unsigned kTemplateId = 59140;
    static constexpr unsigned kZoneId = 59139;
    static constexpr unsigned kStatusBarId = 0xE801;

    static constexpr int kMinHeight = 20;
    static constexpr int kIconWidth = 18; // an icon pane, and the icon part of the zone pane
    static constexpr int kZoneTextMargin = 4;

    // First ids of the menus a click on the direction and template panes opens.
    static constexpr unsigned kDirectionMenuFirstId = 51600;
    static constexpr unsigned kTemplateMenuFirstId = 51200;

    // The message pane's text while nothing else is said.
    static QString IdleText();
    // The string table names of the pane ids ("Offline", "Направления перевода", ...).
    static QString PaneName(int pane);
    // The pane showing `id`, or -1.
    static int IndexOfId(unsigned id);

    CStatusBarModel();

    const CStatusPane& Pane(int pane) const { return m_panes[pane]; }

    // The pane's width in pixels: -1 for the message pane, which takes the
    // rest of the bar; text is measured by `textWidth` in the bar's own font.
    int PaneWidth(int pane, const std::function<int(const QString&)>& textWidth) const;

    bool SetMessageText(const QString& text);
    bool SetIdle() { return SetMessageText(IdleText()); }

    bool UpdateOffline(bool offline);
    // Translating wins over loading.
    bool UpdateState(bool translating, bool loading);
    // " name "; two blanks when the name cannot be had (nullopt).
    bool UpdateDirection(const std::optional<QString>& name);
    bool UpdateTemplate(const std::optional<QString>& name);
    // The zone of the source pane's address. Nothing happens while the zone
    // number stays what was shown last; a failed lookup shows an empty pane.
    bool UpdateZone(CZoneLookup& zones, const QString& address);

    // What a mouse click (either button) on a pane does.
    enum class EClick {
        None,          // not the bar's business: pass the click on
        ToggleOffline, // exactly as the Work offline command
        DirectionMenu, // open the directions menu at the click point
        TemplateMenu,  // open the subject templates menu
    };
    // The direction and template menus open only when no page work runs.
    static EClick ClickAction(int pane, bool canStartPageWork);

    // The items to give a radio mark in those menus: the position of the
    // current direction, and every template position whose name is the current
    // template's.
    static QList<int> CheckedDirectionItems(int directionIndex, int itemCount);
    static QList<int> CheckedTemplateItems(const QStringList& templateNames, const QString& currentTemplate);

private:
    bool SetPane(int pane, const QString& text, const QString& icon);
    static QString PaddedName(const std::optional<QString>& name);

    CStatusPane m_panes[PaneCount];
    // What the icon and zone panes show now; empty until first shown.
    std::optional<EStatusIcon> m_offlineShown;
    std::optional<EStatusIcon> m_stateShown;
    std::optional<int> m_zoneShown;
};

} // namespace lingwin
