#include "translate/TranslationDriver.h"

#include <lingwin/StringTable.h>
#include <platform/UrlHelpers.h>

#include <QFile>

namespace lingwin {

namespace {
constexpr unsigned IDS_BANNER_TRANSLATING = 32778;
constexpr unsigned IDS_BANNER_INTERRUPTED = 32779;
constexpr unsigned IDS_BANNER_ERROR = 32780;
constexpr unsigned IDS_LOADING_PAGE = 32787;
constexpr unsigned IDS_PLEASE_WAIT = 32788;

bool Contains(const QStringList& list, const QString& address) {
    return list.contains(address, Qt::CaseInsensitive);
}
} // namespace

CTranslationDriver::CTranslationDriver(IDriverHost& host, IPageCache& cache, ISourceFetcher& fetcher,
                                       TranslateFileFn translate)
    : m_strBannerTranslating(LoadString(IDS_BANNER_TRANSLATING)),
      m_strBannerInterrupted(LoadString(IDS_BANNER_INTERRUPTED)), m_strBannerError(LoadString(IDS_BANNER_ERROR)),
      m_host(host), m_cache(cache), m_fetcher(fetcher), m_translate(std::move(translate)),
      m_sync(host, m_translatedUrls) {}

QString CTranslationDriver::PageAddress(IHtmlDocument& document, HRESULT* hr) {
    QString url;
    const HRESULT result = document.get_URL(&url);
    if (hr)
        *hr = result;
    return StripFragment(NormalizeUrl(url));
}

void CTranslationDriver::TranslatePage() {
    ForgetPageTranslations();
    if (!m_host.Translating())
        RunLoop();
}

void CTranslationDriver::AutoTranslatePage() {
    if (m_bAutoTranslate && !m_host.Translating())
        RunLoop();
}

void CTranslationDriver::RunLoop() {
    bool& translating = m_host.Translating();
    translating = true;
    // What was shown translated before this run may have been replaced since
    // (a new page whose frames share addresses with the last one): the run
    // writes every document again, from the cache when it can.
    m_translatedUrls.clear();
    m_bLastRunCompleted = false;
    if (m_sync.Synchronize()) {
        for (;;) {
            if (!m_host.PumpMessages())
                break;
            std::shared_ptr<IHtmlWindow> source = m_host.GetPaneWindow(0);
            std::shared_ptr<IHtmlWindow> translation = m_host.GetPaneWindow(1);
            if (!source || !translation)
                break;
            if (RecurseTranslate(*source, *translation)) {
                m_bLastRunCompleted = true;
                m_host.RememberPageParameters();
                break;
            }
            // The walk restarts from the top: shown documents are skipped,
            // cached ones only written again.
            if (!translating)
                break;
            if (m_sync.GaveUp())
                break;
        }
    }
    if (m_sync.GaveUp()) {
        // The page did not come to the translation pane: say so there.
        if (std::shared_ptr<IHtmlWindow> translation = m_host.GetPaneWindow(1)) {
            std::shared_ptr<IHtmlDocument> document;
            if (SUCCEEDED(translation->get_document(&document)))
                document->InsertBanner(m_strBannerError);
        }
    }
    m_host.SetMessageText(QString());
    translating = false;
    m_host.RunEnded();
}

bool CTranslationDriver::RecurseTranslate(IHtmlWindow& source, IHtmlWindow& translation) {
    bool& translating = m_host.Translating();
    std::shared_ptr<IHtmlDocument> sourceDoc, translationDoc;
    long frames = 0;
    HRESULT hr = source.get_document(&sourceDoc);
    if (SUCCEEDED(hr))
        hr = translation.get_document(&translationDoc);
    if (SUCCEEDED(hr))
        hr = source.get_length(&frames);
    CBodyInfo body;
    if (SUCCEEDED(hr))
        hr = sourceDoc->get_body(&body);
    if (hr == E_ACCESSDENIED)
        return true; // another origin: its subtree is left alone
    if (FAILED(hr)) {
        translating = false;
        return false;
    }
    // A frameset, or a body without text, is not translated itself.
    const bool translate =
        body.hasBody && body.tagName.compare(QLatin1String("BODY"), Qt::CaseInsensitive) == 0 && body.hasText;
    if (translate && !TranslateDocument(*sourceDoc, *translationDoc)) {
        if (frames == 0 || !translating)
            return false;
        // Writing changed the translation pane's frames: they must match again.
        if (!m_sync.Synchronize())
            translating = false;
        return false;
    }
    // A written document makes its frames anew (its parser may still wait
    // for a script before it gets to them): they must match again first.
    long shownFrames = 0;
    if (frames > 0 && translating && (FAILED(translation.get_length(&shownFrames)) || shownFrames != frames)) {
        if (!m_sync.Synchronize())
            translating = false;
        return false;
    }
    for (long i = 0; i < frames && translating; ++i) {
        std::shared_ptr<IHtmlWindow> s, t;
        hr = source.item(i, &s);
        if (SUCCEEDED(hr))
            hr = translation.item(i, &t);
        if (hr == E_ACCESSDENIED)
            continue;
        if (FAILED(hr) || !s || !t) {
            translating = false;
            return false;
        }
        if (!RecurseTranslate(*s, *t))
            return false;
    }
    return true;
}

bool CTranslationDriver::TranslateDocument(IHtmlDocument& source, IHtmlDocument& translation) {
    bool& translating = m_host.Translating();
    const QString address = PageAddress(source);
    if (Contains(m_translatedUrls, address))
        return true;
    QString mime;
    const bool isText = SUCCEEDED(source.get_mimeType(&mime)) &&
                        mime.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0;
    const std::int32_t direction = m_host.CurrentDirectionId();
    QString cacheFile = m_cache.Lookup(direction, address);
    if (cacheFile.isEmpty()) {
        m_host.SetMessageText(FormatString(LoadString(IDS_LOADING_PAGE), {address}));
        const ISourceFetcher::Result src = m_fetcher.Fetch(address, [this] { return m_host.PumpMessages(); });
        if (!src.ok) {
            translating = false;
            return false;
        }
        cacheFile = m_cache.Reserve(direction, address);
        if (cacheFile.isEmpty()) {
            if (src.isTemporary)
                QFile::remove(src.path);
            translating = false;
            return false;
        }
        translation.InsertBanner(m_strBannerTranslating);
        const long result = m_translate ? m_translate(address, src.path, cacheFile, isText, src.charset) : -1;
        if (src.isTemporary)
            QFile::remove(src.path);
        if (result != 0) {
            m_cache.Discard(cacheFile);
            translation.InsertBanner(result == 1 ? m_strBannerInterrupted : m_strBannerError);
            translating = false;
            return false;
        }
        m_cache.Commit(direction, address, cacheFile);
        m_translatedUrls.removeIf([&](const QString& u) { return u.compare(address, Qt::CaseInsensitive) == 0; });
    }
    if (!WriteTranslatedDocument(translation, cacheFile, isText))
        return false;
    m_translatedUrls.append(address);
    translation.put_charset((quint32(direction) >> 16) == 2 ? QStringLiteral("windows-1251")
                                                           : QStringLiteral("windows-1252"));
    return true;
}

bool CTranslationDriver::WriteTranslatedDocument(IHtmlDocument& document, const QString& file, bool plainText) {
    QFile in(LocalPathFromAddress(file));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    m_host.SetMessageText(LoadString(IDS_PLEASE_WAIT));
    // The engine writes UTF-8.
    const QString content = QString::fromUtf8(in.readAll());
    return SUCCEEDED(document.Write(content, plainText));
}

void CTranslationDriver::ForgetPageTranslations() {
    m_translatedUrls.clear();
    if (std::shared_ptr<IHtmlWindow> source = m_host.GetPaneWindow(0))
        ForgetWindow(*source, m_host.CurrentDirectionId());
}

void CTranslationDriver::ForgetWindow(IHtmlWindow& window, std::int32_t direction) {
    std::shared_ptr<IHtmlDocument> document;
    if (SUCCEEDED(window.get_document(&document))) {
        HRESULT hr = S_OK;
        const QString address = PageAddress(*document, &hr);
        if (SUCCEEDED(hr))
            m_cache.Remove(direction, address);
    }
    long frames = 0;
    if (FAILED(window.get_length(&frames)))
        return;
    for (long i = 0; i < frames; ++i) {
        std::shared_ptr<IHtmlWindow> frame;
        if (SUCCEEDED(window.item(i, &frame)) && frame)
            ForgetWindow(*frame, direction);
    }
}

} // namespace lingwin
