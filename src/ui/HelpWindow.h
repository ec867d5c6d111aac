#pragma once

#include <QString>

class QWidget;

namespace lingwin {

// The help topic a context id opens: an anchor of the help page, or the
// start of it for an unknown id.
QString HelpTopicFor(unsigned contextId);

// Shows the program's help at the topic of a context id (0 = contents).
void ShowHelp(QWidget* parent, unsigned contextId);

} // namespace lingwin
