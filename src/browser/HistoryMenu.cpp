/*
 * Links the Back and Forward drop-downs to CPageHistory in both directions. Items numbers the
 * neighbours the history lists, and Choose decodes a chosen id into a count of single steps taken
 * on the same history.
 */
#include "browser/HistoryMenu.h"

namespace lingwin {

QList<CHistoryMenu::CItem> CHistoryMenu::Items(const CPageHistory& history, EDirection direction) {
    QStringList urls;
    const bool listed = direction == EDirection::Back ? history.ListBack(urls) : history.ListForward(urls);
    QList<CItem> items;
    if (!listed)
        return items;
    // With three earlier pages the Back menu gets ids 50000, 50001 and 50002, and 50002 is the
    // oldest of the three.
    const unsigned first = direction == EDirection::Back ? kBackFirstId : kForwardFirstId;
    for (qsizetype i = 0; i < urls.size(); ++i)
        items.append({first + unsigned(i), urls.at(i)});
    return items;
}

bool CHistoryMenu::DirectionOfButton(unsigned commandId, EDirection& direction) {
    // For any other id, `direction` is left as it was.
    if (commandId == kBackCommand)
        direction = EDirection::Back;
    else if (commandId == kForwardCommand)
        direction = EDirection::Forward;
    else
        return false;
    return true;
}

bool CHistoryMenu::Decode(unsigned id, EDirection& direction, int& steps) {
    if (id >= kBackFirstId && id < kBackFirstId + kIdsPerMenu) {
        direction = EDirection::Back;
        // Id 50002 decodes to Back with 3 steps. The accepted ranges are 50000-50099 and
        // 50100-50199.
        steps = int(id - kBackFirstId) + 1;
        return true;
    }
    if (id >= kForwardFirstId && id < kForwardFirstId + kIdsPerMenu) {
        direction = EDirection::Forward;
        steps = int(id - kForwardFirstId) + 1;
        return true;
    }
    return false;
}

QString CHistoryMenu::Choose(CPageHistory& history, unsigned id) {
    EDirection direction;
    int steps = 0;
    if (!Decode(id, direction, steps))
        return {};
    // Steps are taken one at a time and stop at the first one that cannot move. The address
    // returned is wherever the cursor ended, which may fall short of the chosen item.
    for (int i = 0; i < steps; ++i) {
        const bool moved = direction == EDirection::Back ? history.Back() : history.Forward();
        if (!moved)
            break;
    }
    return history.Current();
}

} // namespace lingwin
