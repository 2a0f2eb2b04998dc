#pragma once
// Runs the window thread's events until a condition holds or a time passes: the controller's
// device work comes back to the window thread as queued calls, so tests must keep it running.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <functional>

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

}  // namespace qkal::app::testing
