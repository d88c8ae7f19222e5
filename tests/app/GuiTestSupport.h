#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace quillet::test {

// The modal dialog of type T open now, waiting up to `ms` for it to appear; nullptr if none did.
template <class T> T* waitForDialog(int ms = 5000) {
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            found = qobject_cast<T*>(QApplication::activeModalWidget());
            return found != nullptr;
        },
        ms);
    return found;
}

// For dialogs that run their own event loop (exec): runs `answer` on the first modal dialog
// that appears, from inside that loop.
inline void answerNextModal(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QWidget* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }, 5000);
        if (dialog) answer(dialog);
    });
}

// The child named `name` of type T, or a test failure.
template <class T> T* child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromUtf8(name));
    if (!w) ADD_FAILURE() << "no " << name;
    return w;
}

inline void click(QAbstractButton* button) {
    if (button) QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace quillet::test
