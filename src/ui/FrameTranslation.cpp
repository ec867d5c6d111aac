#include "ui/FrameTranslation.h"

#include "ui/MainFrame.h"
#include "ui/WebDocument.h"

#include <platform/UrlHelpers.h>

#include <QFile>

namespace lingwin {

bool& CFrameDriverHost::Translating() { return m_frame.Flags().m_bTranslating; }
bool CFrameDriverHost::PumpMessages() { return m_frame.PumpMessages(); }
void CFrameDriverHost::SetMessageText(const QString& text) { m_frame.SetMessageText(text); }

std::shared_ptr<IHtmlWindow> CFrameDriverHost::GetPaneWindow(int pane) {
    CBrowserView* view = m_frame.GetPane(pane);
    if (!view)
        return nullptr;
    auto window = std::make_shared<CWebWindow>(view->Page(), QList<int>());
    std::shared_ptr<IHtmlDocument> document;
    return SUCCEEDED(window->get_document(&document)) ? window : nullptr;
}

QString CFrameDriverHost::SourceLocation() { return m_frame.GetPane(0)->Page()->url().toString(); }

void CFrameDriverHost::NavigateTranslationPane(const QString& url) { m_frame.GetPane(1)->Page()->Navigate(QUrl(url)); }

std::int32_t CFrameDriverHost::CurrentDirectionId() { return m_frame.CurrentDirectionId(); }

void CFrameDriverHost::RunEnded() { m_frame.EndRun(); }

CSessionPageCache::CSessionPageCache() : m_dir(QDir::tempPath() + QStringLiteral("/lingwin-trd-XXXXXX")) {}

QString CSessionPageCache::Key(std::int32_t direction, const QString& address) {
    return QString::number(direction) + QLatin1Char(' ') + address.toCaseFolded();
}

QString CSessionPageCache::Lookup(std::int32_t direction, const QString& address) {
    return m_files.value(Key(direction, address));
}

QString CSessionPageCache::Reserve(std::int32_t, const QString&) {
    if (!m_dir.isValid())
        return {};
    const QString path = m_dir.filePath(QStringLiteral("TRD%1.htm").arg(++m_next));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? path : QString();
}

void CSessionPageCache::Commit(std::int32_t direction, const QString& address, const QString& file) {
    m_files.insert(Key(direction, address), file);
}

void CSessionPageCache::Discard(const QString& file) { QFile::remove(file); }

void CSessionPageCache::Remove(std::int32_t direction, const QString& address) {
    const QString file = m_files.take(Key(direction, address));
    if (!file.isEmpty())
        QFile::remove(file);
}

QString CSessionPageCache::TemporaryFile(std::int32_t direction) { return Reserve(direction, {}); }

ISourceFetcher::Result CLocalSourceFetcher::Fetch(const QString& address, const std::function<bool()>&) {
    Result r;
    const QString path = LocalPathFromAddress(address);
    if (address.startsWith(QLatin1String("file:")) && QFile::exists(path)) {
        r.ok = true;
        r.path = path;
    }
    return r;
}

} // namespace lingwin
