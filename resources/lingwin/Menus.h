#pragma once

#include <vector>

// Menus and accelerators as data: the window builds its menu bar, context
// menus and shortcuts from these, and tests check every command has a handler.
namespace lingwin {

struct CMenuItemDef {
    enum Kind { Command, Separator, Popup };
    Kind kind = Command;
    unsigned id = 0;          // command id; 0 for separators and popups
    const char* text = "";    // UTF-8, with "&" before the mnemonic
    std::vector<CMenuItemDef> items; // popups only
};

enum MenuResourceId : unsigned {
    IDR_MAINFRAME = 128,  // the frame's menu bar
    IDR_CONTEXT = 130,    // the browser views' context menu
    IDR_TOOLBARS = 131,   // tool-bar list
    IDR_FAVORITES = 160,  // the tool bar's favorites button
    IDR_HISTORY = 161,    // Back/Forward drop-down placeholder
    IDR_FAVORITES_HEAD = 162,
    IDR_FONTS = 171,
    IDR_TEMPLATES = 172,
    IDR_DIRECTIONS = 173,
};

// The top-level popups of a menu resource; empty for an unknown id.
const std::vector<CMenuItemDef>& MenuResource(unsigned id);

struct CAccelDef {
    unsigned id;
    const char* keys; // portable key sequence text, e.g. "Ctrl+N"
};
const std::vector<CAccelDef>& Accelerators();

// Every command id that appears anywhere in a menu resource.
std::vector<unsigned> MenuCommandIds(unsigned menuId);

} // namespace lingwin
