#pragma once

// Real input for window tests: key presses and mouse clicks go through the
// X server (XTest, by xdotool) as a person's would, never as calls into the
// widgets. The tests run under tests/ui/x11/run-under-x.sh, which starts
// the X server and a window manager.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace xinput {

// Runs a tool to its end while the program under test keeps handling events.
inline bool Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return false;
    (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool XDo(const QStringList& arguments) { return Run(QStringLiteral("xdotool"), arguments); }

// A key combination in xdotool's names: "Return", "KP_Enter", "ctrl+F8", "alt+Left".
inline bool Key(const QString& keys) { return XDo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), keys}); }

inline bool Type(const QString& text) {
    return XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), text});
}

// (Not --sync: it waits for ever when the pointer is already there.)
inline bool MoveTo(QPoint global) {
    const bool ok = XDo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(30);
    return ok;
}

// A click at a point of a widget (its centre when none is given).
inline bool Click(QWidget* widget, QPoint local = QPoint(-1, -1), int button = 1) {
    if (!widget)
        return false;
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    return MoveTo(widget->mapToGlobal(local)) && XDo({QStringLiteral("click"), QString::number(button)});
}

// Presses at `from`, moves in steps and lets go at `to`, both in `widget`'s coordinates.
// The points are taken before the press: the widget may move with the drag.
inline bool Drag(QWidget* widget, QPoint from, QPoint to) {
    const QPoint start = widget->mapToGlobal(from);
    const QPoint end = widget->mapToGlobal(to);
    if (!MoveTo(start) || !XDo({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    for (int step = 1; step <= 5; ++step) {
        MoveTo(start + (end - start) * step / 5);
        QTest::qWait(20);
    }
    return XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Gives a top-level window the keyboard, through the window manager.
inline bool Activate(QWidget* window) {
    const QString id = QString::number(window->window()->winId());
    XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    return QTest::qWaitFor([window] { return window->window()->isActiveWindow(); }, 5000);
}

// The outer frame of a top-level window as the X server has it.
inline QRect WindowGeometry(QWidget* window) {
    QByteArray out;
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window->window()->winId())},
        &out);
    QRect r;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X") r.moveLeft(v);
        else if (kv[0] == "Y") r.moveTop(v);
        else if (kv[0] == "WIDTH") r.setWidth(v);
        else if (kv[0] == "HEIGHT") r.setHeight(v);
    }
    return r;
}

// The whole screen into `dir`/`name`.png; kept for a step that failed.
inline void Screenshot(const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QLatin1Char('/') + file + QStringLiteral(".png")});
}

// Runs `step` once a dialog other than `skip` has opened and has the
// keyboard: what a command opens may sit in its own event loop, so the test
// reaches it from there. A window that is not modal counts too.
// Owns the watches of OnModal, so that one left waiting by a failed step
// goes with its test (CancelWatches) and never runs in the next.
inline QObject& Watches() {
    static QObject owner;
    return owner;
}
inline void CancelWatches() { qDeleteAll(Watches().findChildren<QTimer*>(Qt::FindDirectChildrenOnly)); }

inline std::shared_ptr<bool> OnModal(std::function<void(QWidget*)> step, QWidget* skip = nullptr) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(&Watches());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step, skip, ran] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            modal = qobject_cast<QDialog*>(QApplication::activeWindow());
        if (!modal || modal == skip || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        // The window manager may not have given it the keyboard yet.
        Activate(modal);
        step(modal);
    });
    timer->start();
    return ran;
}

// The visible texts of a window's buttons and labels that hold a Latin
// word: in a Russian interface there should be none. Addresses, file
// names and the names of languages or programs are not words of the interface.
inline QStringList EnglishTexts(QWidget* window, const QStringList& allowed = {}) {
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]{2,}\\b"));
    QStringList found;
    auto check = [&](const QString& raw) {
        QString text = raw;
        text.remove(QLatin1Char('&'));
        if (text.contains(QLatin1String("://")) || text.contains(QLatin1Char('/')))
            return;
        // Words the Russian interface has always kept in Latin letters.
        for (const QString& a : allowed + QStringList{QStringLiteral("OK"), QStringLiteral("Web"), QStringLiteral("Internet")})
            text.remove(a);
        if (word.match(text).hasMatch())
            found.append(text);
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible())
            check(b->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->textFormat() != Qt::RichText)
            check(l->text());
    return found;
}

} // namespace xinput
