#pragma once

#include <QString>

#include <vector>

namespace lingwin {

// One place of the main tool bar, left to right.
struct CToolButtonDef {
    enum Kind { Button, DropDown, MenuOnly, Separator };
    Kind kind = Button;
    unsigned command = 0; // 0 for menu-only buttons and separators
    unsigned menu = 0;    // the menu a drop-down or menu-only button opens
    int image = -1;       // index into the tool-bar images
    unsigned label = 0;   // string id of the label
};

// The main tool bar's button set.
const std::vector<CToolButtonDef>& MainToolBarButtons();

// The tool-bar images by index, as resource names (":/icons/<name>.svg").
const char* ToolBarImageName(int image);

// A button's label: the second line of its string (the tool tip), or the
// whole string when it has one line only.
QString ToolButtonLabel(const CToolButtonDef& button);

} // namespace lingwin
