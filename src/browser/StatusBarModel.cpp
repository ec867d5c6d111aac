/*
 * Keeps each status bar pane's text and icon, and reports whether an update changed anything. The
 * constructor stamps each pane with its id from a fixed table in EPane order and puts the idle
 * text in the message pane. Icon and zone updates compare against the value last shown, kept in
 * optionals that start empty, so the first call always takes effect. Text updates compare the
 * pane's stored text and icon instead.
 */
#include "browser/StatusBarModel.h"

#include <platform/ZoneLookup.h>

namespace lingwin {

namespace {

// Indexed by EPane, so its order must follow the enum. IndexOfId searches it from the start.
constexpr unsigned kPaneIds[CStatusBarModel::PaneCount] = {
    CStatusBarModel::kMessageId,   CStatusBarModel::kOfflineId,  CStatusBarModel::kStateId,
    CStatusBarModel::kDirectionId, CStatusBarModel::kTemplateId, CStatusBarModel::kZoneId,
};

} // namespace

QString StatusIconName(EStatusIcon icon) {
    switch (icon) {
    case EStatusIcon::Offline:
        return QStringLiteral("status-offline");
    case EStatusIcon::Translating:
        return QStringLiteral("status-translating");
    case EStatusIcon::Loading:
        return QStringLiteral("status-loading");
    case EStatusIcon::Online:
        return QStringLiteral("status-online");
    case EStatusIcon::None:
        break;
    }
    return {};
}

QString CStatusBarModel::IdleText() {
    return QStringLiteral("Готово");
}

// The message pane has no name and falls to the default, like any out-of-range index.
QString CStatusBarModel::PaneName(int pane) {
    switch (pane) {
    case OfflinePane:
        return QStringLiteral("Offline");
    case StatePane:
        return QStringLiteral("State");
    case DirectionPane:
        return QStringLiteral("Направления перевода");
    case TemplatePane:
        return QStringLiteral("Тематика");
    case ZonePane:
        return QStringLiteral("Zone");
    default:
        return {};
    }
}

// With duplicate ids the lowest pane wins; id 0 finds the message pane.
int CStatusBarModel::IndexOfId(unsigned id) {
    for (int i = 0; i < PaneCount; ++i)
        if (kPaneIds[i] == id)
            return i;
    return -1;
}

CStatusBarModel::CStatusBarModel() {
    for (int i = 0; i < PaneCount; ++i)
        m_panes[i].nId = kPaneIds[i];
    m_panes[MessagePane].strText = IdleText();
}

// `pane` must lie in 0..PaneCount-1, because it indexes m_panes before the switch. Example: a zone
// pane with an icon and text 50 pixels wide gives 18 + 50 + 4 = 72; with neither it gives 0.
int CStatusBarModel::PaneWidth(int pane, const std::function<int(const QString&)>& textWidth) const {
    const CStatusPane& p = m_panes[pane];
    switch (pane) {
    case MessagePane:
        return -1;
    case OfflinePane:
    case StatePane:
        return kIconWidth;
    case DirectionPane:
    case TemplatePane:
        return textWidth(p.strText);
    case ZonePane:
        return (p.strIcon.isEmpty() ? 0 : kIconWidth) +
               (p.strText.isEmpty() ? 0 : textWidth(p.strText) + kZoneTextMargin);
    default:
        return 0;
    }
}

bool CStatusBarModel::SetPane(int pane, const QString& text, const QString& icon) {
    CStatusPane& p = m_panes[pane];
    // Identical text and icon return false, so callers can skip the redraw.
    if (p.strText == text && p.strIcon == icon)
        return false;
    p.strText = text;
    p.strIcon = icon;
    return true;
}

bool CStatusBarModel::SetMessageText(const QString& text) {
    return SetPane(MessagePane, text, QString());
}

bool CStatusBarModel::UpdateOffline(bool offline) {
    const EStatusIcon icon = offline ? EStatusIcon::Offline : EStatusIcon::Online;
    // Compared with the icon last shown, not with the pane, so the first call after construction
    // always sets the pane.
    if (m_offlineShown == icon)
        return false;
    m_offlineShown = icon;
    SetPane(OfflinePane, QString(), StatusIconName(icon));
    return true;
}

bool CStatusBarModel::UpdateState(bool translating, bool loading) {
    // Both flags false give None, whose empty name clears the state pane's icon.
    const EStatusIcon icon =
        translating ? EStatusIcon::Translating : (loading ? EStatusIcon::Loading : EStatusIcon::None);
    if (m_stateShown == icon)
        return false;
    m_stateShown = icon;
    SetPane(StatePane, QString(), StatusIconName(icon));
    return true;
}

QString CStatusBarModel::PaddedName(const std::optional<QString>& name) {
    // nullopt and an empty name both give two blanks, so switching between them reports no change.
    return QLatin1Char(' ') + name.value_or(QString()) + QLatin1Char(' ');
}

bool CStatusBarModel::UpdateDirection(const std::optional<QString>& name) {
    return SetPane(DirectionPane, PaddedName(name), QString());
}

bool CStatusBarModel::UpdateTemplate(const std::optional<QString>& name) {
    return SetPane(TemplatePane, PaddedName(name), QString());
}

bool CStatusBarModel::UpdateZone(CZoneLookup& zones, const QString& address) {
    // A failed lookup counts as the invalid zone, so repeated failures are reported only once.
    int zone = kZoneInvalid;
    if (zones.GetZone(address, zone) != ERROR_SUCCESS)
        zone = kZoneInvalid;
    if (m_zoneShown == zone)
        return false;
    m_zoneShown = zone;
    CZoneRecord record;
    // An invalid zone and a failed record read both give an empty text and icon.
    if (zone == kZoneInvalid || zones.GetZoneRecord(zone, record) != ERROR_SUCCESS)
        record = {};
    // A zone without an icon still shows its name.
    SetPane(ZonePane, record.strDisplayName, record.strIcon);
    return true;
}

// The offline pane acts whatever canStartPageWork says. Every other pane, the message pane
// included, passes the click on.
CStatusBarModel::EClick CStatusBarModel::ClickAction(int pane, bool canStartPageWork) {
    switch (pane) {
    case OfflinePane:
        return EClick::ToggleOffline;
    case DirectionPane:
        return canStartPageWork ? EClick::DirectionMenu : EClick::None;
    case TemplatePane:
        return canStartPageWork ? EClick::TemplateMenu : EClick::None;
    default:
        return EClick::None;
    }
}

QList<int> CStatusBarModel::CheckedDirectionItems(int directionIndex, int itemCount) {
    // At most one item: an index outside 0..itemCount-1 checks nothing.
    if (directionIndex < 0 || directionIndex >= itemCount)
        return {};
    return {directionIndex};
}

QList<int> CStatusBarModel::CheckedTemplateItems(const QStringList& templateNames,
                                                 const QString& currentTemplate) {
    QList<int> checked;
    // Exact, case-sensitive match. Duplicate names are each checked, and no match gives an empty
    // list.
    for (qsizetype i = 0; i < templateNames.size(); ++i)
        if (templateNames.at(i) == currentTemplate)
            checked.append(int(i));
    return checked;
}

} // namespace lingwin
