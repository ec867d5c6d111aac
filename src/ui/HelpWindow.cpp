/*
 * Maps command ids to anchors of the bundled help page and shows that page in a single help
 * dialog, which is created on first use and reused until it is closed. HelpTopicFor picks the
 * anchor, and ShowHelp opens the page at it.
 */
#include "ui/HelpWindow.h"

#include <lingwin/Commands.h>

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lingwin {

QString HelpTopicFor(unsigned contextId) {
    if (contextId == ID_TRANSLATE_PAGE || contextId == ID_AUTO_TRANSLATE)
        return QStringLiteral("translate");
    // The ranges are inclusive and rest on the numeric order of the command ids. A template id
    // such as ID_TEMPLATE_FIRST + 2 gives "direction", so the page opens at #direction; an id
    // matching no check opens the page without a fragment.
    if (contextId == ID_DIRECTION_DIALOG || contextId == ID_SELECT_TEMPLATE || contextId == ID_EDIT_TEMPLATES ||
        (contextId >= ID_TEMPLATE_FIRST && contextId <= ID_TEMPLATE_LAST) ||
        (contextId >= ID_DIRECTION_FIRST && contextId <= ID_DIRECTION_LAST))
        return QStringLiteral("direction");
    if (contextId >= ID_DICTIONARY_ENTRY && contextId <= ID_FONT_SUBSTITUTION)
        return QStringLiteral("dictionaries");
    if ((contextId >= ID_GO_STOP && contextId <= ID_FONT_SMALLEST) || contextId == ID_GO_ADDRESS)
        return QStringLiteral("navigation");
    if (contextId == ID_OPTIONS || contextId == ID_INTERNET_OPTIONS)
        return QStringLiteral("settings");
    return {};
}

void ShowHelp(QWidget* parent, unsigned contextId) {
    // One help window per program; asking again moves it to the topic.
    static QPointer<QDialog> window;
    if (!window) {
        window = new QDialog(parent);
        // Closing deletes the dialog, which nulls the QPointer, so the next call builds a new one;
        // its parent is the one passed by the call that built it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Справка Lingwin"));
        window->resize(640, 600);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
    }
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    QUrl url(QStringLiteral("qrc:/help/index.html"));
    const QString topic = HelpTopicFor(contextId);
    if (!topic.isEmpty())
        url.setFragment(topic);
    browser->setSource(url);
    window->show();
    window->raise();
}

} // namespace lingwin
