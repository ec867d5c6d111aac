#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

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

// Lets the event loop run for `ms`.
inline void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    (void)WaitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}
