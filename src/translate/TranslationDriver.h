#pragma once

#include "translate/PaneSynchronizer.h"
#include "translate/RenderedDocument.h"

#include <optional>

namespace lingwin {

// Turns the page of the source pane into its translation in the translation
// pane, document by document, frames included, from the cache when it can.
class CTranslationDriver {
public:
    CTranslationDriver(IDriverHost& host, IPageCache& cache, ISourceFetcher& fetcher, TranslateFileFn translate);

    // F9: forget the page's translations, then translate unless a run is active.
    void TranslatePage();
    // Translates when automatic translation is on and no run is active. A
    // run stopped but not over yet (a Stop is seen at its next step, and its
    // end still pumps events) starts no other inside it: another page that
    // came meanwhile is translated once it is over; the same page again
    // (each of its frames reports its end) is not.
    void AutoTranslatePage();
    void ForgetPageTranslations();
    // A document of the source pane finished loading. The page itself
    // (`top`) is translated anew by the next run. A frame of a page shown
    // translated that loads something else later (search results, a panel
    // refreshed) is the only document the next automatic run translates:
    // the page around it is left as the reader has it, scrolled, typed into.
    void DocumentLoaded(const QString& address, bool top);

    bool m_bAutoTranslate = true;
    // Every document translated from its source as the server delivered it,
    // instead of from what the source pane shows.
    bool m_bDeliveredSource = false;
    // When a rendered document is still enough to be read.
    CSettlePolicy m_settle;
    // How long the frames of a written copy may take to load.
    int m_nFrameLoadMs = 15000;
    // Banners, from the string table unless set otherwise.
    QString m_strBannerTranslating;
    QString m_strBannerInterrupted;
    QString m_strBannerError;

    // Pieces of HTML translated in one engine call, for work on parts of a
    // written copy.
    void SetFragmentTranslator(TranslateFragmentsFn translate) { m_translateFragments = std::move(translate); }
    const TranslateFragmentsFn& FragmentTranslator() const { return m_translateFragments; }

    // How many runs have started: copies written by a later run than a
    // piece of work began under make that work void.
    int RunsStarted() const { return m_nRunsStarted; }
    // The same for the copy of one document (its frame path from the top):
    // a run that translates only frames that loaded later leaves the page's
    // own copy as it was.
    int CopyGeneration(const QList<int>& framePath) const {
        return framePath.isEmpty() ? m_nPageRunsStarted : m_nRunsStarted;
    }
    // Documents shown while they are translated: the copy first, then each
    // block as it comes, those in view first. Without it, or for text, a
    // document is translated whole and written when done.
    void SetStreamTranslation(TranslateStreamFn translate) { m_translateStream = std::move(translate); }
    // Off: every document translated whole, as when there is no stream
    // translation (for measurements side by side).
    bool m_bStreamDocuments = true;
    // A document with less text than this is translated whole: the engine
    // takes a moment over it either way, and whole it goes through the
    // memory of translated segments.
    qint64 m_nStreamAboveChars = 32 * 1024;
    // The nodes of the last streamed document's blocks, in the order they came.
    const QList<int>& LastStreamOrder() const { return m_lastStreamOrder; }
    // Of the last streamed document, by the host's clock: when its run
    // asked for it, when its copy was whole in the pane, when the first view
    // was translated (-1 when it never was).
    struct CStreamTimes {
        std::int64_t started = -1;
        std::int64_t copyWritten = -1;
        std::int64_t firstScreen = -1;
        std::int64_t ended = -1;
    };
    const CStreamTimes& LastStreamTimes() const { return m_lastStreamTimes; }

    const QStringList& TranslatedUrls() const { return m_translatedUrls; }
    // Whether the last run walked the whole page to its end.
    bool LastRunCompleted() const { return m_bLastRunCompleted; }
    // Whether the last run ended because the page did not load into the
    // translation pane in time.
    bool LastRunGaveUp() const { return m_sync.GaveUp(); }
    // How long the translation pane may take to come to a page.
    void SetLoadTimeout(std::int64_t ms) { m_sync.SetLoadTimeout(ms); }

private:
    void RunLoop();
    void RunOnce();
    bool RecurseTranslate(IHtmlWindow& source, IHtmlWindow& translation);
    bool TranslateDocument(IHtmlDocument& source, IHtmlDocument& translation);
    bool WriteTranslatedDocument(IHtmlDocument& document, const QString& file, bool plainText);
    // The document streamed into the pane; nothing when it cannot be (it is
    // translated whole then), else whether it was translated.
    std::optional<bool> TranslateStreamed(IHtmlDocument& source, IHtmlDocument& translation, const QString& address,
                                          std::int32_t direction);
    // The document as the source pane shows it, in a temporary file; nothing
    // when it cannot be read (the delivered source is used then).
    std::optional<ISourceFetcher::Result> RenderedSource(IHtmlDocument& source, std::int32_t direction);
    void WaitUntilSettled(IHtmlDocument& source);
    // After the engine: its document kept in the cache, or (stopped, failed)
    // the cache entry dropped, the banner shown and the run ended.
    bool KeepEngineResult(long result, IHtmlDocument& translation, std::int32_t direction, const QString& address,
                          const QString& cacheFile);
    // The pane's document is the page's translation, in the direction's charset.
    void MarkTranslated(IHtmlDocument& translation, std::int32_t direction, const QString& address);
    // Waits until the translation window has the source window's frames,
    // loaded, each at its source frame's address; bounded.
    bool WaitForFrames(IHtmlWindow& source, IHtmlWindow& translation, long frames);
    void ForgetWindow(IHtmlWindow& window, std::int32_t direction);
    static QString PageAddress(IHtmlDocument& document, HRESULT* hr = nullptr);
    // A rendered copy in the cache names the source nodes of the reading it
    // was made from: true when the page reads the same now (the reading
    // numbers its nodes again, the same way).
    bool CachedCopyStillTrue(IHtmlDocument& source, const QString& cacheFile);
    static QString CopyStamp(const QString& html);
    // The document as the source pane shows it, stamped, in a temporary
    // file; nothing when it cannot be read or has less text than asked.
    struct CRenderedCopy {
        QString path;
        QString html;
        QString firstScreen; // asked for: the blocks in the source's view (FirstScreenDocument)
    };
    std::optional<CRenderedCopy> MakeRenderedCopy(IHtmlDocument& source, std::int32_t direction,
                                                  qint64 minTextChars, bool firstScreen = false);
    // The copy's HTML, stamped, written to `path` off the window's thread;
    // empty when it could not be written.
    QString WriteRenderedCopy(CDomSnapshot snapshot, const CRenderedHtmlOptions& options, const QString& path);

    IDriverHost& m_host;
    IPageCache& m_cache;
    ISourceFetcher& m_fetcher;
    TranslateFileFn m_translate;
    TranslateFragmentsFn m_translateFragments;
    TranslateStreamFn m_translateStream;
    QList<int> m_lastStreamOrder;
    CStreamTimes m_lastStreamTimes;
    QStringList m_translatedUrls;
    bool m_bLastRunCompleted = false;
    int m_nRunsStarted = 0;
    int m_nPageRunsStarted = 0; // runs that may write the page's own copy
    bool m_bInRun = false;
    QString m_runLocation;   // the source's address when the run began, without its fragment
    bool m_bAutoAfterRun = false; // another page came during the run
    // Frames that loaded since the last run began, unless the page did.
    QStringList m_loadedFrames;
    bool m_bPageLoaded = false;
    // The page and direction the last completed run left shown.
    QString m_completedLocation;
    std::int32_t m_completedDirection = 0;
    CPaneSynchronizer m_sync;
};

} // namespace lingwin
