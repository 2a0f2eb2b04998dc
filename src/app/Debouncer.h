#pragma once
// One single-shot QTimer with the action it runs: restart() pushes the action out to `delay` after
// the latest call (the user stopped moving a control), runNow() runs a pending action at once.
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>
#include <utility>

namespace qkal::app {

class Debouncer {
 public:
  Debouncer(int delayMs, std::function<void()> action) : delayMs_(delayMs), action_(std::move(action)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { action_(); });
  }
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  void restart() { timer_.start(delayMs_); }
  // This time only, after `delayMs` instead of the usual delay.
  void restart(int delayMs) { timer_.start(delayMs); }
  void stop() { timer_.stop(); }
  bool pending() const { return timer_.isActive(); }
  // Runs a pending action now instead of at its time; nothing when none is pending.
  void runNow() {
    if (!timer_.isActive()) return;
    timer_.stop();
    action_();
  }

 private:
  int delayMs_;
  std::function<void()> action_;
  QTimer timer_;
};

}  // namespace qkal::app
