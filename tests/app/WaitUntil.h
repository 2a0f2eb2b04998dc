#pragma once
// Runs the window thread's events until a condition holds or a time passes: the controller's
// device work comes back to the window thread as queued calls, so tests must keep it running.
// And the modal windows the code under test opens, found by their object name (the controller
// tests and the window tests share these helpers).
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qkal::app::testing {

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
    QThread::msleep(2);
  }
  return done();
}

// The visible top-level window of that object name, or null.
inline QWidget* shownWindow(const QString& objectName) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == objectName && w->isVisible()) return w;
  return nullptr;
}

// Runs `action` on the window once a window of that name shows (from a timer, so that it also
// runs inside the modal loop of that window: the test's stand-in for the user). When no such
// window shows within about three seconds (`attempts` of 5 ms), the test fails and the modal
// window that did open (if any) is closed, so that the code under test returns instead of
// waiting for a user until the test run's time-out.
inline void whenShown(const QString& objectName, std::function<void(QWidget*)> action, int attempts = 600) {
  QTimer::singleShot(5, [=] {
    if (QWidget* w = shownWindow(objectName)) return action(w);
    if (attempts > 0) return whenShown(objectName, action, attempts - 1);
    QWidget* modal = QApplication::activeModalWidget();
    ADD_FAILURE() << "no window named " << objectName.toStdString() << " showed"
                  << (modal ? "; closed the modal window " + modal->objectName().toStdString() : std::string());
    if (modal) modal->close();
  });
}

}  // namespace qkal::app::testing
