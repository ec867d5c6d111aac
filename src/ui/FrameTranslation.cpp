/*
 * Adapts CMainFrame to the IDriverHost interface that a translation run drives. Most calls forward
 * to the frame or to one of its two panes: pane 0 holds the source page and pane 1 the
 * translation. The host adds three things of its own: a clock started at construction, a count of
 * failed loads in pane 1, and a wait that keeps the event loop turning while a translation is
 * flagged as running.
 */
#include "ui/FrameTranslation.h"

#include "ui/MainFrame.h"
#include "ui/WebDocument.h"

#include <platform/UrlHelpers.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineLoadingInfo>

namespace lingwin {

CFrameDriverHost::CFrameDriverHost(CMainFrame& frame) : m_frame(frame) {
    m_clock.start();
    // The frame is the context object, so the counter stops being updated once the frame is
    // destroyed; each LoadFailedStatus report adds one.
    QObject::connect(m_frame.GetPane(1)->Page(), &QWebEnginePage::loadingChanged, &m_frame,
                     [this](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             ++m_nLoadFailures;
                     });
}

bool& CFrameDriverHost::Translating() { return m_frame.Flags().m_bTranslating; }
bool CFrameDriverHost::PumpMessages() { return m_frame.PumpMessages(); }
bool CFrameDriverHost::Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the wait when no event comes
    // The tick interval is capped at 20 ms and kept at least 1 ms. Wait(5) ticks every 5 ms and
    // Wait(0) every 1 ms, though with 0 the loop below does not run at all.
    tick.start(std::max(1, std::min(ms, 20)));
    while (Translating() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return PumpMessages();
}

void CFrameDriverHost::SetMessageText(const QString& text) { m_frame.SetMessageText(text); }

std::shared_ptr<IHtmlWindow> CFrameDriverHost::GetPaneWindow(int pane) {
    CBrowserView* view = m_frame.GetPane(pane);
    if (!view)
        return nullptr;
    auto window = std::make_shared<CWebWindow>(view->Page(), QList<int>(), pane == 0);
    std::shared_ptr<IHtmlDocument> document;
    return SUCCEEDED(window->get_document(&document)) ? window : nullptr;
}

QString CFrameDriverHost::SourceLocation() { return m_frame.GetPane(0)->Page()->url().toString(); }

void CFrameDriverHost::NavigateTranslationPane(const QString& url) {
    m_frame.GetPane(1)->Page()->Navigate(QUrl(LoadableAddress(url)));
}

std::int32_t CFrameDriverHost::CurrentDirectionId() { return m_frame.CurrentDirectionId(); }

void CFrameDriverHost::RunEnded() { m_frame.EndRun(); }

void CFrameDriverHost::RememberPageParameters() { m_frame.RememberPageParameters(); }

} // namespace lingwin
