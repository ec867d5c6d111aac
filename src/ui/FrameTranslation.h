#pragma once

#include <translate/DriverHost.h>


namespace lingwin {

class CMainFrame;

// The main window as the translation run sees it.
class CFrameDriverHost : public IDriverHost {
public:
    explicit CFrameDriverHost(CMainFrame& frame) : m_frame(frame) {}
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

private:
    CMainFrame& m_frame;
};

} // namespace lingwin
