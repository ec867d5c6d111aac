#pragma once

#include "ui/BrowserPage.h"

#include <browser/PageHistory.h>

#include <QWebEngineView>

namespace lingwin {

// One pane of the window: a web view on a CBrowserPage.
class CBrowserView : public QWebEngineView {
    Q_OBJECT
public:
    CBrowserView(QWebEngineProfile* profile, int paneIndex, CFrameFlags& flags, QWidget* parent = nullptr);

    CBrowserPage* Page() const { return m_pPage; }
    int PaneIndex() const { return m_pPage->PaneIndex(); }
    bool GetBusy() const { return m_pPage->IsBusy(); }
    // Every completed document of this view, in visiting order.
    CPageHistory& History() { return m_history; }

    // Commands for the view's context menu (cut, copy, paste), run by the frame.
    void SetContextMenuProvider(std::function<void(const QPoint& globalPos)> show) { m_showMenu = std::move(show); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CBrowserPage* m_pPage;
    CPageHistory m_history;
    std::function<void(const QPoint&)> m_showMenu;
};

} // namespace lingwin
