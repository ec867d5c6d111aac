#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// What follows the source pane after a run has written its copy: which
// elements changed, reduced to the fewest whose contents are read and
// translated again, and when that happens. Apart from any browser.
namespace lingwin {

// How many changed elements the source pane's watcher keeps apart; past
// that, the whole body counts as changed.
inline constexpr int kMaxLiveChanges = 2000;

// An attribute that changes how an element shows but holds no text to
// translate (a class, a style, hidden): copied to the copy's element as it is.
struct CAttributeChange {
    int node = -1;
    QString name;
    QString value;
    bool removed = false;
};

// The attributes copied so; the others a copy keeps as its run wrote them,
// except those with text, whose element is translated again.
bool IsCopiedAttribute(const QString& name);
QStringList CopiedAttributes();

// What the source pane's watcher collected since it was last asked: for each
// changed element, its number followed by the numbers of the numbered
// elements above it, nearest first (the document's root last).
struct CLiveChanges {
    QList<QList<int>> chains;
    // More changed at once than the watcher keeps apart: the whole body is
    // taken as changed.
    bool overflow = false;
    int body = -1; // the body's number; -1 when the document has none
    QList<CAttributeChange> attributes; // the newest value of each
};

// The changed elements of one document. Only what lies in the body counts
// (the copy shows nothing else); of an element and one inside it, only the
// outer one is read again; an element the copy lost passes its change on to
// the nearest element above it that the copy may still have.
class CLiveChangeSet {
public:
    explicit CLiveChangeSet(int maxElements = kMaxLiveChanges) : m_nMax(maxElements) {}

    void SetBody(int body) { m_nBody = body; }
    void Add(const CLiveChanges& changes);
    // One changed element: its number, then the numbers above it.
    void Add(const QList<int>& chain);
    // The elements to read again, none inside another, in no set order.
    QList<int> Topmost() const;
    // The copy has no element `node` (any more): the element above it
    // takes its place. False when nothing is above it in the body.
    bool PassUp(int node);
    // The element's number and those above it up to the body; empty when
    // the set does not hold it.
    QList<int> Chain(int node) const { return m_chains.value(node); }
    int Body() const { return m_nBody; }
    bool IsEmpty() const { return m_chains.isEmpty() && !m_bAll; }
    bool WholeBody() const { return m_bAll; }
    void Clear();
    int Size() const { return int(m_chains.size()); }

private:
    // An element's chain, the element itself first, cut at the body.
    QHash<int, QList<int>> m_chains;
    int m_nMax;
    int m_nBody = -1;
    bool m_bAll = false;
};

// When the collected changes are taken: `coalesceMs` after the first change
// of a batch (changes in between join it), never sooner than `intervalMs`
// after the last batch started (more, when the engine took long), and never
// while a batch is being translated. A page that changes all the time gets a
// batch every interval, each with its newest state.
class CLiveScheduler {
public:
    int coalesceMs = 80;
    int minIntervalMs = 300;
    int maxIntervalMs = 3000;

    void Changed(std::int64_t now);
    // Milliseconds until a batch is due (0: now); -1 when there is nothing
    // to take or a batch is being translated.
    std::int64_t DueIn(std::int64_t now) const;
    void Started(std::int64_t now);
    // A batch ended; `busyMs` is how long it took.
    void Finished(std::int64_t busyMs);
    // Everything collected is gone (a run reads the page again).
    void Reset();
    bool Busy() const { return m_bBusy; }
    std::int64_t IntervalMs() const { return m_nInterval; }

private:
    std::int64_t m_nFirstChange = -1;
    std::int64_t m_nLastStart = -1;
    std::int64_t m_nInterval = 300;
    bool m_bBusy = false;
};

} // namespace lingwin
