#pragma once

#include "mt/Deformatter.h"
#include "mt/EngineInterfaces.h"
#include "mt/HtmlFormatter.h"
#include "mt/Pipeline.h"
#include "mt/SegmentMemory.h"
#include "mt/StreamText.h"

#include <platform/HResult.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace lingwin::mt {

struct CJobRequest {
    QString sourcePath;
    QString targetPath;
    QString charsetHint;
    CMarkupStyle style;
    QStringList reservedWords;
    int blockBytes = 8192;
    int blocksPerDocument = 8;
    // How long a pair that keeps crashing is given to get through the
    // document, counted from its first crash, before the job gives up.
    int crashRecoveryMs = 120000;
    std::shared_ptr<CPipeline> pipeline;
    // The same pair without its tagger, for a sentence that crashes the
    // pipeline alone; null when the pair has none.
    std::shared_ptr<CPipeline> withoutTagger;
    CFormatterOptions formatter; // more tags and classes whose contents stay as written
    std::vector<CFontSubstitution> fontSubstitutions; // applied to HTML output
    std::shared_ptr<CSegmentMemory> memory; // null: every block goes to the pipeline
    CMemoryScope memoryScope;

    // Where text goes: the pair's own pipeline, or the pair without its
    // tagger once the pipeline crashes often (sentence by sentence, each
    // crash a restart of every stage, a page takes fifty times as long).
    const std::shared_ptr<CPipeline>& Sending() const {
        return withoutTagger && pipeline && pipeline->CrashesOften() ? withoutTagger : pipeline;
    }
};

struct CJobResult {
    HRESULT hr = E_FAIL; // S_OK, E_ABORT when stopped, else the failure
    QString reason;
    QStringList unknownWords;
};

// One file translation, run off the UI thread: read and decode the source,
// turn its text into the stream format (HTML through the formatter), send it through the pipeline in blocks,
// put the document back together and write the target (only when all went
// well; a failed or stopped translation leaves the target as it was).
// Text the pipeline crashed on, through the pair without its tagger; none
// when the pair has no such pipeline, or it failed or answered nothing.
std::optional<QByteArray> TranslateWithoutTagger(const CJobRequest& request, const QByteArray& text,
                                                 const std::atomic_bool* stop);

class CTranslationJob {
public:
    using Progress = std::function<void(long done, long total)>;

    static CJobResult Run(const CJobRequest& request, const std::atomic_bool& stop, const Progress& progress);
};

} // namespace lingwin::mt
