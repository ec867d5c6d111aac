#pragma once

#include <translate/DriverHost.h>

#include <QHash>
#include <QTemporaryDir>

namespace lingwin {

class CMainFrame;

// The main window as the translation run sees it.
class CFrameDriverHost : public IDriverHost {
public:
    explicit CFrameDriverHost(CMainFrame& frame) : m_frame(frame) {}
    bool& Translating() override;
    bool PumpMessages() override;
    void SetMessageText(const QString& text) override;
    std::shared_ptr<IHtmlWindow> GetPaneWindow(int pane) override;
    QString SourceLocation() override;
    void NavigateTranslationPane(const QString& url) override;
    std::int32_t CurrentDirectionId() override;
    void RememberPageParameters() override {}
    void RunEnded() override;

private:
    CMainFrame& m_frame;
};

// Translated pages kept for the window's life in a private folder.
class CSessionPageCache : public IPageCache {
public:
    CSessionPageCache();
    QString Lookup(std::int32_t direction, const QString& address) override;
    QString Reserve(std::int32_t direction, const QString& address) override;
    void Commit(std::int32_t direction, const QString& address, const QString& file) override;
    void Discard(const QString& file) override;
    void Remove(std::int32_t direction, const QString& address) override;
    QString TemporaryFile(std::int32_t direction) override;

private:
    static QString Key(std::int32_t direction, const QString& address);
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files;
    int m_next = 0;
};

// Local files as they are; pages from the network as the source pane got them.
class CLocalSourceFetcher : public ISourceFetcher {
public:
    Result Fetch(const QString& address, const std::function<bool()>& keepGoing) override;
};

} // namespace lingwin
