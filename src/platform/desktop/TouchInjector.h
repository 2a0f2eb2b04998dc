#pragma once
// One injected touch contact on the screen: the host-side half of the mouse's virtual-touch
// button. The contact goes through the phases of a finger: it comes into range (Hover), touches
// (Down), moves while touching (Drag), lifts but stays in range (Up) and leaves (Leave).
//
// Implementations: a direct-touch screen through uinput (makeUinputTouchInjector) and a fake that
// records every call with the time of a Clock (tests).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"

namespace qkal::platform {

enum class TouchPhase { Hover, Down, Drag, Up, Leave };

class TouchInjector {
 public:
  virtual ~TouchInjector() = default;
  virtual bool available() const = 0;
  // Moves the contact to (x, y) in screen pixels in the given phase. False when the input could
  // not be injected.
  virtual bool inject(TouchPhase phase, int x, int y) = 0;
};

class Uinput;

// A touchscreen named "qkal-config virtual touch" covering `width` x `height` pixels: a direct
// multitouch device (INPUT_PROP_DIRECT) with one slot, ABS_MT_SLOT, ABS_MT_TRACKING_ID,
// ABS_MT_POSITION_X/Y and ABS_X/Y from 0 to width - 1 and height - 1, BTN_TOUCH for the contact
// and BTN_TOOL_FINGER for a finger in range. Null, with the reason in `error`, when the device
// cannot be created or the size is empty.
std::unique_ptr<TouchInjector> makeUinputTouchInjector(Uinput& uinput, int width, int height, std::string* error);

// Records every call and the clock's time of it. Thread-safe.
class FakeTouchInjector final : public TouchInjector {
 public:
  struct Call {
    TouchPhase phase;
    int x;
    int y;
    int64_t atMs;
    friend bool operator==(const Call&, const Call&) = default;
  };
  explicit FakeTouchInjector(const Clock& clock) : clock_(clock) {}

  bool available() const override { return present; }
  bool inject(TouchPhase phase, int x, int y) override {
    std::lock_guard lock(mutex_);
    if (!present) return false;
    calls_.push_back({phase, x, y, clock_.nowMs()});
    return true;
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  bool present = true;  // set before the injector is used

 private:
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace qkal::platform
