#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace lingwin {

// The window's side of a document translated block by block.
class IStreamedRun {
public:
    virtual ~IStreamedRun() = default;
    // (node, contents) of blocks just translated; arrives on the window's thread.
    virtual void BlocksTranslated(const QList<QPair<int, QString>>& blocks) = 0;
    // Every block of the document came: while the engine puts the whole
    // document together, what waits can go in.
    virtual void AllTranslated() {}
    // Called between events while the engine works: one short step of the
    // run's own work. True with `view` set when what the pane shows changed:
    // at each point looked at, the nodes from the one there out to the top.
    virtual bool Step(QList<QList<int>>* view) = 0;
    // A small document of the blocks the reader sees first, translated
    // before the whole one (see CStreamedJob::Run); empty for none.
    virtual QString FirstScreen() const { return {}; }
};

} // namespace lingwin
