#include "translate/TranslationDriver.h"

#include "translate/FirstScreen.h"
#include "translate/StreamedPane.h"

#include <lingwin/StringTable.h>
#include <platform/UrlHelpers.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <future>
#include <utility>

namespace lingwin {

namespace {
constexpr unsigned IDS_BANNER_TRANSLATING = 32778;
constexpr unsigned IDS_BANNER_INTERRUPTED = 32779;
constexpr unsigned IDS_BANNER_ERROR = 32780;
constexpr unsigned IDS_LOADING_PAGE = 32787;
constexpr unsigned IDS_PLEASE_WAIT = 32788;

// Ends a rendered copy: a comment with a hash of the copy as made.
constexpr char kCopyStampMark[] = "<!--lingwin-copy ";

qint64 TextChars(const CDomSnapshot& snapshot) {
    qint64 chars = 0;
    for (const CDomItem& item : snapshot.items)
        if (item.kind == CDomItem::Text)
            chars += item.text.size();
    return chars;
}

// The copy's stamp is the cache's business, not the reader's.
QString WithoutStamp(QString content) {
    qsizetype stamp = content.lastIndexOf(QLatin1String(kCopyStampMark));
    if (stamp < 0 || content.size() - stamp >= 256)
        return content;
    // The line break put before it goes too: after the end of the document
    // it would become text of the body.
    if (stamp > 0 && content.at(stamp - 1) == QLatin1Char('\n'))
        --stamp;
    content.truncate(stamp);
    return content;
}

bool Contains(const QStringList& list, const QString& address) {
    return list.contains(address, Qt::CaseInsensitive);
}

QString LocalFile(const QString& pathOrAddress) {
    return pathOrAddress.startsWith(QLatin1String("file:")) ? LocalPathFromAddress(pathOrAddress) : pathOrAddress;
}

// Two frame addresses name the same document; frames without an address of
// their own (about:blank, about:srcdoc) are written by the run itself.
bool SameFrameAddress(const QString& source, const QString& translation) {
    if (source.startsWith(QLatin1String("about:"), Qt::CaseInsensitive))
        return translation.startsWith(QLatin1String("about:"), Qt::CaseInsensitive);
    return StripFragment(NormalizeUrl(source)).compare(StripFragment(NormalizeUrl(translation)), Qt::CaseInsensitive) == 0;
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

void CTranslationDriver::DocumentLoaded(const QString& address, bool top) {
    if (top) {
        // A run over the same page, begun when one of its frames ended,
        // reads it whole.
        if (!m_bInRun || StripFragment(NormalizeUrl(address)) != StripFragment(NormalizeUrl(m_runLocation)))
            m_bPageLoaded = true;
        m_loadedFrames.clear();
        return;
    }
    if (!m_bAutoTranslate || m_bPageLoaded)
        return;
    const QString frame = StripFragment(NormalizeUrl(address));
    if (!Contains(m_loadedFrames, frame))
        m_loadedFrames.append(frame);
    // One loaded while a run walks the page may have been passed already.
    if (m_bInRun)
        m_bAutoAfterRun = true;
}

void CTranslationDriver::TranslatePage() {
    ForgetPageTranslations();
    if (!m_host.Translating() && !m_bInRun)
        RunLoop();
}

void CTranslationDriver::AutoTranslatePage() {
    if (!m_bAutoTranslate)
        return;
    if (m_bInRun) {
        if (StripFragment(m_host.SourceLocation()) != m_runLocation)
            m_bAutoAfterRun = true;
        return;
    }
    if (!m_host.Translating())
        RunLoop();
}

void CTranslationDriver::RunLoop() {
    m_bInRun = true;
    m_runLocation = StripFragment(m_host.SourceLocation());
    RunOnce();
    m_bInRun = false;
    if (std::exchange(m_bAutoAfterRun, false))
        AutoTranslatePage();
}

void CTranslationDriver::RunOnce() {
    bool& translating = m_host.Translating();
    translating = true;
    ++m_nRunsStarted;
    // What was shown translated before this run may have been replaced since
    // (a new page whose frames share addresses with the last one): the run
    // writes every document again, from the cache when it can. Only frames
    // that loaded other documents under a page still shown as the last run
    // left it are translated alone.
    const std::int32_t direction = m_host.CurrentDirectionId();
    const bool framesOnly = !m_loadedFrames.isEmpty() && !m_bPageLoaded && m_bLastRunCompleted &&
                            m_completedLocation == m_runLocation && m_completedDirection == direction;
    if (framesOnly) {
        for (const QString& frame : std::as_const(m_loadedFrames))
            m_translatedUrls.removeIf([&](const QString& u) { return u.compare(frame, Qt::CaseInsensitive) == 0; });
    } else {
        m_translatedUrls.clear();
        ++m_nPageRunsStarted;
    }
    m_loadedFrames.clear();
    m_bPageLoaded = false;
    m_bLastRunCompleted = false;
    // A rendered copy brings its own frames when it is written: only the top
    // documents must match before the walk.
    if (m_sync.Synchronize(m_bDeliveredSource)) {
        for (;;) {
            if (!m_host.PumpMessages())
                break;
            std::shared_ptr<IHtmlWindow> source = m_host.GetPaneWindow(0);
            std::shared_ptr<IHtmlWindow> translation = m_host.GetPaneWindow(1);
            if (!source || !translation)
                break;
            if (RecurseTranslate(*source, *translation)) {
                m_bLastRunCompleted = true;
                m_completedLocation = m_runLocation;
                m_completedDirection = direction;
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
    // A page its scripts are still building is read once it is still: its
    // body may have no text at all before then. One shown or in the cache
    // needs no reading.
    bool known = false;
    if (SUCCEEDED(hr) && !m_bDeliveredSource) {
        HRESULT urlResult = S_OK;
        const QString address = PageAddress(*sourceDoc, &urlResult);
        known = SUCCEEDED(urlResult) && (Contains(m_translatedUrls, address) ||
                                         !m_cache.Lookup(m_host.CurrentDirectionId(), address).isEmpty());
        if (!known && SUCCEEDED(urlResult))
            WaitUntilSettled(*sourceDoc);
        if (!translating)
            return false;
    }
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
    const bool translate = body.hasBody && body.tagName.compare(QLatin1String("BODY"), Qt::CaseInsensitive) == 0 &&
                           (body.hasText || known);
    if (translate && !TranslateDocument(*sourceDoc, *translationDoc)) {
        if (frames == 0 || !translating)
            return false;
        // Writing changed the translation pane's frames: they must match again.
        if (!m_sync.Synchronize(m_bDeliveredSource))
            translating = false;
        return false;
    }
    if (frames > 0 && !m_bDeliveredSource && !WaitForFrames(source, translation, frames))
        return false;
    // A written document makes its frames anew (its parser may still wait
    // for a script before it gets to them): they must match again first.
    long shownFrames = 0;
    if (frames > 0 && m_bDeliveredSource && translating &&
        (FAILED(translation.get_length(&shownFrames)) || shownFrames != frames)) {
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
    // A copy of what the page showed then names its elements by that
    // reading: it is shown only while the page still reads the same.
    if (!cacheFile.isEmpty() && !isText && ChooseSource(m_bDeliveredSource, mime) == SourceKind::Rendered &&
        !CachedCopyStillTrue(source, cacheFile)) {
        m_cache.Remove(direction, address);
        cacheFile.clear();
    }
    if (cacheFile.isEmpty() && m_translateStream && m_bStreamDocuments && !isText &&
        ChooseSource(m_bDeliveredSource, mime) == SourceKind::Rendered) {
        if (const std::optional<bool> streamed = TranslateStreamed(source, translation, address, direction))
            return *streamed;
    }
    if (cacheFile.isEmpty()) {
        m_host.SetMessageText(FormatString(LoadString(IDS_LOADING_PAGE), {address}));
        std::optional<ISourceFetcher::Result> rendered;
        if (ChooseSource(m_bDeliveredSource, mime) == SourceKind::Rendered) {
            rendered = RenderedSource(source, direction);
            if (!translating) {
                if (rendered && rendered->isTemporary)
                    QFile::remove(rendered->path);
                return false;
            }
        }
        ISourceFetcher::Result src;
        if (rendered) {
            src = *rendered;
        } else {
            src = m_fetcher.Fetch(address, [this] { return m_host.PumpMessages(); });
            // Decoded as the browser decoded it, whatever the bytes claim.
            QString used;
            if (src.ok && SUCCEEDED(source.get_characterSet(&used)) && !used.isEmpty())
                src.charset = used;
        }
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
        if (!KeepEngineResult(result, translation, direction, address, cacheFile))
            return false;
    }
    if (!WriteTranslatedDocument(translation, cacheFile, isText))
        return false;
    MarkTranslated(translation, direction, address);
    return true;
}

bool CTranslationDriver::KeepEngineResult(long result, IHtmlDocument& translation, std::int32_t direction,
                                          const QString& address, const QString& cacheFile) {
    if (result != 0) {
        m_cache.Discard(cacheFile);
        translation.InsertBanner(result == 1 ? m_strBannerInterrupted : m_strBannerError);
        m_host.Translating() = false;
        return false;
    }
    m_cache.Commit(direction, address, cacheFile);
    // Translated again: not shown as such until its document is written.
    m_translatedUrls.removeIf([&](const QString& u) { return u.compare(address, Qt::CaseInsensitive) == 0; });
    return true;
}

void CTranslationDriver::MarkTranslated(IHtmlDocument& translation, std::int32_t direction, const QString& address) {
    if (!Contains(m_translatedUrls, address))
        m_translatedUrls.append(address);
    translation.put_charset((quint32(direction) >> 16) == 2 ? QStringLiteral("windows-1251")
                                                           : QStringLiteral("windows-1252"));
}

bool CTranslationDriver::WriteTranslatedDocument(IHtmlDocument& document, const QString& file, bool plainText) {
    QFile in(LocalPathFromAddress(file));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    m_host.SetMessageText(LoadString(IDS_PLEASE_WAIT));
    // The engine writes UTF-8.
    const QString content = WithoutStamp(QString::fromUtf8(in.readAll()));
    if (!plainText) {
        // In pieces, so the pane fills in and the window stays alive.
        CStreamedPane pane(m_host, document, document);
        if (pane.WriteCopy(content))
            return true;
    }
    return SUCCEEDED(document.Write(content, plainText));
}

std::optional<bool> CTranslationDriver::TranslateStreamed(IHtmlDocument& source, IHtmlDocument& translation,
                                                          const QString& address, std::int32_t direction) {
    bool& translating = m_host.Translating();
    m_lastStreamTimes = {};
    m_lastStreamTimes.started = m_host.ElapsedMs();
    m_host.SetMessageText(FormatString(LoadString(IDS_LOADING_PAGE), {address}));
    WaitUntilSettled(source);
    if (!translating)
        return false;
    const std::optional<CRenderedCopy> copy = MakeRenderedCopy(source, direction, m_nStreamAboveChars, true);
    if (!copy)
        return std::nullopt;
    const QString& path = copy->path;
    const QString& html = copy->html;
    const QString cacheFile = m_cache.Reserve(direction, address);
    if (cacheFile.isEmpty()) {
        QFile::remove(path);
        translating = false;
        return false;
    }
    // The page as it is, at once; its blocks are replaced as they come.
    CStreamedPane pane(m_host, translation, source);
    pane.SetFirstScreen(copy->firstScreen);
    m_lastStreamOrder.clear();
    long result = -1; // the pane refused the copy
    // The engine starts at once; the copy goes in while it works.
    if (pane.BeginCopy(WithoutStamp(html)))
        result = translating ? m_translateStream(address, path, cacheFile,
                                                 QString::fromLatin1(kCopyNodeAttribute), pane)
                             : 1;
    QFile::remove(path);
    pane.Flush();
    m_lastStreamOrder = pane.Order();
    m_lastStreamTimes.copyWritten = pane.CopyWrittenAt();
    m_lastStreamTimes.firstScreen = pane.FirstScreenAt();
    m_lastStreamTimes.ended = m_host.ElapsedMs();
    if (!KeepEngineResult(result, translation, direction, address, cacheFile))
        return false;
    MarkTranslated(translation, direction, address);
    return true;
}

std::optional<ISourceFetcher::Result> CTranslationDriver::RenderedSource(IHtmlDocument& source,
                                                                        std::int32_t direction) {
    WaitUntilSettled(source);
    if (!m_host.Translating())
        return std::nullopt;
    const std::optional<CRenderedCopy> copy = MakeRenderedCopy(source, direction, 0);
    if (!copy)
        return std::nullopt;
    ISourceFetcher::Result result;
    result.ok = true;
    result.path = copy->path;
    result.isTemporary = true;
    result.charset = QStringLiteral("utf-8"); // the copy says so itself
    return result;
}

std::optional<CTranslationDriver::CRenderedCopy> CTranslationDriver::MakeRenderedCopy(IHtmlDocument& source,
                                                                                      std::int32_t direction,
                                                                                      qint64 minTextChars,
                                                                                      bool firstScreen) {
    CDomSnapshot snapshot;
    if (FAILED(source.GetRenderedDocument(&snapshot)) || snapshot.tooBig || snapshot.items.empty() ||
        TextChars(snapshot) < minTextChars)
        return std::nullopt;
    // Each element of the copy names its source node, for whoever follows
    // the source after the run (the engine keeps attributes as they are).
    CRenderedHtmlOptions options;
    options.nodeIdAttribute = QString::fromLatin1(kCopyNodeAttribute);
    CRenderedCopy copy;
    // The view is read in the numbers of the reading just made.
    QList<QList<int>> view;
    if (firstScreen && SUCCEEDED(source.GetViewNodes(QString(), &view)))
        copy.firstScreen = FirstScreenDocument(snapshot, view, options.nodeIdAttribute);
    copy.path = LocalFile(m_cache.TemporaryFile(direction));
    if (copy.path.isEmpty())
        return std::nullopt;
    copy.html = WriteRenderedCopy(std::move(snapshot), options, copy.path);
    if (copy.html.isEmpty()) {
        QFile::remove(copy.path);
        return std::nullopt;
    }
    return copy;
}

QString CTranslationDriver::WriteRenderedCopy(CDomSnapshot snapshot, const CRenderedHtmlOptions& options,
                                              const QString& path) {
    // A big page takes a while to put into words: off the window's thread,
    // which goes on with its events meanwhile.
    auto copy = std::async(std::launch::async, [snapshot = std::move(snapshot), options, path]() -> QString {
        QString html = SerializeRenderedDocument(snapshot, options);
        // What the copy was made of, for the day it is found in the cache.
        html += QLatin1String("\n") + QLatin1String(kCopyStampMark) + CopyStamp(html) + QLatin1String("-->\n");
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0 || !out.commit())
            return QString();
        return html;
    });
    while (copy.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        m_host.Wait(5);
    return copy.get();
}

bool CTranslationDriver::CachedCopyStillTrue(IHtmlDocument& source, const QString& cacheFile) {
    QFile in(LocalPathFromAddress(cacheFile));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The stamp is the last thing in the file; the engine keeps comments as they are.
    in.seek(std::max<qint64>(0, in.size() - 256));
    const QString tail = QString::fromUtf8(in.read(256));
    const qsizetype at = tail.lastIndexOf(QLatin1String(kCopyStampMark));
    if (at < 0)
        return false;
    const QString stamp = tail.mid(at + qsizetype(qstrlen(kCopyStampMark))).section(QLatin1String("-->"), 0, 0);
    CDomSnapshot snapshot;
    if (FAILED(source.GetRenderedDocument(&snapshot)) || snapshot.tooBig || snapshot.items.empty())
        return false;
    CRenderedHtmlOptions options;
    options.nodeIdAttribute = QString::fromLatin1(kCopyNodeAttribute);
    return CopyStamp(SerializeRenderedDocument(snapshot, options)) == stamp;
}

QString CTranslationDriver::CopyStamp(const QString& html) {
    return QString::fromLatin1(QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void CTranslationDriver::WaitUntilSettled(IHtmlDocument& source) {
    // Bounded by the program's own count too, should the page's clock stand still.
    int waited = 0;
    while (waited <= m_settle.capMs + m_settle.quietMs) {
        CDocumentActivity activity;
        if (FAILED(source.get_activity(&activity)))
            return;
        const int wait = m_settle.RemainingMs(activity.quietForMs, activity.sinceLoadMs);
        if (wait <= 0)
            return;
        const int slice = std::min(wait, 100);
        if (!m_host.Wait(slice))
            return;
        waited += slice;
    }
}

bool CTranslationDriver::WaitForFrames(IHtmlWindow& source, IHtmlWindow& translation, long frames) {
    constexpr int kPollMs = 30;
    QStringList asked;
    for (int waited = 0; waited <= m_nFrameLoadMs; waited += kPollMs) {
        long count = 0;
        long sourceCount = 0;
        if (FAILED(source.get_length(&sourceCount)) || sourceCount != frames) {
            // The page took frames out or put new ones in since the copy was
            // made: the copy's frames cannot be paired with it any more.
            m_host.Translating() = false;
            return false;
        }
        bool ready = SUCCEEDED(translation.get_length(&count)) && count == frames;
        for (long i = 0; ready && i < frames; ++i) {
            std::shared_ptr<IHtmlWindow> s, t;
            std::shared_ptr<IHtmlDocument> sd, td;
            if (FAILED(source.item(i, &s)) || FAILED(translation.item(i, &t)) || !s || !t) {
                ready = false;
                break;
            }
            const HRESULT shr = s->get_document(&sd);
            if (shr == E_ACCESSDENIED)
                continue; // another origin: loaded or not, it is not ours
            QString sourceUrl, translationUrl, state;
            if (FAILED(shr) || FAILED(sd->get_URL(&sourceUrl))) {
                ready = false;
                break;
            }
            const HRESULT thr = t->get_document(&td);
            if (thr == E_ACCESSDENIED || FAILED(thr) || FAILED(td->get_URL(&translationUrl)) ||
                FAILED(td->get_readyState(&state))) {
                ready = false;
                break;
            }
            if (!SameFrameAddress(sourceUrl, translationUrl)) {
                ready = false;
                // Loaded elsewhere than the source frame is now: sent there once.
                if (state.compare(QLatin1String("complete"), Qt::CaseInsensitive) == 0 && !asked.contains(sourceUrl)) {
                    asked.append(sourceUrl);
                    t->navigate(sourceUrl);
                }
                break;
            }
            if (state.compare(QLatin1String("complete"), Qt::CaseInsensitive) != 0) {
                ready = false;
                break;
            }
        }
        if (ready)
            return true;
        if (!m_host.Wait(kPollMs))
            return false;
    }
    // The frames never matched: what is written stays, the rest is not translated.
    m_host.Translating() = false;
    return false;
}

void CTranslationDriver::ForgetPageTranslations() {
    m_translatedUrls.clear();
    m_loadedFrames.clear();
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
