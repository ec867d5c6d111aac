#pragma once

// What the window tests share: a launcher that starts nothing, and running
// a script in a page and waiting for its answer.
#include <app/PromptService.h>

#include <QTest>
#include <QWebEnginePage>

class CNoLauncher : public lingwin::IProcessLauncher {
public:
    bool StartDetached(const QString&, const QStringList&) override { return false; }
};

inline QVariant Eval(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}
