#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// The program's string table: Russian interface texts keyed by resource id.
// The texts are compiled in; an unknown id gives an empty string.
QString LoadString(unsigned id);

// Fills a printf-style string-table text: "%s" and "%i" take the arguments
// in order, "%%" is a percent sign. Nothing else in the text is touched.
QString FormatString(const QString& format, const QStringList& args);

// A command's string is "prompt\ntool tip[\nkey]": its status-bar prompt and its tool tip.
QString CommandPrompt(unsigned id);
QString CommandTooltip(unsigned id);

// Ids of strings that code refers to by name.
enum StringId : unsigned {
    IDS_TYPEDURLS_KEY = 32782,
    IDR_APP_TITLE = 57344,
    IDS_IDLE_MESSAGE = 61446, // "Готово"
    IDS_NOT_TRANSLATED_HINT = 33100,
    IDS_LANGUAGE_HINT = 33101,
    IDS_PAGE_NOT_OPENED = 33102,
};

} // namespace lingwin
