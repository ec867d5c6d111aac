/*
 * Turns the argument list into a CCommandLine in one left-to-right pass over every element after
 * the first.
 */
#include "app/CommandLine.h"

namespace lingwin {

CCommandLine CCommandLine::Parse(const QStringList& args) {
    CCommandLine cmd;
    cmd.arguments = args;
    // Index 0 is the program path. A switch with a value takes the next token by advancing i. When
    // the switch is the last token, its value test fails and it falls through to the generic "-"
    // branch and is ignored, as a trailing "--screenshot" is.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--screenshot") && i + 1 < args.size()) {
            cmd.screenshotFile = args[++i];
            cmd.showSplash = false;
        } else if (a == QLatin1String("--headless")) {
            cmd.headless = true;
            cmd.showSplash = false;
        } else if (a == QLatin1String("--save-translated") && i + 1 < args.size()) {
            cmd.saveTranslatedDir = args[++i];
        } else if (a == QLatin1String("--direction") && i + 1 < args.size()) {
            cmd.direction = args[++i];
        } else if (a == QLatin1String("--settle") && i + 1 < args.size()) {
            // The value is consumed even when it is not a non-negative number. So "--settle abc"
            // leaves settleMs at 500, and "abc" is not taken as an address.
            bool ok = false;
            const int ms = args[++i].toInt(&ok);
            if (ok && ms >= 0)
                cmd.settleMs = ms;
        } else if (a == QLatin1String("--template") && i + 1 < args.size()) {
            cmd.templateName = args[++i];
        } else if (a.contains(QLatin1String("-VeltaInternet"))) {
            cmd.veltaInternet = true;
        } else if (a == QLatin1String("--home")) {
            cmd.goHome = true;
        } else if (a == QLatin1String("-nosplash")) {
            cmd.showSplash = false;
        } else if (a.startsWith(QLatin1Char('-'))) {
            continue; // the toolkit's own switches, or unknown ones
        } else {
            // The first non-switch token becomes the start address, and every such token, the
            // first included, is appended to addresses.
            if (cmd.startAddress.isEmpty())
                cmd.startAddress = a;
            cmd.addresses.append(a);
        }
    }
    return cmd;
}

} // namespace lingwin
