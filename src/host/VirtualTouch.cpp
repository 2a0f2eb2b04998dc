#include "host/VirtualTouch.h"

namespace qkal::host {

using platform::TouchPhase;

VirtualTouch::VirtualTouch(platform::TouchInjector& injector, platform::Clock& clock, PointerPosition pointer,
                           platform::ProcessLock& owner)
    : injector_(injector), clock_(clock), pointer_(std::move(pointer)), owner_(owner) {}

VirtualTouch::~VirtualTouch() { stop(); }

bool VirtualTouch::quitting() const { return quit_.load(); }

void VirtualTouch::setState(TouchState s) {
  {
    std::lock_guard lock(mutex_);
    state_.store(s);
  }
  stateChanged_.notify_all();
}

TouchState VirtualTouch::start() {
  std::unique_lock lock(mutex_);
  if (started_) return state_.load();
  started_ = true;
  if (quit_.load()) return state_.load();
  if (!injector_.available()) {
    state_.store(TouchState::Unavailable);
    return TouchState::Unavailable;
  }
  worker_ = std::thread([this] { run(); });
  stateChanged_.wait(lock, [this] { return state_.load() != TouchState::Idle; });
  return state_.load();
}

void VirtualTouch::setHeld(bool held) {
  if (held_.exchange(held) == held) return;
  // Taking the mutex between the change and the notification closes the gap in which the thread
  // has seen the button released but is not waiting yet.
  { std::lock_guard lock(mutex_); }
  wake_.notify_one();
}

void VirtualTouch::stop() {
  {
    std::lock_guard lock(mutex_);
    quit_.store(true);
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  if (state_.load() == TouchState::Idle || state_.load() == TouchState::Running) state_.store(TouchState::Ended);
}

void VirtualTouch::runGesture() {
  if (quitting() || !held_.load()) return;
  PointerPoint at = pointer_();
  injector_.inject(TouchPhase::Hover, at.x, at.y);
  clock_.sleepMs(kTouchStepMs);
  injector_.inject(TouchPhase::Down, at.x, at.y);
  clock_.sleepMs(kTouchStepMs);
  // The quit path ends a held contact too, so that the desktop never keeps a finger down.
  while (held_.load() && !quitting()) {
    at = pointer_();
    injector_.inject(TouchPhase::Drag, at.x, at.y);
    clock_.sleepMs(kTouchStepMs);
  }
  injector_.inject(TouchPhase::Up, at.x, at.y);
  clock_.sleepMs(kTouchStepMs);
  injector_.inject(TouchPhase::Leave, at.x, at.y);
  clock_.sleepMs(kTouchStepMs);
}

void VirtualTouch::run() {
  // The owner lock is taken and released on this thread (a lock belongs to the thread that took it).
  if (!owner_.try_lock()) {
    setState(TouchState::OwnedElsewhere);
    return;
  }
  setState(TouchState::Running);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_.load() || held_.load(); });
    }
    if (quitting()) break;
    runGesture();
  }
  setState(TouchState::Ended);
  owner_.unlock();
}

}  // namespace qkal::host
