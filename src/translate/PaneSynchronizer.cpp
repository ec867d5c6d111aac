/*
 * Brings the translation pane to show the same document, and the same frames, as the source pane.
 * The pane's own loads are run through the host's message pump. Synchronize loops until every
 * frame matches, the host stops pumping, or a load fails or times out. Each time round it calls
 * RecurseSynchronize, which compares the two windows' normalized addresses. Each address is
 * requested once per run: by navigating, or by scrolling to an anchor when only the fragment
 * differs. Matching frames are then recursed into by index.
 */
#include "translate/PaneSynchronizer.h"

#include <lingwin/StringTable.h>
#include <platform/UrlHelpers.h>

namespace lingwin {

namespace {
// String table id of the status text shown while a page is requested.
constexpr unsigned IDS_SYNCHRONIZING = 32786;
}

void CPaneSynchronizer::ForgetShown(const QString& address) {
    // The comparison ignores case, matching the case-insensitive address comparisons used below.
    m_translatedUrls.removeIf([&](const QString& u) { return u.compare(address, Qt::CaseInsensitive) == 0; });
}

bool CPaneSynchronizer::Synchronize(bool frames) {
    m_requestedUrls.clear();
    m_bFrames = frames;
    m_bGaveUp = false;
    bool firstTime = true;
    // Every load asked for starts the time-out again; waiting longer than
    // that for one page, or a load that failed, ends the run.
    std::int64_t lastRequest = m_host.ElapsedMs();
    m_nFailures = m_host.TranslationPaneLoadFailures();
    qsizetype requests = 0;
    for (;;) {
        if (!m_host.PumpMessages())
            return false;
        if (m_requestedUrls.size() != requests) {
            requests = m_requestedUrls.size();
            lastRequest = m_host.ElapsedMs();
        }
        // Any new load failure in the translation pane ends the run at once, as does going too
        // long without a new request.
        if (m_host.TranslationPaneLoadFailures() != m_nFailures ||
            m_host.ElapsedMs() - lastRequest > m_nLoadTimeoutMs) {
            m_bGaveUp = true;
            return false;
        }
        std::shared_ptr<IHtmlWindow> source = m_host.GetPaneWindow(0);
        if (!source)
            return false;
        std::shared_ptr<IHtmlWindow> translation = m_host.GetPaneWindow(1);
        if (!translation) {
            // The source location is loaded into the empty pane only once per run; later passes
            // just wait for the window to appear.
            if (firstTime) {
                firstTime = false;
                ForgetShown(StripFragment(m_host.SourceLocation()));
                m_nFailures = m_host.TranslationPaneLoadFailures();
                lastRequest = m_host.ElapsedMs();
                m_host.NavigateTranslationPane(m_host.SourceLocation());
            }
            continue;
        }
        if (RecurseSynchronize(*source, *translation))
            return true;
    }
}

bool CPaneSynchronizer::RecurseSynchronize(IHtmlWindow& source, IHtmlWindow& translation) {
    std::shared_ptr<IHtmlDocument> sourceDoc;
    QString sourceAddress;
    HRESULT hr = source.get_document(&sourceDoc);
    if (SUCCEEDED(hr))
        hr = sourceDoc->get_URL(&sourceAddress);
    // Returning true lets the parent treat this frame as matched and go on to its siblings.
    if (hr == E_ACCESSDENIED)
        return true; // a frame of another origin: left as it is
    if (FAILED(hr)) {
        m_host.Translating() = false;
        return false;
    }

    // If readyState cannot be read, this placeholder stays and the address comparison below fails.
    QString translationAddress = QLatin1String(kUnknownAddress);
    std::shared_ptr<IHtmlDocument> translationDoc;
    if (SUCCEEDED(translation.get_document(&translationDoc))) {
        QString state;
        if (SUCCEEDED(translationDoc->get_readyState(&state))) {
            if (state.compare(QLatin1String("complete"), Qt::CaseInsensitive) != 0)
                return false; // still loading
            QString url;
            if (SUCCEEDED(translationDoc->get_URL(&url)))
                translationAddress = url;
        }
    }

    const QString r = NormalizeUrl(sourceAddress);
    const QString u = NormalizeUrl(translationAddress);
    if (r.compare(u, Qt::CaseInsensitive) != 0) {
        const bool hasFragment = r.contains(QLatin1Char('#'));
        const bool sameBase = StripFragment(u).compare(StripFragment(r), Qt::CaseInsensitive) == 0;
        if (!m_requestedUrls.contains(r)) {
            m_host.SetMessageText(FormatString(LoadString(IDS_SYNCHRONIZING), {DisplayUrl(r)}));
            // Navigation is needed when there is no fragment, or when the part before the fragment
            // differs. If only the fragment differs on the same page, scrolling is enough and no
            // reload happens.
            if (!hasFragment || !sameBase) {
                ForgetShown(StripFragment(r));
                m_nFailures = m_host.TranslationPaneLoadFailures();
                const CUrlParts parts = SplitFragment(r);
                translation.navigate(parts.base + parts.fragment);
            } else if (translationDoc) {
                // The fragment is passed without its first character.
                translationDoc->ScrollToAnchor(SplitFragment(r).fragment.mid(1));
            }
            m_requestedUrls.append(r);
        }
        // After a scroll the addresses can still differ; the frames are checked anyway, so a pure
        // anchor change does not block the run.
        if (!hasFragment || !sameBase)
            return false;
    }

    if (!m_bFrames)
        return true;
    long sourceFrames = 0;
    long translationFrames = 0;
    // Differing frame counts mean the copy is still building its frames, so this pass reports not
    // done.
    if (FAILED(source.get_length(&sourceFrames)) || FAILED(translation.get_length(&translationFrames)) ||
        sourceFrames != translationFrames)
        return false;
    for (long i = 0; i < sourceFrames; ++i) {
        std::shared_ptr<IHtmlWindow> s, t;
        if (FAILED(source.item(i, &s)) || FAILED(translation.item(i, &t)) || !s || !t)
            return false;
        if (!RecurseSynchronize(*s, *t))
            return false;
    }
    return true;
}

} // namespace lingwin
