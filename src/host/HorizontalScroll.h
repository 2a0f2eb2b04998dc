#pragma once
// The horizontal scrolling of the wheel tilt. The mouse reports its tilt as signed step counts in
// a vendor event report; the readers of those reports add the steps here (`add`, any thread) and
// one worker thread delivers what has gathered through the desktop's scroll injector, so a slow
// desktop never holds up the reports.
//
//   HorizontalScroll scroll(*injector, *owner);   // owner: the desktop-wide lock "QKAL1020S"
//   scroll.start();                                // Running, or OwnedElsewhere / Unavailable
//   scroll.add(report.tiltSteps);                  // negative left, positive right
//   scroll.stop();                                 // the quit path: wakes the worker and joins it
//
// Nothing is lost between producer and worker: the worker takes the whole pending amount with one
// atomic exchange (a read followed by a separate clear would drop the steps added in between),
// and it sleeps on a condition variable whose condition is the pending amount itself, so a wake-up
// that comes while it is busy is not missed either.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/desktop/ScrollInjector.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::host {

// Name of the lock that gives one process of the desktop the scroll injection.
inline constexpr const char* kScrollOwnerLockName = "QKAL1020S";

enum class ScrollState {
  Idle,            // not started yet; steps added now wait for the start
  Running,         // the worker delivers
  OwnedElsewhere,  // another process holds the owner lock: this one injects nothing
  Unavailable,     // the desktop takes no injected scrolling
  Ended,           // stopped
};

class HorizontalScroll {
 public:
  // `injector` is used only by the worker thread; `owner` is held by the worker while it runs.
  // Both must outlive this object.
  HorizontalScroll(platform::ScrollInjector& injector, platform::ProcessLock& owner);
  ~HorizontalScroll();  // stop()
  HorizontalScroll(const HorizontalScroll&) = delete;
  HorizontalScroll& operator=(const HorizontalScroll&) = delete;

  // Starts the worker unless the injector is unavailable, and returns once the worker knows
  // whether it owns the injection. Only the first call does anything.
  ScrollState start();
  // Adds signed tilt steps and wakes the worker. Thread-safe. Ignored once it is clear nothing
  // will be delivered (not owned, unavailable, ended).
  void add(int steps);
  // Wakes the worker, lets it deliver what is pending, ends it and releases the owner lock.
  void stop();

  ScrollState state() const { return state_.load(); }
  // Steps added but not yet taken by the worker.
  int32_t pending() const { return pending_.load(); }
  // How often the worker woke and took an amount (including 0), and the deliveries that failed.
  uint64_t wakeups() const { return wakeups_.load(); }
  uint64_t failedDeliveries() const { return failed_.load(); }

 private:
  void run();
  void setState(ScrollState s);

  platform::ScrollInjector& injector_;
  platform::ProcessLock& owner_;
  std::atomic<int32_t> pending_{0};
  std::atomic<ScrollState> state_{ScrollState::Idle};
  std::atomic<uint64_t> wakeups_{0};
  std::atomic<uint64_t> failed_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable stateChanged_;
  bool quit_ = false;     // under mutex_
  bool started_ = false;  // under mutex_
  std::thread worker_;
};

}  // namespace qkal::host
