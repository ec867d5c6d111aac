#pragma once

// What the window tests share: a launcher that starts nothing, and running
// a script in a page and waiting for its answer.
#include <app/PromptService.h>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

class CNoLauncher : public lingwin::IProcessLauncher {
public:
    bool StartDetached(const QString&, const QStringList&) override { return false; }
};

inline QVariant Eval(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    // A pane that runs no page scripts still answers in the program's own world.
    const quint32 world = page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled)
                              ? QWebEngineScript::MainWorld
                              : QWebEngineScript::ApplicationWorld;
    page->runJavaScript(script, world, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}
