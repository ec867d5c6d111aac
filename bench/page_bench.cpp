// Times a page translated in the window: F9 to the last document written,
// beside the engine's own time for the same documents in the same run (the
// difference is what the program adds), and the page shown again from the
// cache after a reload.
#include "../tests/helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <translate/TranslationDriver.h>
#include <lingwin/Commands.h>
#include <ui/LingwinApp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace lingwin;

namespace {

QByteArray Paragraphs(const char* sentence, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray("<p>") + sentence + " (" + QByteArray::number(i) + ")</p>\n";
    return out;
}

// Waits with the event loop running freely (QTest::qWaitFor sleeps between
// its rounds, which holds the browser engine back and skews the figures).
template <class Predicate> bool WaitUntil(Predicate done, int timeoutMs) {
    QTimer tick;
    tick.start(2);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class CNoLauncher : public IProcessLauncher {
public:
    bool StartDetached(const QString&, const QStringList&) override { return false; }
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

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
    CPaths paths{dir.filePath("user.reg"), dir.filePath("system.reg"), dir.filePath("data"), dir.filePath("cache")};
    CConsolePrompts prompts;
    CNoLauncher launcher;
    CLingwinApp lingwin(paths, CCommandLine::Parse({"lingwin", "-nosplash"}), &prompts, &launcher);
    if (!lingwin.InitInstance())
        return 1;
    CMainFrame* frame = lingwin.MainFrame();
    mt::IDirections* directions = lingwin.EngineClient()->Directions();
    for (short i = 0; i < directions->GetDirectionCount(); ++i)
        if (lingwin.DirectionModeName(i) == QLatin1String("eng-spa"))
            frame->Commands().Execute(ID_DIRECTION_FIRST + unsigned(i));
    frame->m_bAutoTranslate = false;

    auto idle = [&] {
        (void)WaitUntil(
            [&] {
                return frame->CanStartPageWork() && !frame->GetPane(0)->Page()->isLoading() &&
                       !frame->GetPane(1)->Page()->isLoading();
            },
            60000);
    };
    frame->NavigateSource(server.Url("/page.html"));
    idle();

    std::printf("page of 4 documents, ~30 KB of text, eng-spa, %d rounds\n", rounds);
    std::printf("%-8s %12s %12s %14s %16s\n", "round", "F9 (s)", "engine (s)", "program (ms)", "from cache (ms)");
    for (int r = 1; r <= rounds; ++r) {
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
        auto onEnd = QObject::connect(frame, &CMainFrame::TranslationRunEnded, [&] { ended = t.elapsed(); });
        frame->m_bAutoTranslate = true;
        t.start();
        frame->GetPane(0)->Page()->triggerAction(QWebEnginePage::Reload);
        (void)WaitUntil([&] { return loaded >= 0 && ended >= 0; }, 60000);
        idle();
        frame->m_bAutoTranslate = false;
        QObject::disconnect(onLoad);
        QObject::disconnect(onEnd);
        const qint64 cached = ended - loaded;
        std::printf("%-8d %12.3f %12.3f %14lld %16lld\n", r, total / 1000.0, engine / 1000.0, total - engine, cached);
    }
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
            [&] { return ended >= 0 && lingwin.EngineClient()->TotalTranslateMs() > engineBefore; }, 60000);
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
    std::printf("goals: the program adds at most 150 ms to the engine; a cached page is shown within 150 ms;"
                " Stop ends a run within 500 ms\n");
    return 0;
}
