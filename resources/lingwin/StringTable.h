#pragma once

#include <QString>

namespace lingwin {

// The program's string table: Russian interface texts keyed by resource id.
// The texts are compiled in; an unknown id gives an empty string.
QString LoadString(unsigned id);

// A command's string is "prompt\ntool tip[\nkey]": its status-bar prompt and its tool tip.
QString CommandPrompt(unsigned id);
QString CommandTooltip(unsigned id);

// Ids of strings that code refers to by name.
enum StringId : unsigned {
    IDS_TYPEDURLS_KEY = 32782,
    IDR_APP_TITLE = 57344,
    IDS_IDLE_MESSAGE = 61446, // "Готово"
};

} // namespace lingwin
