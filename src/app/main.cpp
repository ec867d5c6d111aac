/*
 * Runs the command-line entry point. It answers --version or --help and stops; otherwise it opens
 * the user and machine hives named by the environment, seeds the user's settings and loads the
 * options through the component probe. It then prints the help and a note that there is no window,
 * and exits with 0.
 */
#include "app/ComponentProbe.h"
#include "app/Options.h"
#include "app/Startup.h"

#include <lingwin/StringTable.h>
#include <lingwin/Version.h>
#include <mt/ComponentRegistry.h>
#include <platform/Paths.h>
#include <platform/Registry.h>

#include <QCoreApplication>
#include <QTextStream>

using namespace lingwin;

namespace {

void PrintHelp(QTextStream& out) {
    out << "Usage: lingwin [address]\n"
           "A web browser that shows every page twice: as delivered, and translated.\n\n"
           "  address           a web address or a file to open in both panes\n"
           "  -VeltaInternet    take the direction and template from the VELTAIE4 key\n"
           "  -h, --help        show this help\n"
           "  -v, --version     show the program's name and version\n\n"
           "Settings: $LINGWIN_USER_HIVE (default $XDG_CONFIG_HOME/lingwin/user.reg),\n"
           "          $LINGWIN_SYSTEM_HIVE (default /etc/lingwin/system.reg).\n";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(LoadString(IDR_APP_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINGWIN_VERSION));
    QTextStream out(stdout);

    const QStringList args = app.arguments().mid(1);
    // Version is checked before help, so "-v -h" prints only the version; both checks look at
    // every argument, not just the first.
    if (args.contains(QStringLiteral("--version")) || args.contains(QStringLiteral("-v"))) {
        out << LINGWIN_PRODUCT_NAME << ' ' << LINGWIN_VERSION << '\n';
        return 0;
    }
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        PrintHelp(out);
        return 0;
    }

    // Start-up as far as it goes without the window: settings are seeded and read.
    const CPaths paths = CPaths::FromEnvironment();
    CRegistry registry(paths.userHive, paths.machineHive);
    // Seeding runs before Load so the options see machine-wide values the user lacked; the
    // returned count is not used.
    SeedUserSettings(registry);
    mt::CComponentRegistry components;
    CComponentProbe probe(components);
    COptions options;
    options.Load(registry, probe);

    PrintHelp(out);
    out << "\nThe browser window is not available in this build yet.\n";
    return 0;
}
