// Measures the warm engine against Apertium's own HTML translation run as a
// process, on a 1 KB page translated 50 times and on a 100 KB page, and the
// bare warm pipeline on the same 100 KB of deformatted text.
//   bench/engine [DIRECTION [BLOCK_BYTES]]    (eng-spa, the engine's default block size)
#include <mt/CtlDirections.h>
#include <mt/Deformatter.h>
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

using namespace lingwin;
using namespace lingwin::mt;

namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Pages made of the paragraphs of the sample page, up to a size.
QByteArray MakePage(const QByteArray& sample, int bytes) {
    static const QRegularExpression para(QStringLiteral("<p>.*?</p>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList paras;
    for (auto it = para.globalMatch(QString::fromUtf8(sample)); it.hasNext();)
        paras << it.next().captured(0);
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Library news</title></head><body>\n";
    for (int i = 0; page.size() < bytes - 40; ++i)
        page += paras[i % paras.size()].toUtf8() + "\n";
    return page + "</body></html>\n";
}

int Words(const QByteArray& html) {
    QString text = QString::fromUtf8(html);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return int(text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts).size());
}

struct Figures {
    double secondsPerDoc = 0;
    double wordsPerSecond = 0;
};

Figures Measure(int runs, int words, const std::function<bool()>& once) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
        if (!once()) {
            std::fprintf(stderr, "engine bench: a run failed\n");
            std::exit(1);
        }
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    return {s / runs, double(words) * runs / s};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-34s %10.0f words/s %10.4f s/doc\n", what, f.wordsPerSecond, f.secondsPerDoc);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("eng-spa");
    QTemporaryDir tmp;
    const QByteArray sample = ReadFile(QStringLiteral(LINGWIN_BENCH_SAMPLE));
    if (sample.isEmpty() || !tmp.isValid())
        return 1;
    const QByteArray small = MakePage(sample, 1024);
    const QByteArray large = MakePage(sample, 100 * 1024);
    const QString smallPath = tmp.filePath("small.html"), largePath = tmp.filePath("large.html");
    WriteFile(smallPath, small);
    WriteFile(largePath, large);

    CComponentRegistry registry;
    CEngineConfig config = CEngineConfig::Defaults(tmp.filePath("data"));
    if (argc > 2)
        config.blockBytes = std::max(1, atoi(argv[2]));
    auto context = RegisterEngineComponents(registry, config);
    auto dirs = registry.Create<CCtlDirections>(QLatin1String(kDirectionsClass));
    std::shared_ptr<IKernel> kernel;
    const int index =
        dirs && SUCCEEDED(dirs->Initialize("LINGWIN")) ? context->Catalog().IndexOfMode(mode) : -1;
    if (index < 0 || FAILED(dirs->OpenKernelByIndex(short(index), &kernel))) {
        std::fprintf(stderr, "engine bench: no direction %s\n", qPrintable(mode));
        return 1;
    }
    auto settings = kernel->GetSettings();
    std::shared_ptr<ITranslator> tr;
    registry.Create<IFTManager>(QLatin1String(kFTManagerClass))
        ->CreateTranslator(kHtmlTranslator, kHtmlTranslator, &tr);

    auto engineOnce = [&](const QString& in) {
        return [&, in] {
            QEventLoop loop;
            long state = 0;
            auto c = QObject::connect(tr.get(), &ITranslator::StateChange, &loop, [&](long s) {
                state = s;
                loop.quit();
            });
            tr->Translate(settings, in, tmp.filePath("out.html"));
            loop.exec();
            QObject::disconnect(c);
            return state == kStateDone;
        };
    };
    auto apertiumOnce = [&](const QString& in) {
        return [&, in] {
            QProcess p;
            p.setStandardOutputFile(tmp.filePath("ref.html"));
            p.start(QStringLiteral("apertium"), {"-f", "html", mode, in});
            return p.waitForFinished(600000) && p.exitCode() == 0;
        };
    };

    // The bare warm pipeline: the deformatted page in one request, nothing else.
    auto bareFigures = [&](const QByteArray& page, int rounds, int words) {
        QByteArray stream;
        std::atomic_bool stop{false};
        QString reason;
        CDeformatter(config.deformatterProgram).Html(page, &stream, stop, &reason);
        CPipeline bare(ReadModeFile(context->Catalog().Directions()[size_t(index)].modePath),
                       {config.requestTimeoutMs, config.lostReplyGraceMs});
        bare.Request("warm up.", nullptr);
        return Measure(rounds, words,
                       [&] { return bare.Request(stream, nullptr).status == CPipelineReply::Ok; });
    };

    engineOnce(smallPath)(); // start the pipeline: a warm engine is what is measured
    const int smallWords = Words(small), largeWords = Words(large);
    std::printf("engine benchmark, direction %s, blocks of %d bytes\n", qPrintable(mode), config.blockBytes);
    std::printf("1 KB page (%lld bytes, %d words) x 50\n", qlonglong(small.size()), smallWords);
    const Figures eSmall = Measure(50, smallWords, engineOnce(smallPath));
    const Figures aSmall = Measure(50, smallWords, apertiumOnce(smallPath));
    const Figures bSmall = bareFigures(small, 50, smallWords);
    QElapsedTimer dt;
    dt.start();
    for (int i = 0; i < 50; ++i) {
        std::atomic_bool stop{false};
        QString reason;
        QByteArray s;
        CDeformatter(config.deformatterProgram).Html(small, &s, stop, &reason);
    }
    Print("warm engine", eSmall);
    Print("apertium -f html", aSmall);
    Print("bare warm pipeline", bSmall);
    std::printf("  HTML deformatter alone: %.4f s/doc\n", double(dt.nsecsElapsed()) / 1e9 / 50);
    std::printf("  speed-up %.1fx (goal 20x)\n", aSmall.secondsPerDoc / eSmall.secondsPerDoc);

    std::printf("100 KB page (%lld bytes, %d words) x 5\n", qlonglong(large.size()), largeWords);
    const Figures eLarge = Measure(5, largeWords, engineOnce(largePath));
    const Figures aLarge = Measure(5, largeWords, apertiumOnce(largePath));

    const Figures bLarge = bareFigures(large, 5, largeWords);
    Print("warm engine", eLarge);
    Print("apertium -f html", aLarge);
    Print("bare warm pipeline", bLarge);
    std::printf("  speed-up %.2fx (goal 1.3x), %.0f%% of the bare pipeline (goal 90%%)\n",
                aLarge.secondsPerDoc / eLarge.secondsPerDoc,
                100.0 * eLarge.wordsPerSecond / bLarge.wordsPerSecond);
    return 0;
}
