#pragma once

#include "translate/DriverHost.h"

#include <QList>
#include <QPair>
#include <QHash>
#include <QSet>

namespace lingwin {

// The translation pane while a document is translated block by block: the
// copy is written first, in pieces, so the pane is never blank; translated
// blocks replace their source blocks a few at a time, so no step holds the
// window long; what the pane shows is looked up now and then, and handed to
// the engine when it changed.
class CStreamedPane : public IStreamedRun {
public:
    // `view` is the document whose view says what goes first, its nodes
    // numbered by `viewAttribute` (empty: by the reading script's list,
    // which numbers the copy's nodes too).
    CStreamedPane(IDriverHost& host, IHtmlDocument& pane, IHtmlDocument& view, QString viewAttribute = {});

    // Most characters of HTML one step writes or replaces.
    int m_nStepChars = 64 * 1024;
    // How often the view is looked up.
    int m_nViewEveryMs = 150;
    // How often blocks are put into the pane after the first: each time
    // makes the pane lay out its page again, which takes the processor
    // from the engine.
    int m_nPutEveryMs = 200;

    // Writes `html` in pieces, with events between them; false when the pane
    // refused.
    bool WriteCopy(const QString& html);
    // Puts every block that came into the pane; false when the pane refused.
    bool Flush();

    void BlocksTranslated(const QList<QPair<int, QString>>& blocks) override;
    bool Step(QList<QList<int>>* view) override;

    // The nodes of the blocks in the order they came (a block that came
    // again is counted once).
    const QList<int>& Order() const { return m_order; }
    int Shown() const { return m_nShown; }
    // When (host clock) the copy was whole in the pane, and when every point
    // of the first view looked up showed its block translated (points on
    // nothing that was translated left out); -1 when none was.
    std::int64_t CopyWrittenAt() const { return m_copyWrittenAt; }
    std::int64_t FirstScreenAt() const;

private:
    bool PutSome(); // one step's worth of the pending blocks

    IDriverHost& m_host;
    IHtmlDocument& m_pane;
    IHtmlDocument& m_viewDocument;
    const QString m_strViewAttribute;
    QList<QPair<int, QString>> m_pending;
    qsizetype m_nNext = 0; // the first pending block not in the pane yet
    QList<int> m_order;
    QSet<int> m_seen;
    int m_nShown = 0;
    std::int64_t m_lastView = -1;
    std::int64_t m_lastPut = -1;
    QList<QList<int>> m_view;
    QList<QList<int>> m_firstView;
    QHash<int, std::int64_t> m_shownAt;
    std::int64_t m_copyWrittenAt = -1;
    bool m_bFailed = false;
};

} // namespace lingwin
