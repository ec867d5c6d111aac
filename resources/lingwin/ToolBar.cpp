/*
 * Describes the main tool bar as a fixed table of button definitions, built once on first call. It
 * also maps a button's image index to an icon name and its label id to the text shown. Command
 * buttons reuse their command id as the label's string id. Menu-only buttons have no command, so
 * they use the separate string ids declared below.
 */
#include "lingwin/ToolBar.h"

#include "lingwin/Commands.h"
#include "lingwin/Menus.h"
#include "lingwin/StringTable.h"

#include <QString>

namespace lingwin {

namespace {
constexpr unsigned IDS_FAVORITES = 32820;
constexpr unsigned IDS_FONTS = 32783;
constexpr unsigned IDS_TEMPLATES = 32784;
} // namespace

const std::vector<CToolButtonDef>& MainToolBarButtons() {
    using B = CToolButtonDef;
    // Built on first call and kept for the process. Order is left to right, and image indices 0 to
    // 15 follow the order of the names in ToolBarImageName, so a new image needs a name at the
    // same index.
    static const std::vector<CToolButtonDef> buttons = {
        {B::DropDown, ID_GO_BACK, IDR_HISTORY, 0, ID_GO_BACK},
        {B::DropDown, ID_GO_FORWARD, IDR_HISTORY, 1, ID_GO_FORWARD},
        {B::Button, ID_GO_STOP, 0, 2, ID_GO_STOP},
        {B::Button, ID_GO_REFRESH, 0, 3, ID_GO_REFRESH},
        {B::Button, ID_GO_HOME, 0, 4, ID_GO_HOME},
        {B::Separator},
        {B::Button, ID_GO_SEARCH, 0, 5, ID_GO_SEARCH},
        {B::MenuOnly, 0, IDR_FAVORITES, 6, IDS_FAVORITES},
        {B::Separator},
        {B::MenuOnly, 0, IDR_FONTS, 7, IDS_FONTS},
        {B::Separator},
        {B::Button, ID_TRANSLATE_PAGE, 0, 8, ID_TRANSLATE_PAGE},
        {B::DropDown, ID_DIRECTION_DIALOG, IDR_DIRECTIONS, 9, ID_DIRECTION_DIALOG},
        {B::MenuOnly, 0, IDR_TEMPLATES, 10, IDS_TEMPLATES},
        {B::Button, ID_DICTIONARIES, 0, 11, ID_DICTIONARIES},
        {B::Button, ID_DICTIONARY_ENTRY, 0, 12, ID_DICTIONARY_ENTRY},
        {B::Button, ID_RESERVED_WORDS, 0, 13, ID_RESERVED_WORDS},
        {B::Button, ID_UNKNOWN_WORDS, 0, 14, ID_UNKNOWN_WORDS},
        {B::Button, ID_AUTO_TRANSLATE, 0, 15, ID_AUTO_TRANSLATE},
    };
    return buttons;
}

const char* ToolBarImageName(int image) {
    static const char* const names[] = {"back",      "forward",   "stop",      "refresh",      "home",
                                        "search",    "favorites", "fonts",     "translate",    "direction",
                                        "templates", "dictionaries", "entry",  "reserved",     "unknown",
                                        "auto"};
    // Out-of-range indices give nullptr instead of a name, including the default -1 that
    // separators carry.
    return image >= 0 && image < int(std::size(names)) ? names[image] : nullptr;
}

QString ToolButtonLabel(const CToolButtonDef& button) {
    const QString text = LoadString(button.label);
    // For a string "prompt\ntip\nkey" section 1 yields "tip". A text without a newline, including
    // the empty string of an unknown id, is returned whole.
    return text.contains(QLatin1Char('\n')) ? text.section(QLatin1Char('\n'), 1, 1) : text;
}

} // namespace lingwin
