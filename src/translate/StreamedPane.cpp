#include "translate/StreamedPane.h"

#include <algorithm>

namespace lingwin {

CStreamedPane::CStreamedPane(IDriverHost& host, IHtmlDocument& pane, IHtmlDocument& view, QString viewAttribute)
    : m_host(host), m_pane(pane), m_viewDocument(view), m_strViewAttribute(std::move(viewAttribute)) {}

bool CStreamedPane::BeginCopy(const QString& html) {
    if (FAILED(m_pane.OpenForWriting()))
        return false;
    m_copy = html;
    m_nWritten = 0;
    m_nPieces = 0;
    m_bWriting = true;
    return true;
}

bool CStreamedPane::WriteSome() {
    if (!m_bWriting)
        return true;
    if (m_nWritten < m_copy.size()) {
        // The first pieces are small, so the top of the page comes soon; the
        // rest in bigger ones, each of which makes the pane lay out its page.
        const qsizetype step = qsizetype(std::max(m_nStepChars, 2)) * (m_nPieces < 2 ? 1 : 4);
        qsizetype size = std::min<qsizetype>(step, m_copy.size() - m_nWritten);
        // Never between the two halves of a character.
        if (m_nWritten + size < m_copy.size() && m_copy[m_nWritten + size].isLowSurrogate())
            ++size;
        if (FAILED(m_pane.WritePart(m_copy.mid(m_nWritten, size)))) {
            m_bWriting = false;
            m_bFailed = true;
            return false;
        }
        m_nWritten += size;
        ++m_nPieces;
    }
    if (m_nWritten >= m_copy.size()) {
        m_bWriting = false;
        m_copy.clear();
        if (FAILED(m_pane.CloseWriting())) {
            m_bFailed = true;
            return false;
        }
        m_copyWrittenAt = m_host.ElapsedMs();
    }
    // What waited for this piece may be in it.
    m_pending = m_waiting + m_pending;
    m_waiting.clear();
    FollowView();
    return true;
}

bool CStreamedPane::WriteCopy(const QString& html) {
    if (!BeginCopy(html))
        return false;
    while (m_bWriting) {
        if (!WriteSome())
            return false;
        // A Stop on the way waits for the end: a copy cut short would be
        // a page with its end missing.
        if (m_bWriting)
            m_host.PumpMessages();
    }
    return true;
}

std::int64_t CStreamedPane::FirstScreenAt() const {
    if (m_firstView.isEmpty())
        return -1;
    std::int64_t at = -1;
    for (const QList<int>& chain : m_firstView) {
        // The block at the point is the innermost node that came translated.
        std::int64_t shown = -1;
        for (int node : chain) {
            const auto it = m_shownAt.constFind(node);
            if (it != m_shownAt.constEnd()) {
                shown = it.value();
                break;
            }
        }
        // A point on something with nothing to translate (an example, an
        // image) waits for nothing.
        at = std::max(at, shown);
    }
    return at;
}

void CStreamedPane::BlocksTranslated(const QList<QPair<int, QString>>& blocks) {
    for (const auto& block : blocks) {
        if (!m_seen.contains(block.first)) {
            m_seen.insert(block.first);
            m_order << block.first;
        }
    }
    m_pending += blocks;
}

bool CStreamedPane::InView(int node) const { return m_viewNodes.contains(node); }

bool CStreamedPane::PutSome(qsizetype most) {
    if (m_pending.isEmpty())
        return true;
    // Those in view first, each part in the order the blocks came.
    std::stable_partition(m_pending.begin(), m_pending.end(),
                          [this](const QPair<int, QString>& block) { return InView(block.first); });
    QList<QPair<int, QString>> batch;
    qsizetype chars = 0;
    qsizetype taken = 0;
    // At least one block, however big: it cannot be cut.
    while (taken < m_pending.size() && (batch.isEmpty() || chars + m_pending[taken].second.size() <= most)) {
        chars += m_pending[taken].second.size();
        batch << m_pending[taken++];
    }
    m_pending.remove(0, taken);
    // A block replaced where the view starts takes the browser's own scroll
    // anchor with it, and what is above the view grows or shrinks in the
    // translation: the view is put back on the element it started with
    // (the same number in the new contents), unless the pane is still to
    // follow the source.
    QList<QList<int>> shown;
    double shownTop = 0;
    const bool anchored = !m_follow && SUCCEEDED(m_pane.GetCopyViewNodes(&shown, &shownTop)) && !shown.isEmpty() &&
                          !shown.first().isEmpty();
    QList<int> missing;
    if (FAILED(m_pane.ReplaceNodeContents(batch, &missing))) {
        m_bFailed = true;
        return false;
    }
    if (anchored)
        m_pane.ScrollToNode(shown.first().first(), shownTop);
    const std::int64_t now = m_host.ElapsedMs();
    const QSet<int> notThere(missing.cbegin(), missing.cend());
    for (const auto& block : batch) {
        if (notThere.contains(block.first)) {
            // Not written yet: again after the next piece. Once the copy is
            // whole, a block it does not hold has nowhere to go.
            if (m_bWriting)
                m_waiting << block;
            continue;
        }
        ++m_nShown;
        if (!m_shownAt.contains(block.first))
            m_shownAt.insert(block.first, now);
    }
    return true;
}

bool CStreamedPane::Flush() {
    // The copy is finished whatever became of the blocks: a page with its
    // end missing would be worse than one left untranslated.
    while (m_bWriting) {
        if (!WriteSome())
            return false;
    }
    while (!m_bFailed && !m_pending.isEmpty()) {
        if (!PutSome(qsizetype(m_nStepChars) * 4))
            return false;
    }
    return !m_bFailed;
}

void CStreamedPane::FollowView() {
    if (m_follow && m_pane.ScrollToNode(m_follow->first, m_follow->second) == S_OK)
        m_follow.reset();
}

bool CStreamedPane::Step(QList<QList<int>>* view) {
    const std::int64_t now = m_host.ElapsedMs();
    bool changed = false;
    if (m_lastView < 0 || now - m_lastView >= m_nViewEveryMs) {
        const bool first = m_lastView < 0;
        m_lastView = now;
        QList<QList<int>> current;
        double top = 0;
        if (SUCCEEDED(m_viewDocument.GetViewNodes(m_strViewAttribute, &current, &top)) && current != m_view) {
            m_view = current;
            if (m_firstView.isEmpty())
                m_firstView = current;
            *view = current;
            changed = true;
            // The pane follows the source: the reader sees the blocks that go first.
            if (&m_viewDocument != &m_pane && !current.isEmpty() && !current.first().isEmpty()) {
                m_follow = QPair<int, double>(current.first().first(), top);
                FollowView();
            }
        }
        // The reader may scroll the pane itself, once it is where the source
        // is: what it shows then goes first.
        QList<QList<int>> inPane;
        if (changed) {
            m_paneView.clear(); // the pane goes where the source is
        } else if (!m_follow && &m_viewDocument != &m_pane && SUCCEEDED(m_pane.GetCopyViewNodes(&inPane)) &&
                   inPane != m_paneView) {
            m_paneView = inPane;
            if (!inPane.isEmpty()) {
                *view = inPane;
                changed = true;
            }
        }
        if (changed) {
            m_viewNodes.clear();
            for (const QList<QList<int>>* chains : {&m_view, &m_paneView})
                for (const QList<int>& chain : *chains)
                    for (int node : chain)
                        m_viewNodes.insert(node);
        }
        // The engine waits for the first view; the rest of the step can wait.
        if (first && changed)
            return true;
    }
    if (!m_bFailed && !m_pending.isEmpty() && (m_lastPut < 0 || m_bAllTranslated || now - m_lastPut >= m_nPutEveryMs)) {
        const bool seen = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                      [this](const QPair<int, QString>& block) { return InView(block.first); });
        const int shown = m_nShown;
        if (seen || m_lastPut < 0)
            PutSome(m_nStepChars);
        else if (m_bAllTranslated || now - m_lastPut >= m_nPutUnseenEveryMs)
            PutSome(qsizetype(m_nStepChars) * 4);
        // Only a put that changed the pane makes the next one wait.
        if (m_nShown != shown)
            m_lastPut = now;
    }
    if (m_bWriting)
        WriteSome();
    return changed;
}

} // namespace lingwin
