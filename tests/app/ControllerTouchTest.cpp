// The controller's virtual touch against a simulated mouse: the held bit of the mouse's event
// report drives the touch thread (a gesture under the pointer, up and leave on release), and
// set.ini's virtual_touch=0, a missing touch device or a pointer that cannot be read (a Wayland
// session) keeps the feature off.
#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "ControllerRig.h"
#include "app/Controller.h"
#include "host/VirtualTouch.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/PointerPosition.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::app {
namespace {

using platform::TouchPhase;

class FakePointer final : public platform::PointerPosition {
 public:
  bool available() const override { return true; }
  platform::ScreenPoint screenSize() const override { return {1280, 1024}; }
  std::optional<platform::ScreenPoint> position() override { return platform::ScreenPoint{300, 400}; }
};

struct TouchFakes {
  std::shared_ptr<platform::FakeTouchInjector> touch =
      std::make_shared<platform::FakeTouchInjector>(platform::systemClock());
  std::shared_ptr<platform::InProcessLock> touchOwner = std::make_shared<platform::InProcessLock>();
};

class TouchRig : public TouchFakes, public testing::ControllerRig {
 public:
  // `pointer` unset: a pointer that is always readable.
  TouchRig(const QByteArray& setIni, bool deviceCreated, std::shared_ptr<platform::PointerPosition> pointer = nullptr)
      : ControllerRig("long64", setIni, [this, deviceCreated, pointer](Controller& c) {
          Controller::HostServices s;
          s.scrollInjector = std::make_shared<platform::FakeScrollInjector>();
          s.scrollOwner = std::make_shared<platform::InProcessLock>();
          s.foregroundWindow = std::make_shared<platform::FakeForegroundWindow>();
          s.pointerPosition = pointer ? pointer : std::make_shared<FakePointer>();
          touch->present = deviceCreated;
          s.touchInjector = touch;
          s.touchOwner = touchOwner;
          c.setHostServices(s);
        }) {}
  size_t count(TouchPhase phase) const {
    const auto calls = touch->calls();
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.phase == phase; }));
  }
};

TEST(ControllerTouch, TheHeldButtonTouchesUnderThePointerUntilReleased) {
  TouchRig rig({}, true);
  ASSERT_TRUE(rig.controller().touchAvailable());
  ASSERT_NE(rig.controller().virtualTouch(), nullptr);
  EXPECT_EQ(rig.controller().virtualTouch()->state(), host::TouchState::Running);
  // The reader opens the report stream a moment after the mouse is listed: press until seen.
  bool touching = false;
  for (int i = 0; i < 50 && !touching; ++i) {
    rig.mouse(0).setHeld(true);
    touching = testing::waitUntil([&] { return rig.count(TouchPhase::Drag) >= 2; }, 100);
  }
  ASSERT_TRUE(touching);
  rig.mouse(0).setHeld(false);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.count(TouchPhase::Leave) == 1; }));
  const auto calls = rig.touch->calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls.front().phase, TouchPhase::Hover);
  for (const auto& c : calls) EXPECT_TRUE(c.x == 300 && c.y == 400);
  rig.quit();
  EXPECT_FALSE(rig.touchOwner->held());  // the touch thread ended with the quit path
}

TEST(ControllerTouch, OffInSetIniOrWithoutATouchDevice) {
  {
    TouchRig rig("[VUV]\nvirtual_touch=0\n", true);
    EXPECT_FALSE(rig.controller().touchAvailable());
    EXPECT_EQ(rig.controller().virtualTouch(), nullptr);
  }
  {
    TouchRig rig({}, false);
    EXPECT_FALSE(rig.controller().touchAvailable());
    EXPECT_EQ(rig.controller().virtualTouch(), nullptr);
  }
}

// The controller's log lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().push_back(text.toStdString()); });
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }

 private:
  QtMessageHandler previous_ = nullptr;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ControllerTouch, OffInAWaylandSessionWhereThePointerCannotBeRead) {
  LogCapture log;
  std::shared_ptr<platform::PointerPosition> pointer;
  {
    // The desktop's own pointer service in a Wayland session: the X11 root window is not asked.
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-qkal-test");
    pointer = platform::makeX11PointerPosition();
  }
  ASSERT_FALSE(pointer->available());
  // A touch device could be made: the missing pointer alone keeps the feature off.
  TouchRig rig({}, true, pointer);
  EXPECT_FALSE(rig.controller().touchAvailable());
  EXPECT_EQ(rig.controller().virtualTouch(), nullptr);
  const auto& lines = LogCapture::lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "virtual touch: unavailable (a Wayland session tells no program where the pointer is)"),
            lines.end());
}

}  // namespace
}  // namespace qkal::app
