/*
 * Starts the program. It answers --version and --help before any QApplication exists, and sets
 * environment variables that the platform and web engine read at start-up. It then sets the
 * application name, version, desktop file and icon, and builds a CLingwinApp from the parsed
 * arguments. With --headless it runs a CHeadlessBatch writing to stdout and returns its code;
 * otherwise it runs the event loop.
 */
#include "ui/HeadlessBatch.h"
#include "ui/LingwinApp.h"

#include <lingwin/StringTable.h>
#include <lingwin/Version.h>

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace lingwin;

namespace {

const char* kHelp =
    "Usage: lingwin [address] [--home] [--screenshot FILE.png]\n"
    "A web browser that shows every page twice: as delivered, and translated.\n\n"
    "  address               a web address or a file to open in both panes\n"
    "  --home                open the home page, as the Home button does\n"
    "  --screenshot FILE     save a picture of the window once the start page is shown, then quit\n"
    "  --headless [--direction D] [--template T] --save-translated DIR ADDRESS...\n"
    "                        translate each page without a window and save it into DIR;\n"
    "                        D is a direction's short name (eng-spa), its name or its id\n"
    "  --settle MS           with --headless: read a page once its text has been still for MS\n"
    "                        milliseconds (500), at most 10 s after it loaded\n"
    "  -VeltaInternet        take the direction and template from the VELTAIE4 key\n"
    "  -nosplash             start without the splash picture\n"
    "  -h, --help            show this help\n"
    "  -v, --version         show the program's name and version\n\n"
    "Settings: $LINGWIN_USER_HIVE (default $XDG_CONFIG_HOME/lingwin/user.reg),\n"
    "          $LINGWIN_SYSTEM_HIVE (default /etc/lingwin/system.reg).\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before any window system is touched.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("%s %s\n", LINGWIN_PRODUCT_NAME, LINGWIN_VERSION);
            return 0;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    // Scanned in raw argv because the platform variable must be set before QApplication is
    // created. offscreen lets batch runs work without a display, and an explicitly set
    // QT_QPA_PLATFORM is kept.
    const bool headless = std::any_of(argv + 1, argv + argc, [](const char* a) { return !std::strcmp(a, "--headless"); });
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser engine refuses to run its sandbox as root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt requires this attribute to be set before the QApplication is constructed; setting it
    // later has no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(LoadString(IDR_APP_TITLE));
    QApplication::setApplicationVersion(QStringLiteral(LINGWIN_VERSION));
    // Ties the windows to the menu entry, and gives them its icon, which is
    // installed (and staged in the build folder) beside the program's files.
    QGuiApplication::setDesktopFileName(QStringLiteral("lingwin"));
    QApplication::setWindowIcon(
        QIcon(CPaths::ProgramShareDir() + QStringLiteral("/../icons/hicolor/scalable/apps/lingwin.svg")));

    // The inner scope ends before returning, so the CLingwinApp and its prompts are destroyed
    // while QApplication still exists.
    int code = 1;
    {
        const CCommandLine cmd = CCommandLine::Parse(app.arguments());
        CConsolePrompts quiet;
        // quiet is passed by pointer only in headless runs. Because it is declared first in the
        // same scope, it outlives lingwin.
        CLingwinApp lingwin(CPaths::FromEnvironment(), cmd, cmd.headless ? &quiet : nullptr);
        // A failed start returns 1 at once, without running the batch or the event loop.
        if (!lingwin.InitInstance())
            return 1;
        if (cmd.headless) {
            QTextStream out(stdout);
            code = CHeadlessBatch(lingwin, cmd, out).Run();
        } else {
            code = app.exec();
        }
    }
    return code;
}
