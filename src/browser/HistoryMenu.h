#pragma once

#include "browser/PageHistory.h"

#include <QList>
#include <QString>

namespace lingwin {

// The drop-down menus of the Back and Forward buttons: built from the source
// pane's history each time one opens, and the move a chosen item asks for.
class CHistoryMenu {
public:
    enum class EDirection { Back, Forward };

    // Item ids: first + i is the i-th neighbour, nearest first. Each menu owns
    // a block of kIdsPerMenu ids; only the first CPageHistory::kMaxListed are made.
    static constexpr unsigned kBackFirstId = 50000;
    static constexpr unsigned kForwardFirstId = 50100;
    static constexpr unsigned kIdsPerMenu = 100;
    // The buttons whose drop-downs these are.
    static constexpr unsigned kBackCommand = 32821;
    static constexpr unsigned kForwardCommand = 32822;

    struct CItem {
        unsigned nId = 0;
        QString strText; // the address exactly as recorded
        bool operator==(const CItem&) const = default;
    };

    // The items to show, in menu order. Empty means the menu must not open.
    static QList<CItem> Items(const CPageHistory& history, EDirection direction);
    // The menu a drop-down button shows, by the button's command id.
    static bool DirectionOfButton(unsigned commandId, EDirection& direction);

    // Whether `id` belongs to one of the two menus; `steps` is how many
    // entries it moves (1 for the nearest).
    static bool Decode(unsigned id, EDirection& direction, int& steps);

    // Moves the history as far as the chosen item asks, stopping where the
    // history ends, and returns the address to load: empty when the id is not
    // a history item or there is nothing to load.
    static QString Choose(CPageHistory& history, unsigned id);
};

} // namespace lingwin
