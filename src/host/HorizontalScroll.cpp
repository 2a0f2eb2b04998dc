#include "host/HorizontalScroll.h"

namespace qkal::host {

HorizontalScroll::HorizontalScroll(platform::ScrollInjector& injector, platform::ProcessLock& owner)
    : injector_(injector), owner_(owner) {}

HorizontalScroll::~HorizontalScroll() { stop(); }

void HorizontalScroll::setState(ScrollState s) {
  {
    std::lock_guard lock(mutex_);
    state_.store(s);
  }
  stateChanged_.notify_all();
}

ScrollState HorizontalScroll::start() {
  std::unique_lock lock(mutex_);
  if (started_) return state_.load();
  started_ = true;
  if (quit_) return state_.load();
  if (!injector_.available()) {
    state_.store(ScrollState::Unavailable);
    pending_.store(0);
    return ScrollState::Unavailable;
  }
  worker_ = std::thread([this] { run(); });
  stateChanged_.wait(lock, [this] { return state_.load() != ScrollState::Idle; });
  return state_.load();
}

void HorizontalScroll::add(int steps) {
  const ScrollState s = state_.load();
  if (s != ScrollState::Idle && s != ScrollState::Running) return;
  pending_.fetch_add(steps);
  // Taking the mutex between the change and the notification closes the gap in which the worker
  // has found nothing pending but is not waiting yet.
  { std::lock_guard lock(mutex_); }
  wake_.notify_one();
}

void HorizontalScroll::stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  if (state_.load() == ScrollState::Idle || state_.load() == ScrollState::Running) state_.store(ScrollState::Ended);
}

void HorizontalScroll::run() {
  // The owner lock is taken and released on this thread (a lock belongs to the thread that took it).
  if (!owner_.try_lock()) {
    pending_.store(0);
    setState(ScrollState::OwnedElsewhere);
    return;
  }
  setState(ScrollState::Running);
  for (;;) {
    bool quit = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_.load() != 0; });
      quit = quit_;
    }
    const int32_t n = pending_.exchange(0);
    wakeups_.fetch_add(1);
    if (n != 0 && !injector_.scrollHorizontal(n)) failed_.fetch_add(1);
    if (quit) break;
  }
  setState(ScrollState::Ended);
  owner_.unlock();
}

}  // namespace qkal::host
