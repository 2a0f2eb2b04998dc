#pragma once
// The virtual-touch button: while a mouse button carrying the virtual-touch function is held, one
// touch contact follows the pointer, so that touch-only gestures work with the mouse. The mouse
// reports the button's state in its vendor event report; the reader of those reports passes it on
// (`setHeld`, any thread) and one touch thread turns each press into a gesture:
//
//   hover at the pointer, 8 ms, down there, 8 ms,
//   while held: drag to where the pointer is now, 8 ms,
//   up at the last point, 8 ms, leave there, 8 ms.
//
//   VirtualTouch touch(*injector, clock, pointer, *owner);  // owner: the desktop-wide touch lock
//   touch.start();                                          // Running, or OwnedElsewhere / Unavailable
//   touch.setHeld(report.held);
//   touch.stop();                                           // the quit path
//
// Every wait goes through the Clock, so the gesture runs in virtual time in the tests. A press is
// never lost: the thread sleeps until the button is held (not on a pulse), so a press that comes
// while the previous gesture is lifting starts the next gesture right after it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/desktop/TouchInjector.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::host {

// Name of the lock that gives one process of the desktop the touch injection.
inline constexpr const char* kTouchOwnerLockName = "KORVEN_GRX_Touch";
// The pause after each injected step.
inline constexpr int64_t kTouchStepMs = 8;

// Virtual touch is offered (the catalogue lists the function, the controller starts the touch
// thread) when a touch device could be created and the user has not turned it off in set.ini
// (settings::Preferences::virtualTouch, key "virtual_touch").
inline bool touchAvailable(bool touchDeviceCreated, int32_t virtualTouchSetting) {
  return touchDeviceCreated && virtualTouchSetting != 0;
}

// While set, the horizontal scrolling always injects input instead of emulating it. Elsewhere a
// monitor of the desktop's start menu sets it while that menu is shown; a Linux desktop offers
// no such notification (its launchers are ordinary windows), so nothing starts that monitor here
// and the flag stays 0. The scrolling injects wheel input on every desktop anyway.
inline std::atomic<int32_t> startMenuVisible{0};

struct PointerPoint {
  int x = 0;
  int y = 0;
};

enum class TouchState {
  Idle,            // not started
  Running,         // the touch thread waits for presses
  OwnedElsewhere,  // another process of the desktop holds the touch lock
  Unavailable,     // no touch device
  Ended,           // stopped
};

class VirtualTouch {
 public:
  // Where the pointer is now, in the touch device's screen pixels.
  using PointerPosition = std::function<PointerPoint()>;

  // `injector`, `clock` and `owner` must outlive this object; `pointer` is called on the touch
  // thread.
  VirtualTouch(platform::TouchInjector& injector, platform::Clock& clock, PointerPosition pointer,
               platform::ProcessLock& owner);
  ~VirtualTouch();  // stop()
  VirtualTouch(const VirtualTouch&) = delete;
  VirtualTouch& operator=(const VirtualTouch&) = delete;

  // Starts the touch thread unless the injector is unavailable; returns once the thread knows
  // whether it owns the touch injection. Only the first call does anything.
  TouchState start();
  // The button's state from the mouse. Thread-safe; wakes the thread on a press.
  void setHeld(bool held);
  // Ends a gesture that runs (it lifts the contact), ends the thread, releases the lock.
  void stop();

  TouchState state() const { return state_.load(); }
  bool held() const { return held_.load(); }

  // One gesture on the calling thread, from the pointer position now until the button is
  // released (or stop() is called). Does nothing when the button is not held. The touch thread
  // runs it for each press; tests run it directly.
  void runGesture();

 private:
  void run();
  void setState(TouchState s);
  bool quitting() const;

  platform::TouchInjector& injector_;
  platform::Clock& clock_;
  PointerPosition pointer_;
  platform::ProcessLock& owner_;
  std::atomic<bool> held_{false};
  std::atomic<bool> quit_{false};
  std::atomic<TouchState> state_{TouchState::Idle};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable stateChanged_;
  bool started_ = false;  // under mutex_
  std::thread worker_;
};

}  // namespace qkal::host
