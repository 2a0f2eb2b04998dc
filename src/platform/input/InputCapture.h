#pragma once
// Global keyboard and mouse input for the macro recorder: key presses with their PC set-1 scan
// code, mouse buttons, wheel and pointer movement, received even while another window has the
// focus.
//
// Implementations: the X server's XInput2 raw events (a module of its own, loaded at run time:
// see CaptureChoice.h), the kernel's evdev devices (EvdevInputCapture.h), the window's own key
// and mouse events where neither works (a fallback the window implements: it reports
// global() false) and FakeInputCapture for tests.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace qkal::platform {

// The prefix byte a set-1 scan code comes with (E1 only for Pause).
enum class ScanPrefix : uint8_t { None, E0, E1 };

// Buttons 1 to 5 in the order the macro instructions number them.
enum class MouseButton : uint8_t { Left = 1, Right = 2, Middle = 3, Back = 4, Forward = 5 };

// One wheel notch.
inline constexpr int kWheelNotch = 120;

struct InputEvent {
  enum class Kind : uint8_t { Key, Button, Wheel, Motion };
  Kind kind = Kind::Key;
  // Kind::Key: the set-1 make code without its prefix, the prefix, and the desktop's virtual-key
  // code where a recorder rule depends on it (0x13 Pause and the keys of Japanese keyboards;
  // 0 otherwise). linuxKey is the kernel's key code (KEY_*) it came from.
  uint16_t scanCode = 0;
  ScanPrefix prefix = ScanPrefix::None;
  uint16_t virtualKey = 0;
  uint16_t linuxKey = 0;
  // Kind::Key and Kind::Button: pressed (true) or released.
  bool down = false;
  MouseButton button = MouseButton::Left;  // Kind::Button
  int wheelDelta = 0;                      // Kind::Wheel: kWheelNotch per notch, positive away from the user
  // The pointer in screen pixels when the event arrived. A capture that cannot know the screen
  // position (evdev) sums the relative movements instead and says so with positionKnown false.
  int32_t x = 0, y = 0;
  bool positionKnown = true;
  int64_t timeMs = 0;  // the capture's Clock when the event arrived
};

class InputCapture {
 public:
  using Sink = std::function<void(const InputEvent&)>;
  virtual ~InputCapture() = default;

  // "x11", "evdev", "window" or "fake": for the log and messages.
  virtual std::string backendName() const = 0;
  // True when the capture sees input into every window; false for the window-only fallback.
  virtual bool global() const { return true; }
  // Starts delivering events to `sink`, one at a time, in the order they happened, on a thread
  // of the capture (the window's fallback: on the window thread). False when the capture cannot
  // start; error() then says why.
  virtual bool start(Sink sink) = 0;
  // Ends the delivery: when it returns no call of the sink runs or follows. Safe to repeat.
  virtual void stop() = 0;
  // Why the capture could not be made or started; empty when it works.
  virtual std::string error() const = 0;
};

// A capture whose events the test hands in: emit() calls the sink on the caller's thread while
// the capture runs, and does nothing otherwise.
class FakeInputCapture final : public InputCapture {
 public:
  std::string backendName() const override { return "fake"; }
  bool global() const override { return isGlobal; }
  bool start(Sink sink) override {
    std::lock_guard lock(mutex_);
    if (!failure.empty()) return false;
    sink_ = std::move(sink);
    return true;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
  }
  std::string error() const override { return failure; }

  void emit(const InputEvent& event) {
    std::lock_guard lock(mutex_);
    if (sink_) sink_(event);
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
  }

  std::string failure;  // set before start(): start() fails with this reason
  bool isGlobal = true;

 private:
  mutable std::mutex mutex_;
  Sink sink_;
};

}  // namespace qkal::platform
