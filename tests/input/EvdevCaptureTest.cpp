// The evdev capture: against a uinput device where the test may create one, and its reasons when
// it cannot start.
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/EvdevInputCapture.h"

namespace qkal::platform {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("qkal-evdev-" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(EvdevCapture, CaptureThatCannotStartSaysWhy) {
  TempDir dir;
  SystemClock clock;
  std::string error;
  EXPECT_FALSE(makeEvdevInputCapture(clock, error, dir.path.string()));
  EXPECT_EQ(error, "no input devices in " + dir.path.string());

  // A node that is no evdev device (here a plain file).
  std::ofstream(dir.path / "event0") << "x";
  error.clear();
  EXPECT_FALSE(makeEvdevInputCapture(clock, error, dir.path.string()));
  EXPECT_EQ(error, "the input devices in " + dir.path.string() + " could not be opened as evdev devices");

  error.clear();
  EXPECT_FALSE(makeEvdevInputCapture(clock, error, (dir.path / "missing").string()));
  EXPECT_EQ(error.rfind("cannot read " + (dir.path / "missing").string() + ":", 0), 0u) << error;
}

// The kernel's events of one device, as the capture passes them on.
TEST(EvdevCapture, KernelEventsBecomeCaptureEvents) {
  struct Step {
    uint16_t type, code;
    int32_t value;
    const char* expected;  // kind and facts of the event, "" for none
  };
  auto describe = [](const std::optional<InputEvent>& e) -> std::string {
    if (!e) return "";
    switch (e->kind) {
      case InputEvent::Kind::Key:
        return "key " + std::to_string(e->scanCode) + "/" + std::to_string(static_cast<int>(e->prefix)) + "/" +
               std::to_string(e->virtualKey) + (e->down ? " down" : " up");
      case InputEvent::Kind::Button:
        return "button " + std::to_string(static_cast<int>(e->button)) + (e->down ? " down" : " up");
      case InputEvent::Kind::Wheel:
        return "wheel " + std::to_string(e->wheelDelta);
      case InputEvent::Kind::Motion:
        return "motion " + std::to_string(e->x) + "," + std::to_string(e->y);
    }
    return "?";
  };
  const Step notchWheel[] = {
      {EV_KEY, KEY_RIGHTCTRL, 1, "key 29/1/0 down"},
      {EV_SYN, SYN_REPORT, 0, ""},
      {EV_KEY, KEY_RIGHTCTRL, 2, "key 29/1/0 down"},  // auto-repeat: the recorder drops it
      {EV_KEY, KEY_RIGHTCTRL, 0, "key 29/1/0 up"},
      {EV_KEY, KEY_PAUSE, 1, "key 29/2/19 down"},
      {EV_KEY, KEY_HANGEUL, 1, ""},  // release-only
      {EV_KEY, KEY_HANGEUL, 0, "key 114/0/0 up"},
      {EV_MSC, MSC_SCAN, 0x70004, ""},
      {EV_KEY, BTN_LEFT, 1, "button 1 down"},
      {EV_KEY, BTN_LEFT, 2, ""},
      {EV_KEY, BTN_RIGHT, 0, "button 2 up"},
      {EV_KEY, BTN_MIDDLE, 1, "button 3 down"},
      {EV_KEY, BTN_SIDE, 1, "button 4 down"},
      {EV_KEY, BTN_EXTRA, 0, "button 5 up"},
      {EV_KEY, BTN_TASK, 1, ""},
      {EV_REL, REL_X, 5, ""},
      {EV_REL, REL_Y, -3, ""},
      {EV_REL, REL_WHEEL, -2, "wheel -240"},
      {EV_REL, REL_WHEEL_HI_RES, -240, ""},  // the same turn again
      {EV_SYN, SYN_REPORT, 0, "motion 5,-3"},
      {EV_REL, REL_X, 2, ""},
      {EV_SYN, SYN_REPORT, 0, "motion 7,-3"},
      {EV_SYN, SYN_REPORT, 0, ""},
  };
  int32_t x = 0, y = 0;
  EvdevTranslator plain(false);
  for (const Step& s : notchWheel) {
    SCOPED_TRACE(std::to_string(s.type) + " " + std::to_string(s.code) + " " + std::to_string(s.value));
    const auto e = plain.translate(s.type, s.code, s.value, x, y);
    EXPECT_EQ(describe(e), s.expected);
    if (e) {
      EXPECT_FALSE(e->positionKnown);
    }
  }

  // A high-resolution wheel counts in 120ths of a notch; its notch axis is not counted twice.
  EvdevTranslator hiRes(true);
  EXPECT_EQ(describe(hiRes.translate(EV_REL, REL_WHEEL, 1, x, y)), "");
  EXPECT_EQ(describe(hiRes.translate(EV_REL, REL_WHEEL_HI_RES, 60, x, y)), "wheel 60");
}

TEST(EvdevCapture, UinputDeviceInputArrives) {
  const int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
  if (uinput < 0) GTEST_SKIP() << "no /dev/uinput here (or no permission to it): the evdev capture needs a real device";
  libevdev* dev = libevdev_new();
  libevdev_set_name(dev, "qkal test keyboard and mouse");
  for (const unsigned key : {KEY_A, KEY_RIGHTCTRL, KEY_PAUSE, KEY_HANGEUL, BTN_LEFT, BTN_SIDE})
    libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
  for (const unsigned rel : {REL_X, REL_Y, REL_WHEEL}) libevdev_enable_event_code(dev, EV_REL, rel, nullptr);
  libevdev_uinput* device = nullptr;
  const int rc = libevdev_uinput_create_from_device(dev, uinput, &device);
  libevdev_free(dev);
  if (rc != 0) {
    ::close(uinput);
    GTEST_SKIP() << "cannot create a uinput device: " << std::strerror(-rc);
  }
  const fs::path node = libevdev_uinput_get_devnode(device);
  // udev may still be setting the node's permissions.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  SystemClock clock;
  std::string error;
  auto capture = makeEvdevInputCapture(clock, error, node.parent_path().string());
  ASSERT_TRUE(capture) << error;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<InputEvent> events;
  ASSERT_TRUE(capture->start([&](const InputEvent& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
    changed.notify_all();
  }));
  auto send = [&](unsigned type, unsigned code, int value) {
    libevdev_uinput_write_event(device, type, code, value);
    libevdev_uinput_write_event(device, EV_SYN, SYN_REPORT, 0);
  };
  send(EV_KEY, KEY_RIGHTCTRL, 1);
  send(EV_KEY, KEY_RIGHTCTRL, 0);
  send(EV_KEY, KEY_PAUSE, 1);
  send(EV_KEY, KEY_HANGEUL, 1);  // release-only key: its press is not passed on
  send(EV_KEY, KEY_HANGEUL, 0);
  send(EV_KEY, BTN_SIDE, 1);
  send(EV_REL, REL_WHEEL, -2);
  libevdev_uinput_write_event(device, EV_REL, REL_X, 5);
  send(EV_REL, REL_Y, -3);
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= 7; }));
  }
  capture->stop();
  libevdev_uinput_destroy(device);
  ::close(uinput);

  std::lock_guard lock(mutex);
  ASSERT_GE(events.size(), 7u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Key);
  EXPECT_EQ(events[0].scanCode, 0x1D);
  EXPECT_EQ(events[0].prefix, ScanPrefix::E0);
  EXPECT_TRUE(events[0].down);
  EXPECT_FALSE(events[1].down);
  EXPECT_EQ(events[2].prefix, ScanPrefix::E1);
  EXPECT_EQ(events[2].virtualKey, 0x13);
  EXPECT_EQ(events[3].scanCode, 0x72);
  EXPECT_FALSE(events[3].down);
  EXPECT_EQ(events[4].kind, InputEvent::Kind::Button);
  EXPECT_EQ(events[4].button, MouseButton::Back);
  EXPECT_EQ(events[5].kind, InputEvent::Kind::Wheel);
  EXPECT_EQ(events[5].wheelDelta, -2 * kWheelNotch);
  EXPECT_EQ(events[6].kind, InputEvent::Kind::Motion);
  EXPECT_EQ(events[6].x, 5);
  EXPECT_EQ(events[6].y, -3);
  EXPECT_FALSE(events[6].positionKnown);
}

// A keyboard plugged in while the capture runs is read from then on.
TEST(EvdevCapture, ADevicePluggedInWhileCapturingIsAdded) {
  const int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
  if (uinput < 0) GTEST_SKIP() << "no /dev/uinput here (or no permission to it): the evdev capture needs a real device";
  auto create = [uinput](const char* name) -> libevdev_uinput* {
    libevdev* dev = libevdev_new();
    libevdev_set_name(dev, name);
    libevdev_enable_event_code(dev, EV_KEY, KEY_A, nullptr);
    libevdev_enable_event_code(dev, EV_KEY, KEY_B, nullptr);
    libevdev_uinput* device = nullptr;
    const int rc = libevdev_uinput_create_from_device(dev, uinput, &device);
    libevdev_free(dev);
    return rc == 0 ? device : nullptr;
  };
  libevdev_uinput* first = create("qkal test keyboard 1");
  if (!first) {
    ::close(uinput);
    GTEST_SKIP() << "cannot create a uinput device";
  }
  const fs::path folder = fs::path(libevdev_uinput_get_devnode(first)).parent_path();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // udev may still set permissions

  SystemClock clock;
  std::string error;
  auto capture = makeEvdevInputCapture(clock, error, folder.string());
  ASSERT_TRUE(capture) << error;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<InputEvent> events;
  ASSERT_TRUE(capture->start([&](const InputEvent& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
    changed.notify_all();
  }));
  libevdev_uinput* second = create("qkal test keyboard 2");
  ASSERT_NE(second, nullptr);
  // The new node may be readable only once udev has set its permissions: press until it arrives.
  bool arrived = false;
  for (int i = 0; i < 50 && !arrived; ++i) {
    libevdev_uinput_write_event(second, EV_KEY, KEY_B, 1);
    libevdev_uinput_write_event(second, EV_SYN, SYN_REPORT, 0);
    libevdev_uinput_write_event(second, EV_KEY, KEY_B, 0);
    libevdev_uinput_write_event(second, EV_SYN, SYN_REPORT, 0);
    std::unique_lock lock(mutex);
    arrived = changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
      return std::any_of(events.begin(), events.end(), [](const InputEvent& e) { return e.scanCode == 0x30; });
    });
  }
  capture->stop();
  libevdev_uinput_destroy(second);
  libevdev_uinput_destroy(first);
  ::close(uinput);
  EXPECT_TRUE(arrived);  // B, scan code 0x30, from the keyboard that came after the start
}

}  // namespace
}  // namespace qkal::platform
