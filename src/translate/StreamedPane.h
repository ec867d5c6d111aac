#pragma once

#include "translate/DriverHost.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

#include <optional>

namespace lingwin {

// The translation pane while a document is translated block by block: the
// copy is written in pieces, a piece a step while the engine already works,
// so the pane is never blank and what is at its top can be shown translated
// before its end is written; translated blocks replace their source blocks
// a few at a time, so no step holds the window long; what the source shows
// is looked up now and then, and handed to the engine when it changed (the
// pane follows it), and so is what the pane shows when the reader scrolled
// the pane itself.
class CStreamedPane : public IStreamedRun {
public:
    // `view` is the document whose view says what goes first, its nodes
    // numbered by `viewAttribute` (empty: by the reading script's list,
    // which numbers the copy's nodes too).
    CStreamedPane(IDriverHost& host, IHtmlDocument& pane, IHtmlDocument& view, QString viewAttribute = {});

    // Most characters of HTML one step replaces, or writes of the copy's
    // first two pieces (the later ones are four times as big).
    int m_nStepChars = 64 * 1024;
    // How often the view is looked up.
    int m_nViewEveryMs = 150;
    // How often blocks are put into the pane after the first: each time
    // makes the pane lay out and walk its page again, which takes the
    // processor from the engine. Blocks in view go soon, a step's worth at
    // a time; the others wait longer and go in bigger batches (four steps'
    // worth), since the reader cannot see them yet.
    int m_nPutEveryMs = 500;
    int m_nPutUnseenEveryMs = 2000;

    // Opens the pane for `html`, written a piece each Step from then on (and
    // what is left by Flush); false when the pane refused.
    bool BeginCopy(const QString& html);
    // Writes `html` in pieces, with events between them; false when the pane
    // refused.
    bool WriteCopy(const QString& html);
    // Writes what is left of the copy, then puts every block that came into
    // the pane; false when the pane refused.
    bool Flush();

    // The blocks in view, to be translated before the rest (FirstScreenDocument).
    void SetFirstScreen(QString html) { m_strFirstScreen = std::move(html); }
    QString FirstScreen() const override { return m_strFirstScreen; }

    void BlocksTranslated(const QList<QPair<int, QString>>& blocks) override;
    void AllTranslated() override { m_bAllTranslated = true; }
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
    bool WriteSome();  // the next piece of the copy, and its end after the last
    bool PutSome(qsizetype most); // at most `most` characters of the pending blocks, those in view first
    bool InView(int node) const;
    void FollowView(); // the pane to where the source's view starts, once it is written

    IDriverHost& m_host;
    IHtmlDocument& m_pane;
    IHtmlDocument& m_viewDocument;
    const QString m_strViewAttribute;
    QString m_strFirstScreen;
    QString m_copy; // the copy while it is written
    qsizetype m_nWritten = 0;
    int m_nPieces = 0;
    bool m_bWriting = false;
    QList<QPair<int, QString>> m_pending;
    QList<QPair<int, QString>> m_waiting;       // blocks whose part of the copy is not written yet
    std::optional<QPair<int, double>> m_follow; // where the pane is still to be scrolled to
    QList<int> m_order;
    QSet<int> m_seen;
    int m_nShown = 0;
    std::int64_t m_lastView = -1;
    std::int64_t m_lastPut = -1;
    QList<QList<int>> m_view;     // the source's
    QList<QList<int>> m_paneView; // the pane's own, numbered as the source's
    QSet<int> m_viewNodes;        // every node on a chain of either
    QList<QList<int>> m_firstView;
    QHash<int, std::int64_t> m_shownAt;
    std::int64_t m_copyWrittenAt = -1;
    bool m_bFailed = false;
    bool m_bAllTranslated = false; // nothing more comes: what waits goes in at each step
};

} // namespace lingwin
