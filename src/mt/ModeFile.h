#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lingwin::mt {

// The programs of one pipeline, each as its argument list, read from a mode
// file ("prog args | prog args | ..."). Marks are switched on ($1 becomes -g),
// the tagger's option placeholder ($2) is dropped and every program gets -z,
// so each flushes its output at a NUL and the pipeline can stay running.
struct CModePipeline {
    QList<QStringList> stages;
    bool IsValid() const { return !stages.isEmpty(); }
};

CModePipeline ParseModeLine(const QString& line);
// The pipeline with the pair's word-bound blank helpers around its middle
// stages (after the analyser, before the generator), as a pair needs them
// for "[[...]]" blanks; one without an analyser and a generator stays.
CModePipeline WithWordBoundBlanks(CModePipeline pipeline);
// The mode file's pipeline, word-bound blank helpers included.
CModePipeline ReadModeFile(const QString& path);
// The pipeline without the pair's statistical tagger: the constraint
// grammar stage before it keeps the first reading it leaves of each word,
// written as the tagger writes it. For text the tagger crashes on (a pair
// whose tagger data does not fit the installed tagger); not valid when the
// pipeline has no such two stages.
CModePipeline WithoutTagger(CModePipeline pipeline);

} // namespace lingwin::mt
