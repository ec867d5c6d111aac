#pragma once

// What the window tests share: a launcher that starts nothing (and says what
// it was asked to), and running
// a script in a page and waiting for its answer.
#include <app/PromptService.h>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

class CNoLauncher : public lingwin::IProcessLauncher {
public:
    bool StartDetached(const QString&, const QStringList& arguments) override {
        asked.append(arguments);
        return false;
    }
    QList<QStringList> asked; // what it was asked to start, never started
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

// Clicks with the mouse, as the user does, on the middle of the element that
// `element` (a script expression, e.g. "frames[0].document.getElementById('a')")
// finds; `frame` is the expression of the frame element it lies in, if any.
// Events made by a page's script are not the user's; these are.
inline bool ClickElement(QWebEngineView* view, const QString& element, const QString& frame = QString()) {
    const QString script = QStringLiteral(
        "(function () { var e = %1; if (!e) return null; e.scrollIntoView({block: 'center'});"
        " var r = e.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;"
        " var f = %2; if (f) { var q = f.getBoundingClientRect(); x += q.left; y += q.top; }"
        " return [x, y]; })()")
                               .arg(element, frame.isEmpty() ? QStringLiteral("null") : frame);
    const QVariantList at = Eval(view->page(), script).toList();
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    if (at.size() != 2)
        return false;
    const QPoint point(int(at[0].toDouble()), int(at[1].toDouble()));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}
