// The engine's side of a page shown while it is translated: a long manual
// page translated block by block (viewport first) beside the same page
// translated whole, on one warm pipeline, for a few sizes of what is kept in
// flight; the time until the first blocks are back and the whole time; then
// with the memory of segments, empty (what it costs) and filled (what it saves).
//   bench/stream [KILOBYTES]   (default 800)
#include "../tests/helpers/ManualPage.h"

#include <mt/ModeFile.h>
#include <mt/Pipeline.h>
#include <mt/SegmentMemory.h>
#include <mt/StreamedJob.h>
#include <mt/TranslationJob.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace lingwin::mt;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::max(1, atoi(argv[1])) : 800;
    const QString mode = QStringLiteral("/usr/share/apertium/modes/eng-spa.mode");
    if (!QFile::exists(mode)) {
        std::printf("eng-spa is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray page = ManualPage(qsizetype(kilobytes) * 1024, QStringLiteral("data-lingwin-node"));
    CJobRequest req;
    req.sourcePath = dir.filePath("page.html");
    req.targetPath = dir.filePath("out.html");
    QFile f(req.sourcePath);
    if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
        return 1;
    f.close();
    req.pipeline = std::make_shared<CPipeline>(ReadModeFile(mode), CPipelineTimings{60000, 1500});
    req.pipeline->Request("Warm up.", nullptr);
    std::atomic_bool stop{false};

    std::printf("manual page %.0f KB, eng-spa, one warm pipeline, no memory of segments\n", page.size() / 1024.0);
    QElapsedTimer t;
    t.start();
    const CJobResult whole = CTranslationJob::Run(req, stop, {});
    const double wholeS = t.elapsed() / 1000.0;
    std::printf("%-34s %10s %10.2f s%s\n", "translated whole (reference)", "-", wholeS,
                whole.hr == 0 ? "" : "  (failed)");
    for (const CStreamTuning tuning : {CStreamTuning{8 * 1024, 1024}, CStreamTuning{32 * 1024, 2048},
                                       CStreamTuning{64 * 1024, 4096}, CStreamTuning{128 * 1024, 8192}}) {
        CBlockOrder order;
        qint64 first = -1;
        long blocks = 0;
        t.restart();
        const CJobResult r = CStreamedJob::Run(
            req, QStringLiteral("data-lingwin-node"), order, stop,
            [&](const QList<QPair<int, QString>>&, long done, long total) {
                // The first screen of a manual is a dozen blocks or so.
                if (first < 0 && done >= std::min(12L, total))
                    first = t.elapsed();
                blocks = total;
            },
            tuning);
        const double s = t.elapsed() / 1000.0;
        char name[64];
        std::snprintf(name, sizeof name, "streamed, %3d KB in flight, %d B", int(tuning.inFlightBytes / 1024),
                      tuning.requestBytes);
        std::printf("%-34s %8.2f s %10.2f s  (%.2fx, %ld blocks)%s\n", name, first / 1000.0, s, s / wholeS, blocks,
                    r.hr == 0 ? "" : "  (failed)");
    }
    // With the memory of segments: a page never seen (every unit looked up
    // and then stored: what the memory costs), then the same page again.
    CJobRequest remembering = req;
    remembering.memory = std::make_shared<CSegmentMemory>(dir.filePath("segments.db"));
    remembering.memoryScope = {"eng-spa\nbench", "1"};
    for (const char* name : {"streamed, memory empty", "streamed, memory filled"}) {
        CBlockOrder order;
        t.restart();
        const CJobResult r = CStreamedJob::Run(remembering, QStringLiteral("data-lingwin-node"), order, stop, {}, {});
        const double s = t.elapsed() / 1000.0;
        std::printf("%-34s %10s %10.2f s  (%.2fx)%s\n", name, "-", s, s / wholeS, r.hr == 0 ? "" : "  (failed)");
    }
    std::printf("columns: first 12 blocks back, whole document; goal: whole within 1.1x the reference\n");
    return 0;
}
