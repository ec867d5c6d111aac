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
    // --headless: translate pages without a window and save them.
    bool headless = false;
    QString saveTranslatedDir; // --save-translated DIR
    QString direction;         // --direction: mode name ("eng-spa"), display name or id
    QString templateName;      // --template
    int settleMs = 500;        // --settle MS: how long a page must be still before it is read
    QStringList addresses;     // every address given, in order
    bool showSplash = true;
    bool goHome = false; // --home: open the home page, as the Home button does
    QStringList arguments; // as given, for the engine's own switch test

    static CCommandLine Parse(const QStringList& args);
};

} // namespace lingwin
