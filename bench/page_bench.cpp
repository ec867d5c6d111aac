// Times a page translated in the window: F9 to the last document written,
// beside the engine's own time for the same documents in the same run (the
// difference is what the program adds), and the page shown again from the
// cache after a reload.
#include "BenchWait.h"
#include "ProcessorTime.h"
#include "../tests/helpers/ManualPage.h"
#include "../tests/helpers/AppUnderTest.h"
#include "../tests/helpers/TestHttpServer.h"
#include "../tests/helpers/UiTestSupport.h"

#include <app/PromptService.h>
#include <engine/EngineClient.h>
#include <lingwin/Commands.h>
#include <translate/RenderedDocument.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>
#include <ui/WebDocument.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QFile>
#include <QRegularExpression>
#include <QWebEngineScript>

#include <cstdio>

using namespace lingwin;

namespace {

QByteArray Paragraphs(const char* sentence, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray("<p>") + sentence + " (" + QByteArray::number(i) + ")</p>\n";
    return out;
}

// The longest time the window's thread went without running its timers
// while it was watched.
class CStallWatch {
public:
    CStallWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(2);
    }
    qint64 Stop() {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Whether what the translation pane shows now is translated: the text at
// points down the middle of its view has no English words left.
class CFirstScreenWatch {
public:
    explicit CFirstScreenWatch(QWebEnginePage* pane) : m_pane(pane) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_asking || m_at >= 0)
                return;
            m_asking = true;
            m_pane->runJavaScript(
                "(function () { var t = []; for (var r = 0; r < 12; r++) {"
                " var e = document.elementFromPoint(innerWidth / 2, innerHeight * (r + 0.5) / 12);"
                " if (e && e !== document.body && e !== document.documentElement && e.id !== 'ZORBAMELXY'"
                " && !(e.closest && e.closest('#ZORBAMELXY'))) "
                "t.push(e.innerText); }"
                " return t.join('\\n'); })()",
                QWebEngineScript::ApplicationWorld, [this](const QVariant& v) {
                    m_asking = false;
                    static const QRegularExpression english(QStringLiteral("\\b(the|The|is|are|from)\\b"));
                    const QString text = v.toString();
                    // Counted from the moment the pane shows the page untranslated.
                    if (text.contains(english))
                        m_armed = true;
                    else if (m_armed && m_at < 0 && text.trimmed().size() > 40)
                        m_at = m_clock.elapsed();
                });
        });
    }
    // Each look costs the pane a hit test over its whole page (seconds of
    // processor time over a run of a long page): the runs it watches are
    // not the ones the other figures come from.
    void Start() {
        m_at = -1;
        m_asking = false;
        m_armed = false;
        m_clock.start();
        m_timer.start(100);
    }
    qint64 Stop() {
        m_timer.stop();
        return m_at;
    }

private:
    QWebEnginePage* m_pane;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_at = -1;
    bool m_asking = false;
    bool m_armed = false;
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // "page [ROUNDS] [long]": with "long", only the long page.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const bool longOnly = argc > 2 && qstrcmp(argv[2], "long") == 0;

    // About 30 KB of text: the top document and three frames.
    CTestHttpServer server;
    const QByteArray page = "<html><head><title>Bench</title></head><body>" +
                            Paragraphs("The old library in the centre of the town is open on weekdays.", 120) +
                            "<iframe src='/f1.html'></iframe><iframe src='/f2.html'></iframe>"
                            "<iframe src='/f3.html'></iframe></body></html>";
    server.SetPage("/page.html", page);
    for (const char* f : {"/f1.html", "/f2.html", "/f3.html"})
        server.SetPage(f, "<html><body>" + Paragraphs("She reads the newspaper every morning before work.", 110) +
                              "</body></html>");

    QTemporaryDir dir;
    CConsolePrompts prompts;
    CNoLauncher launcher;
    // Without the memory of translated segments: every run is the engine's
    // own work, as for a page never seen (the pages here repeat their
    // sentences, which the memory would answer at once).
    const std::unique_ptr<CLingwinApp> started =
        StartEnglishSpanish(dir.path(), &prompts, &launcher, "\"SegmentMemoryMB\"=dword:00000000");
    if (!started)
        return 1;
    CLingwinApp& lingwin = *started;
    // LINGWIN_BENCH_REQUEST_BYTES and LINGWIN_BENCH_IN_FLIGHT_BYTES try
    // other sizes for what a streamed run sends the engine at a time.
    {
        mt::CStreamTuning tuning;
        if (const int bytes = qEnvironmentVariableIntValue("LINGWIN_BENCH_REQUEST_BYTES"); bytes > 0)
            tuning.requestBytes = bytes;
        if (const int bytes = qEnvironmentVariableIntValue("LINGWIN_BENCH_IN_FLIGHT_BYTES"); bytes > 0)
            tuning.inFlightBytes = bytes;
        lingwin.EngineClient()->SetStreamTuning(tuning);
    }
    CMainFrame* frame = lingwin.MainFrame();
    frame->m_bAutoTranslate = false;
    frame->resize(1000, 800);

    // Still, with the lower pane at the upper pane's page (shown untranslated
    // or translated): as a reader finds the window before pressing F9.
    auto idle = [&] {
        (void)WaitUntil(
            [&] {
                QWebEnginePage* source = frame->GetPane(0)->Page();
                QWebEnginePage* translation = frame->GetPane(1)->Page();
                return frame->CanStartPageWork() && !source->isLoading() && !translation->isLoading() &&
                       source->url().adjusted(QUrl::RemoveFragment) ==
                           translation->url().adjusted(QUrl::RemoveFragment);
            },
            60000);
    };
    // Opens a page and waits until both panes show it.
    auto open = [&](const QString& address) {
        frame->NavigateSource(address);
        (void)WaitUntil([&] { return frame->GetPane(0)->Page()->url() == QUrl(address); }, 60000);
        idle();
    };
    if (!longOnly) {
        open(server.Url("/page.html"));

        std::printf("page of 4 documents, ~30 KB of text, eng-spa, %d rounds, no memory of segments\n",
                    rounds);
        std::printf("%-8s %12s %12s %14s %16s\n", "round", "F9 (s)", "engine (s)", "program (ms)",
                    "from cache (ms)");
        // Shown while translated, then translated whole (the reference).
        for (int r = 1; r <= 2 * rounds; ++r) {
            frame->Driver()->m_bStreamDocuments = r <= rounds;
            if (r == rounds + 1)
                std::printf("translated whole (reference):\n");
            const qint64 engineBefore = lingwin.EngineClient()->TotalTranslateMs();
            QElapsedTimer timer;
            timer.start();
            frame->Driver()->TranslatePage(); // forgets the page, then translates it
            const qint64 total = timer.elapsed();
            const qint64 engine = lingwin.EngineClient()->TotalTranslateMs() - engineBefore;
            idle();

            // A reload with automatic translation, every document from the
            // cache: from the source page's load to the end of the run.
            qint64 loaded = -1, ended = -1;
            QElapsedTimer t;
            auto onLoad = QObject::connect(frame->GetPane(0)->Page(), &QWebEnginePage::loadFinished, [&] {
                if (loaded < 0)
                    loaded = t.elapsed();
            });
            auto onEnd =
                QObject::connect(frame, &CMainFrame::TranslationRunEnded, [&] { ended = t.elapsed(); });
            frame->m_bAutoTranslate = true;
            t.start();
            frame->GetPane(0)->Page()->triggerAction(QWebEnginePage::Reload);
            (void)WaitUntil([&] { return loaded >= 0 && ended >= 0; }, 60000);
            idle();
            frame->m_bAutoTranslate = false;
            QObject::disconnect(onLoad);
            QObject::disconnect(onEnd);
            const qint64 cached = ended - loaded;
            std::printf("%-8d %12.3f %12.3f %14lld %16lld\n", r, total / 1000.0, engine / 1000.0,
                        total - engine, cached);
        }
        frame->Driver()->m_bStreamDocuments = true;
        // A new page opened with automatic translation on: from the navigation to
        // the end of its run, beside the engine's time in it.
        std::printf("\n%-8s %16s %12s %14s\n", "page", "opened (s)", "engine (s)", "program (ms)");
        for (int r = 1; r <= rounds; ++r) {
            idle();
            qint64 ended = -1;
            auto onEnd = QObject::connect(frame, &CMainFrame::TranslationRunEnded, [&] { ended = 1; });
            frame->m_bAutoTranslate = true;
            const qint64 engineBefore = lingwin.EngineClient()->TotalTranslateMs();
            QElapsedTimer t;
            t.start();
            const QByteArray path = "/visit" + QByteArray::number(r) + ".html";
            server.SetPage(path, page);
            frame->NavigateSource(server.Url(QString::fromLatin1(path)));
            (void)WaitUntil(
                [&] { return ended >= 0 && lingwin.EngineClient()->TotalTranslateMs() > engineBefore; },
                60000);
            const qint64 total = t.elapsed();
            const qint64 engine = lingwin.EngineClient()->TotalTranslateMs() - engineBefore;
            QObject::disconnect(onEnd);
            frame->m_bAutoTranslate = false;
            std::printf("%-8d %16.3f %12.3f %14lld\n", r, total / 1000.0, engine / 1000.0, total - engine);
        }

        // Stop pressed at several moments of a run: the time until the run ends.
        std::printf("\n%-22s %16s\n", "Stop pressed after", "run ended (ms)");
        for (int delay : {40, 100, 200, 300}) {
            idle();
            qint64 pressed = -1, ended = -1;
            QElapsedTimer t;
            QTimer::singleShot(delay, [&] {
                pressed = t.elapsed();
                frame->Commands().Execute(ID_GO_STOP);
            });
            auto onEnd = QObject::connect(frame, &CMainFrame::TranslationRunEnded, [&] {
                if (ended < 0)
                    ended = t.elapsed();
            });
            t.start();
            frame->Driver()->TranslatePage();
            (void)WaitUntil([&] { return ended >= 0 && pressed >= 0; }, 60000);
            QObject::disconnect(onEnd);
            if (pressed < 0 || ended < pressed)
                std::printf("%-19d ms %16s\n", delay, "ended before");
            else
                std::printf("%-19d ms %16lld\n", delay, ended - pressed);
        }
        std::printf("from cache: the end of the run after the reloaded page's load (negative: before it)\n");
    }

    // A long manual page: shown while it is translated, beside the same
    // page translated whole (today's path for every document before).
    idle();
    const QByteArray manual = ManualPage(800 * 1024, {}, true);
    server.SetPage("/manual.html", manual);
    open(server.Url("/manual.html"));
    // The engine alone, on the copy the run translates.
    double engineAlone = -1;
    CProcessorTime engineAloneCpu;
    {
        std::shared_ptr<IHtmlDocument> doc;
        CDomSnapshot snapshot;
        if (SUCCEEDED(CWebWindow(frame->GetPane(0)->Page(), {}).get_document(&doc)) &&
            SUCCEEDED(doc->GetRenderedDocument(&snapshot))) {
            CRenderedHtmlOptions options;
            options.nodeIdAttribute = QStringLiteral("data-lingwin-node");
            QFile f(dir.filePath("copy.html"));
            if (f.open(QIODevice::WriteOnly)) {
                f.write(SerializeRenderedDocument(snapshot, options).toUtf8());
                f.close();
                frame->Flags().m_bTranslating = true;
                QElapsedTimer t;
                t.start();
                const CProcessorTime before = CProcessorTime::Now();
                if (lingwin.EngineClient()->TranslateFile(server.Url("/manual.html"), f.fileName(),
                                                          dir.filePath("whole.html"), false, "utf-8") == 0)
                    engineAlone = t.elapsed() / 1000.0;
                engineAloneCpu = CProcessorTime::Now() - before;
                frame->Flags().m_bTranslating = false;
            }
        }
    }
    std::printf("\nlong page, %.0f KB, eng-spa (engine alone on its copy: %.2f s)\n", manual.size() / 1024.0,
                engineAlone);
    std::printf("processor time of the engine alone: engine %.2f s, program %.2f s, renderers %.2f s\n",
                engineAloneCpu.engine, engineAloneCpu.program, engineAloneCpu.renderers);
    std::printf("%-28s %14s %12s %14s %26s\n", "path", "first screen", "whole page", "longest stall",
                "processor: engine/prog/pane");
    CStallWatch stalls;
    CFirstScreenWatch screen(frame->GetPane(1)->Page());
    for (bool streamed : {true, false}) {
        for (int r = 1; r <= std::min(rounds, 2); ++r) {
            // A fresh address each time, so the pane starts from the page untranslated.
            const QString address = server.Url("/manual.html") + QStringLiteral("?%1%2").arg(streamed).arg(r);
            open(address);
            frame->Driver()->m_bStreamDocuments = streamed;
            const bool watched = r == 2;
            if (watched)
                screen.Start();
            stalls.Start();
            QElapsedTimer timer;
            timer.start();
            const CProcessorTime before = CProcessorTime::Now();
            frame->Driver()->TranslatePage();
            const double whole = timer.elapsed() / 1000.0;
            const CProcessorTime cpu = CProcessorTime::Now() - before;
            // A page written whole shows its view a moment after its run.
            (void)WaitUntil([&] { return timer.elapsed() > whole * 1000 + 500; }, 5000);
            const qint64 first = watched ? screen.Stop() : -1;
            const double stall = stalls.Stop() / 1000.0;
            frame->Driver()->m_bStreamDocuments = true;
            const char* name = streamed ? "shown while translated" : "translated whole (reference)";
            const QByteArray firstText = watched ? QByteArray::number(first / 1000.0, 'f', 2) + " s" : "-";
            std::printf("%-28s %14s %10.2f s %12.3f s %10.2f/%.2f/%.2f s%s\n", name, firstText.constData(), whole,
                        stall, cpu.engine, cpu.program, cpu.renderers, watched ? "  (watched)" : "");
            if (streamed && r == 1) {
                // The run's own record, counted back from its end (the
                // page's one document is its last step).
                const auto& times = frame->Driver()->LastStreamTimes();
                const double firstScreen =
                    times.firstScreen < 0 ? -1.0 : whole - (times.ended - times.firstScreen) / 1000.0;
                std::printf("  the run's record: the copy whole in the pane after %.2f s\n",
                            whole - (times.ended - times.copyWritten) / 1000.0);
                std::printf("first screen translated after %.2f s\n", firstScreen);
                std::printf("whole page %.2f s, engine alone %.2f s\n", whole, engineAlone);
                std::printf("longest stall %.3f s\n", stall);
            }
        }
    }
    std::printf("first screen column: in the second round only, which it slows; when no English word is left"
                " where the pane looks (kept unknown words"
                " count too, so it overstates); the run's record is the figure\n");
    std::printf("goals for the long page: first screen within 0.5 s, whole page within 1.1 x the engine alone,"
                " no stall over 0.05 s\n");
    std::printf("goals: the program adds at most 150 ms to the engine; a cached page is shown within 150 ms;"
                " Stop ends a run within 500 ms\n");
    return 0;
}
