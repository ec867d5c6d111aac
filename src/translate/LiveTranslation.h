#pragma once

#include "translate/DriverHost.h"
#include "translate/LiveUpdates.h"

#include <QHash>

#include <functional>

namespace lingwin {

// Carries what changed in a document of the source pane into the copy of it
// in the translation pane: the changed elements' contents are read again,
// translated in one engine call and put in place of the copy's contents of
// the same elements. The copy is never written anew and stays where it is
// scrolled.
class CLiveTranslation {
public:
    // `generation` of a document (its frame path) changes whenever a run
    // writes a new copy of it: a batch taken before is of no use after.
    CLiveTranslation(IDriverHost& host, TranslateFragmentsFn translate,
                     std::function<int(const QList<int>& framePath)> generation);

    struct Outcome {
        int read = 0;        // elements read again
        int applied = 0;     // elements whose contents the copy took
        int attributes = 0;  // attributes copied
        bool more = false;   // changes left for the next batch
        bool tooBig = false; // more changed than is read at once: left as it was
        long engineResult = 0;
        std::int64_t engineMs = 0;
    };

    // One batch for the document at `framePath` (frame indexes from the top
    // window, the same in both panes).
    Outcome Update(const QList<int>& framePath);
    // What the user keeps as written, asked for at each batch (the options
    // may change between two).
    void SetKeepNames(std::function<CKeepNames()> names) { m_keepNames = std::move(names); }
    // Everything collected is void: the copies were written anew.
    void Reset() { m_pending.clear(); }
    bool HasPending() const { return !m_pending.isEmpty(); }
    QList<QList<int>> PendingPaths() const { return m_pending.keys(); }

private:
    std::shared_ptr<IHtmlDocument> Document(int pane, const QList<int>& framePath);

    IDriverHost& m_host;
    TranslateFragmentsFn m_translate;
    std::function<int(const QList<int>&)> m_generation;
    std::function<CKeepNames()> m_keepNames;
    // Changes the copy could not take, passed up, per document.
    // with the generation of the copy they were left for.
    QHash<QList<int>, QPair<int, CLiveChangeSet>> m_pending;
};

} // namespace lingwin
