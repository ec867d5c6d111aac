/*
 * Declares the main window's side of a translation run: a host object bound to one CMainFrame,
 * which must outlive it.
 */
#pragma once

#include <translate/DriverHost.h>

#include <QElapsedTimer>


namespace lingwin {

class CMainFrame;

// The main window as the translation run sees it.
class CFrameDriverHost : public IDriverHost {
public:
    explicit CFrameDriverHost(CMainFrame& frame);
    // Returns the frame's own flag, so the run sets and clears it in place and Wait sees the
    // change at once.
    bool& Translating() override;
    bool PumpMessages() override;
    bool Wait(int ms) override;
    void SetMessageText(const QString& text) override;
    std::shared_ptr<IHtmlWindow> GetPaneWindow(int pane) override;
    QString SourceLocation() override;
    void NavigateTranslationPane(const QString& url) override;
    std::int32_t CurrentDirectionId() override;
    void RememberPageParameters() override;
    void RunEnded() override;
    std::int64_t ElapsedMs() override { return m_clock.elapsed(); }
    int TranslationPaneLoadFailures() override { return m_nLoadFailures; }

private:
    CMainFrame& m_frame;
    QElapsedTimer m_clock;
    // Counts every failed load of the translation pane since construction.
    int m_nLoadFailures = 0;
};

} // namespace lingwin
