// Measures the warm engine against Apertium's own HTML translation run as a
// process, on a 1 KB page translated 50 times and on a 100 KB page, and the
// bare warm pipeline on the same deformatted text; then the engine with its
// memory of segments on the same 1 KB page and on 50 pages of one site. Besides the time, it
// counts the processor time each spends (this process and all its child
// processes): on a machine with few cores, that is what bounds the time.
//   bench/engine [DIRECTION [BLOCK_BYTES [BLOCKS_PER_DOCUMENT]]]
#include <mt/Charset.h>
#include <mt/HtmlFormatter.h>
#include <mt/EngineComponents.h>
#include <mt/ModeFile.h>
#include <mt/Pipeline.h>
#include <mt/Translator.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace lingwin;
using namespace lingwin::mt;

namespace {

// Returns an empty array when the file cannot be opened; main treats an empty sample as failure.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Errors opening or writing are not reported.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Pages made of the paragraphs of the sample page, up to a size.
QByteArray MakePage(const QByteArray& sample, int bytes) {
    // The lazy `.*?` with DotMatchesEverything takes each paragraph on its own, even one spread
    // over lines.
    static const QRegularExpression para(QStringLiteral("<p>.*?</p>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList paras;
    for (auto it = para.globalMatch(QString::fromUtf8(sample)); it.hasNext();)
        paras << it.next().captured(0);
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Library news</title></head><body>\n";
    // Paragraphs are appended in order, wrapping round, while the page is under `bytes - 40`,
    // which leaves room for the closing tags; for 1024 it stops at the first size of 984 or more.
    for (int i = 0; page.size() < bytes - 40; ++i)
        page += paras[i % paras.size()].toUtf8() + "\n";
    return page + "</body></html>\n";
}

// A rough count for the words/s figures: tags are removed and the rest is split on runs of
// non-word characters.
int Words(const QByteArray& html) {
    QString text = QString::fromUtf8(html);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return int(text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts).size());
}

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Processor time used so far by this process, its finished children, and
// its running children (the stages of warm pipelines).
double ProcessorSeconds() {
    // RUSAGE_CHILDREN counts only children already waited for, so the stages of running pipelines
    // are read from /proc below.
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    double total = Seconds(self.ru_utime) + Seconds(self.ru_stime) + Seconds(children.ru_utime) +
                   Seconds(children.ru_stime);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const QString me = QString::number(::getpid());
    // Only processes whose parent is this one are added; their own children are not counted.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // After the command's name in parentheses: state, ppid, ..., utime (12th), stime (13th).
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // After ") ", fields[1] is the parent's id, and fields[11] and fields[12] are user and
        // system time in clock ticks, divided by the ticks per second.
        if (fields.size() > 12 && fields[1] == me.toLatin1())
            total += (fields[11].toDouble() + fields[12].toDouble()) / double(ticks);
    }
    return total;
}

struct Figures {
    double secondsPerDoc = 0;
    double wordsPerSecond = 0;
    double processorPerDoc = 0;
};

// Runs `once` `runs` times back to back. Example: 50 runs of 180 words in 2 s give 0.04 s/doc and
// 4500 words/s.
Figures Measure(int runs, int words, const std::function<bool()>& once) {
    const double cpu = ProcessorSeconds();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
        // One failed run ends the whole benchmark.
        if (!once()) {
            std::fprintf(stderr, "engine bench: a run failed\n");
            std::exit(1);
        }
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    // Processor time is the difference of two readings of this process and its children, divided
    // among the runs.
    return {s / runs, double(words) * runs / s, (ProcessorSeconds() - cpu) / runs};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-24s %8.0f words/s %8.4f s/doc %8.4f processor s/doc\n", what, f.wordsPerSecond,
                f.secondsPerDoc, f.processorPerDoc);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("eng-spa");
    QTemporaryDir tmp;
    // The sample page's path is fixed when the program is built; every page here is made from its
    // paragraphs.
    const QByteArray sample = ReadFile(QStringLiteral(LINGWIN_BENCH_SAMPLE));
    if (sample.isEmpty() || !tmp.isValid())
        return 1;
    const QByteArray small = MakePage(sample, 1024);
    const QByteArray large = MakePage(sample, 100 * 1024);
    const QString smallPath = tmp.filePath("small.html"), largePath = tmp.filePath("large.html");
    WriteFile(smallPath, small);
    WriteFile(largePath, large);

    CEngineConfig config = CEngineConfig::Defaults(tmp.filePath("data"));
    // Optional block size and blocks per document, each at least 1, apply to both engines.
    if (argc > 2)
        config.blockBytes = std::max(1, atoi(argv[2]));
    if (argc > 3)
        config.blocksPerDocument = std::max(1, atoi(argv[3]));
    // The engine as `lingwin-translate --no-memory` runs it, and beside it
    // one that keeps a memory of segments in its own data folder.
    CEngineConfig withMemory = config;
    // `withMemory` is copied before `memoryBytes` is zeroed, so only `config` loses the memory;
    // its own data folder keeps the two engines' files apart.
    withMemory.dataDir = tmp.filePath("memory-data");
    config.memoryBytes = 0;
    CStandaloneEngine engine(config);
    CStandaloneEngine memoryEngine(withMemory);
    std::shared_ptr<IKernel> kernel, memoryKernel;
    // Both engines and both kernels must open, or nothing is measured.
    if (!engine.IsOpen() || FAILED(engine.OpenKernel(mode, &kernel)) || !memoryEngine.IsOpen() ||
        FAILED(memoryEngine.OpenKernel(mode, &memoryKernel))) {
        std::fprintf(stderr, "engine bench: no direction %s\n", qPrintable(mode));
        return 1;
    }
    // The direction's place in the catalog, used to find its mode file for the bare pipeline.
    const int index = engine.Context().Catalog().Find(mode);
    auto settings = kernel->GetSettings();
    auto memorySettings = memoryKernel->GetSettings();
    std::shared_ptr<ITranslator> tr, memoryTr;
    engine.Registry().Create<IFTManager>(QLatin1String(kFTManagerClass))
        ->CreateTranslator(kHtmlTranslator, kHtmlTranslator, &tr);
    memoryEngine.Registry().Create<IFTManager>(QLatin1String(kFTManagerClass))
        ->CreateTranslator(kHtmlTranslator, kHtmlTranslator, &memoryTr);

    // Runs a local event loop until the translator's first state change and counts the run as good
    // only if that state is done; every run writes the same out.html.
    auto translateOnce = [&](ITranslator& tr, const std::shared_ptr<ITranslationSettings>& settings,
                             const QString& in) {
        QEventLoop loop;
        long state = 0;
        auto c = QObject::connect(&tr, &ITranslator::StateChange, &loop, [&](long s) {
            state = s;
            loop.quit();
        });
        tr.Translate(settings, in, tmp.filePath("out.html"));
        loop.exec();
        QObject::disconnect(c);
        return state == kStateDone;
    };
    auto engineOnce = [&](const QString& in) {
        // `in` is captured by value because the outer lambda's parameter is gone by the time
        // Measure calls this one.
        return [&, in] { return translateOnce(*tr, settings, in); };
    };
    auto apertiumOnce = [&](const QString& in) {
        return [&, in] {
            QProcess p;
            p.setStandardOutputFile(tmp.filePath("ref.html"));
            // Apertium is found on PATH; its page goes to ref.html and it is given at most ten
            // minutes.
            p.start(QStringLiteral("apertium"), {"-f", "html", mode, in});
            return p.waitForFinished(600000) && p.exitCode() == 0;
        };
    };

    // The bare warm pipeline: the page's text in one request, nothing else.
    auto bareFigures = [&](const QByteArray& page, int rounds, int words) {
        // The page is deformatted once outside the timing, so only the requests are measured.
        const QByteArray stream = CHtmlFormatter(QString::fromUtf8(page)).Stream();
        CPipeline bare(ReadModeFile(engine.Context().Catalog().Directions()[size_t(index)].modePath),
                       {config.requestTimeoutMs, config.lostReplyGraceMs});
        // A first request starts the pipeline's stages, so their start-up stays out of the
        // figures.
        bare.Request("warm up.", nullptr);
        return Measure(rounds, words,
                       [&] { return bare.Request(stream, nullptr).status == CPipelineReply::Ok; });
    };

    // Also starts the pipeline behind `tr`, so the 50 runs below measure a warm engine.
    engineOnce(smallPath)(); // start the pipeline: a warm engine is what is measured
    const int smallWords = Words(small), largeWords = Words(large);
    std::printf("engine benchmark, direction %s, blocks of at most %d bytes, %d or more a document, %u cores\n",
                qPrintable(mode), config.blockBytes, config.blocksPerDocument,
                std::thread::hardware_concurrency());
    std::printf("1 KB page (%lld bytes, %d words) x 50\n", qlonglong(small.size()), smallWords);
    const Figures eSmall = Measure(50, smallWords, engineOnce(smallPath));
    const Figures aSmall = Measure(50, smallWords, apertiumOnce(smallPath));
    const Figures bSmall = bareFigures(small, 50, smallWords);
    QElapsedTimer dt;
    dt.start();
    for (int i = 0; i < 50; ++i) {
        // Each round takes the page apart and puts it back together with a default style, with no
        // engine in between.
        CHtmlFormatter formatter(DeclareUtf8(QString::fromUtf8(small)));
        formatter.Assemble(formatter.Stream(), CMarkupStyle{}, nullptr);
    }
    Print("warm engine", eSmall);
    Print("apertium -f html", aSmall);
    Print("bare warm pipeline", bSmall);
    std::printf("  HTML formatter alone (both ways): %.4f s/doc\n", double(dt.nsecsElapsed()) / 1e9 / 50);
    // Apertium's time over the engine's: 0.5 s/doc against 0.05 s/doc prints 10.0x; the percentage
    // is the engine's words/s over the bare pipeline's.
    std::printf("  speed-up %.1fx without the memory; in processor time %.1fx; %.0f%% of the bare pipeline"
                " (goal 90%%)\n",
                aSmall.secondsPerDoc / eSmall.secondsPerDoc, aSmall.processorPerDoc / eSmall.processorPerDoc,
                100.0 * eSmall.wordsPerSecond / bSmall.wordsPerSecond);
    // This run fills the memory and is kept out of the 50 that are timed.
    translateOnce(*memoryTr, memorySettings, smallPath); // the first time it is learned
    const Figures mSmall =
        Measure(50, smallWords, [&] { return translateOnce(*memoryTr, memorySettings, smallPath); });
    Print("warm engine with memory", mSmall);
    std::printf("  speed-up %.1fx with the memory (goal 20x); in processor time %.1fx\n",
                aSmall.secondsPerDoc / mSmall.secondsPerDoc, aSmall.processorPerDoc / mSmall.processorPerDoc);

    // Pages of one site: the same navigation and footer around text of their own.
    QStringList sitePages;
    for (int i = 0; i < 50; ++i) {
        // Each page starts at a different point of the sample: with 10000 bytes, page 3 starts at
        // 2991 % 7952 = 2991; qMax keeps the divisor at least 1 for a sample under 2 KB.
        const QByteArray body = MakePage(sample.mid((i * 997) % qMax(1, int(sample.size()) - 2048)), 700);
        QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Library news</title></head><body>\n"
                          "<ul><li><a href=\"/\">Home page</a></li><li><a href=\"/news\">News of the library"
                          "</a></li><li><a href=\"/about\">About the library and its readers</a></li></ul>\n";
        // Only the paragraphs are kept, from the first <p> to </body>, without the head that
        // MakePage wrote.
        page += body.mid(body.indexOf("<p>"), body.lastIndexOf("</body>") - body.indexOf("<p>"));
        // The same footer ends every page, so the pages share more than their navigation.
        page += "<p>The library is open every day from nine in the morning until eight in the evening.</p>\n"
                "<p>Write to the librarians if you cannot find a book you need.</p>\n</body></html>\n";
        sitePages << tmp.filePath(QStringLiteral("site%1.html").arg(i));
        WriteFile(sitePages.back(), page);
    }
    int siteWords = 0;
    for (const QString& p : sitePages)
        siteWords += Words(ReadFile(p));
    auto site = [&](ITranslator& t, const std::shared_ptr<ITranslationSettings>& s) {
        // One run over all 50 pages, so secondsPerDoc is the time for the 50.
        return Measure(1, siteWords, [&] {
            bool ok = true;
            for (const QString& p : sitePages)
                ok = translateOnce(t, s, p) && ok;
            return ok;
        });
    };
    std::printf("50 small pages of one site (%d words in all), each once, after one other page of the site\n",
                siteWords);
    // The memory engine sees one page of the site first; that page is among the 50 again.
    translateOnce(*memoryTr, memorySettings, sitePages.front());
    const Figures eSite = site(*tr, settings);
    const Figures mSite = site(*memoryTr, memorySettings);
    std::printf("  %-24s %8.4f s for the 50\n", "warm engine", eSite.secondsPerDoc);
    std::printf("  %-24s %8.4f s for the 50 (%.2fx)\n", "warm engine with memory", mSite.secondsPerDoc,
                eSite.secondsPerDoc / mSite.secondsPerDoc);

    std::printf("100 KB page (%lld bytes, %d words) x 5\n", qlonglong(large.size()), largeWords);
    const Figures eLarge = Measure(5, largeWords, engineOnce(largePath));
    const Figures aLarge = Measure(5, largeWords, apertiumOnce(largePath));

    // The bare pipeline is measured last, on the same large page.
    const Figures bLarge = bareFigures(large, 5, largeWords);
    Print("warm engine", eLarge);
    Print("apertium -f html", aLarge);
    Print("bare warm pipeline", bLarge);
    // The last figure divides the bare pipeline's processor time by the engine's, unlike the first
    // percentage, which compares words per second.
    std::printf("  speed-up %.2fx (goal 1.3x), %.0f%% of the bare pipeline (goal 90%%); in processor time "
                "%.2fx and %.0f%%\n",
                aLarge.secondsPerDoc / eLarge.secondsPerDoc, 100.0 * eLarge.wordsPerSecond / bLarge.wordsPerSecond,
                aLarge.processorPerDoc / eLarge.processorPerDoc,
                100.0 * bLarge.processorPerDoc / eLarge.processorPerDoc);
    return 0;
}
