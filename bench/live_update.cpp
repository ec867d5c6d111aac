// Times a live update: one paragraph of a translated page changed by the
// page's own script, until its translation is in the translation pane;
// median of 20 changes (argument: another count), each a new sentence, far
// enough apart that no rate limit holds one back. Printed beside the
// engine's own time for the same paragraph, and the time allowed.
#include "BenchWait.h"
#include "../tests/helpers/AppUnderTest.h"
#include "../tests/helpers/TestHttpServer.h"
#include "../tests/helpers/UiTestSupport.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <translate/FragmentBatch.h>
#include <ui/LingwinApp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>

using namespace lingwin;

namespace {

// The engine alone: always willing, no window behind it.
class CBenchSink : public IEngineEventSink {
public:
    bool IsTranslating() const override { return true; }
    bool PumpMessages() override { return true; }
    void SetCurrentUrl(const QString&) override {}
    void PropertyChange(const QVariant&, const QVariant&) override {}
    void StateChange(long) override {}
    void ProgressChange(long, long) override {}
};

QString Sentence(int i) {
    static const char* subjects[] = {"The old teacher", "A young doctor", "My neighbour", "The small girl", "Her brother"};
    static const char* verbs[] = {"reads", "writes", "buys", "finds", "brings"};
    static const char* objects[] = {"a long letter", "the new book", "some bread", "a red car", "the green house"};
    return QStringLiteral("%1 %2 %3 on day %4.").arg(subjects[i % 5], verbs[(i / 5) % 5], objects[(i / 25) % 5]).arg(i);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    CTestHttpServer server;
    QByteArray page = "<html><head><title>Live</title></head><body><p id='live'>The cat is black.</p>";
    for (int i = 0; i < 60; ++i)
        page += "<p>The old library in the centre of the town is open on weekdays.</p>";
    page += "</body></html>";
    server.SetPage("/live.html", page);

    QTemporaryDir dir;
    CConsolePrompts prompts;
    CNoLauncher launcher;
    const std::unique_ptr<CLingwinApp> started = StartEnglishSpanish(dir.path(), &prompts, &launcher);
    if (!started)
        return 1;
    CLingwinApp& lingwin = *started;
    CMainFrame* frame = lingwin.MainFrame();
    QWebEnginePage* source = frame->GetPane(0)->Page();

    frame->NavigateSource(server.Url("/live.html"));
    if (!WaitUntil([&] { return source->url().toString() == server.Url("/live.html"); }, 30000) ||
        !WaitUntil([&] { return !frame->Flags().m_bLoading && !frame->Flags().m_bTranslating; }, 60000)) {
        std::printf("the page did not load\n");
        return 1;
    }
    Pump(1500); // the run's end and the engine warm

    int applied = 0;
    qint64 engineMs = 0;
    QObject::connect(frame, &CMainFrame::LiveUpdateApplied, [&](int, qint64 ms) {
        ++applied;
        engineMs = ms;
    });
    std::vector<double> live, engineShare, engineAlone;
    CBenchSink sink;
    for (int i = 0; i < rounds; ++i) {
        const QString text = Sentence(i);
        const int before = applied;
        QElapsedTimer t;
        t.start();
        source->runJavaScript(QStringLiteral("document.getElementById('live').textContent = '%1';").arg(text),
                              QWebEngineScript::MainWorld);
        if (!WaitUntil([&] { return applied > before; }, 10000)) {
            std::printf("round %d: no live update within 10 s\n", i);
            return 1;
        }
        live.push_back(double(t.nsecsElapsed()) / 1e6);
        engineShare.push_back(double(engineMs));

        // The same paragraph through the engine alone, as the update sends it.
        const CFragmentBatch batch(QStringList{Sentence(i + 1000)});
        const QString in = dir.filePath("alone.html"), out = dir.filePath("alone.out.html");
        QFile f(in);
        f.open(QIODevice::WriteOnly);
        f.write(batch.Document().toUtf8());
        f.close();
        QElapsedTimer e;
        e.start();
        lingwin.EngineClient()->TranslateFileQuietly(sink, in, out);
        engineAlone.push_back(double(e.nsecsElapsed()) / 1e6);
        Pump(600); // past the rate limit: every change is a first one
    }
    std::printf("one paragraph changed by the page, %d times (medians):\n", rounds);
    std::printf("  in the translation pane after  %7.1f ms   (allowed 150 ms)\n", Median(live));
    std::printf("  of which the engine call        %7.1f ms\n", Median(engineShare));
    std::printf("  engine alone, same paragraph    %7.1f ms\n", Median(engineAlone));
    std::printf("  worst                           %7.1f ms\n", *std::max_element(live.begin(), live.end()));
    return 0;
}
