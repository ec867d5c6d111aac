/*
 * Makes a pane's view on its own CBrowserPage. Every DocumentComplete adds its address to the
 * view's history, top-level or not. A right click goes to the frame's menu provider when one is
 * set.
 */
#include "ui/BrowserView.h"

#include <QContextMenuEvent>

namespace lingwin {

CBrowserView::CBrowserView(QWebEngineProfile* profile, int paneIndex, CFrameFlags& flags, QWidget* parent)
    : QWebEngineView(parent), m_pPage(new CBrowserPage(profile, paneIndex, flags, this)) {
    setPage(m_pPage);
    connect(m_pPage, &CBrowserPage::DocumentComplete, this, [this](const QString& url, bool) { m_history.Add(url); });
}

void CBrowserView::contextMenuEvent(QContextMenuEvent* event) {
    // Without a provider, the engine's own context menu shows.
    if (m_showMenu) {
        m_showMenu(event->globalPos());
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

} // namespace lingwin
