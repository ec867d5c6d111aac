#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// The program's command line: one address or file, and the switches it knows.
// Tokens starting with "-" are switches; the first other token is the address.
struct CCommandLine {
    QString startAddress;
    QString screenshotFile; // --screenshot FILE: save the window once the start page is shown, then quit
    bool veltaInternet = false;
    bool showSplash = true;
    QStringList arguments; // as given, for the engine's own switch test

    static CCommandLine Parse(const QStringList& args);
};

} // namespace lingwin
