#pragma once
// Horizontal scrolling injected into the desktop as if the mouse had a horizontal wheel: the
// host-side half of the wheel tilt, whose counts the mouse reports in a vendor event report.
//
// Implementations: a virtual mouse's horizontal wheel through uinput (makeUinputScrollInjector,
// any desktop), the X server's horizontal wheel buttons through XTest (makeX11ScrollInjector) and
// a fake that records what it was asked to deliver (tests). HostInput.h picks one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qkal::platform {

class ScrollInjector {
 public:
  virtual ~ScrollInjector() = default;
  // False when the desktop takes no injected input (no display, a Wayland session).
  virtual bool available() const = 0;
  // Scrolls the window under the pointer by `steps` wheel clicks: negative to the left, positive
  // to the right, 0 does nothing. False when the input could not be injected.
  virtual bool scrollHorizontal(int steps) = 0;
};

class Uinput;

// A virtual mouse named "qkal-config horizontal scroll" whose horizontal wheel turns by one
// detent (REL_HWHEEL 1, REL_HWHEEL_HI_RES 120) per step, positive to the right. The desktop
// delivers it like any mouse's wheel to the window under the pointer. Null, with the reason in
// `error`, when the device cannot be created.
std::unique_ptr<ScrollInjector> makeUinputScrollInjector(Uinput& uinput, std::string* error);

// The X server's horizontal wheel: one press and release of button 6 (left) or 7 (right) per
// step, injected through XTest where the pointer is. `display` names the server; empty means
// $DISPLAY, and then a Wayland session (WAYLAND_DISPLAY set or XDG_SESSION_TYPE "wayland") gets
// the unavailable object, because XTest would reach only the X clients of XWayland. Without a
// display or without the XTest extension the object reports itself unavailable.
std::unique_ptr<ScrollInjector> makeX11ScrollInjector(const std::string& display = {});

// Logs every delivery; thread-safe, so a test can watch a worker thread deliver.
class FakeScrollInjector final : public ScrollInjector {
 public:
  bool available() const override { return present; }
  bool scrollHorizontal(int steps) override {
    std::function<void()> hook;
    bool fail = false;
    {
      std::lock_guard lock(mutex_);
      if (!present) return false;
      // The outcome is fixed before a waiting test is woken, so a test that changes `failing`
      // after seeing this call never changes what the call reports.
      fail = failing;
      calls_.push_back(steps);
      total_ += steps;
      hook = hook_;
    }
    changed_.notify_all();
    if (hook) hook();
    return !fail;
  }

  std::vector<int> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  long total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }
  // Waits until the deliveries add up to `total` (true) or `timeout` passed (false).
  bool waitForTotal(long total, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return total_ == total; });
  }

  // Runs on the delivering thread after each logged call (a test can hold the worker there).
  void setHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

  bool present = true;               // set before the injector is used
  std::atomic<bool> failing{false};  // deliveries are logged but reported as failed

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<int> calls_;
  long total_ = 0;
  std::function<void()> hook_;
};

}  // namespace qkal::platform
