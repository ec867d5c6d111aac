#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace lingwin::mt::test {

// Runs `step` on the next modal dialog to open (other than `skip`, the one
// already open) while the code under test sits in its exec(). Returns a flag
// set once the step ran. A step that failed a check closes every dialog left
// open, so a failure never leaves a test waiting.
inline std::shared_ptr<bool> OnModal(std::function<void(QDialog*)> step, QWidget* skip = nullptr) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, skip, ran, waited] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == skip)
            return;
        // Keys and focus reach a window once it is active, which follows its
        // showing a little later on a busy machine (a second at most).
        if (!dialog->isActiveWindow() && ++*waited < 200)
            return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        step(dialog);
        if (QTest::currentTestFailed()) {
            while (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                open->reject();
                QApplication::processEvents();
            }
        }
    });
    timer->start();
    return ran;
}

template <class T> T* Find(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QLatin1String(name));
}

// Clicks a button by object name; false when the dialog has no such enabled button.
inline bool Click(QWidget* dialog, const char* name) {
    auto* button = Find<QAbstractButton>(dialog, name);
    if (!button || !button->isEnabled() || !button->isVisibleTo(dialog))
        return false;
    button->click();
    return true;
}

} // namespace lingwin::mt::test
