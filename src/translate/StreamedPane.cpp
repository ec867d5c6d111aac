#include "translate/StreamedPane.h"

namespace lingwin {

CStreamedPane::CStreamedPane(IDriverHost& host, IHtmlDocument& pane, IHtmlDocument& view, QString viewAttribute)
    : m_host(host), m_pane(pane), m_viewDocument(view), m_strViewAttribute(std::move(viewAttribute)) {}

bool CStreamedPane::WriteCopy(const QString& html) {
    if (FAILED(m_pane.OpenForWriting()))
        return false;
    qsizetype at = 0;
    while (at < html.size()) {
        qsizetype size = std::min<qsizetype>(std::max(m_nStepChars, 2), html.size() - at);
        // Never between the two halves of a character.
        if (at + size < html.size() && html[at + size].isLowSurrogate())
            ++size;
        if (FAILED(m_pane.WritePart(html.mid(at, size))))
            return false;
        at += size;
        // A Stop on the way waits for the end: a copy cut short would be
        // a page with its end missing.
        m_host.PumpMessages();
    }
    if (FAILED(m_pane.CloseWriting()))
        return false;
    m_copyWrittenAt = m_host.ElapsedMs();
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

bool CStreamedPane::PutSome() {
    if (m_nNext >= m_pending.size())
        return true;
    QList<QPair<int, QString>> batch;
    qsizetype chars = 0;
    // At least one block, however big: it cannot be cut.
    while (m_nNext < m_pending.size() && (batch.isEmpty() || chars + m_pending[m_nNext].second.size() <= m_nStepChars)) {
        chars += m_pending[m_nNext].second.size();
        batch << m_pending[m_nNext++];
    }
    if (m_nNext == m_pending.size()) {
        m_pending.clear();
        m_nNext = 0;
    }
    if (FAILED(m_pane.ReplaceNodeContents(batch))) {
        m_bFailed = true;
        return false;
    }
    m_nShown += int(batch.size());
    const std::int64_t now = m_host.ElapsedMs();
    for (const auto& block : batch)
        if (!m_shownAt.contains(block.first))
            m_shownAt.insert(block.first, now);
    return true;
}

bool CStreamedPane::Flush() {
    while (!m_bFailed && m_nNext < m_pending.size()) {
        if (!PutSome())
            return false;
    }
    return !m_bFailed;
}

bool CStreamedPane::Step(QList<QList<int>>* view) {
    const std::int64_t now = m_host.ElapsedMs();
    if (!m_bFailed && m_nNext < m_pending.size() && (m_lastPut < 0 || now - m_lastPut >= m_nPutEveryMs)) {
        m_lastPut = now;
        PutSome();
    }
    if (m_lastView >= 0 && now - m_lastView < m_nViewEveryMs)
        return false;
    m_lastView = now;
    QList<QList<int>> current;
    double top = 0;
    if (FAILED(m_viewDocument.GetViewNodes(m_strViewAttribute, &current, &top)) || current == m_view)
        return false;
    m_view = current;
    if (m_firstView.isEmpty())
        m_firstView = current;
    *view = current;
    // The pane follows the source: the reader sees the blocks that go first.
    if (&m_viewDocument != &m_pane && !current.isEmpty() && !current.first().isEmpty())
        m_pane.ScrollToNode(current.first().first(), top);
    return true;
}

} // namespace lingwin
