// The adapter between the platform's capture and the recorder, with the fake capture: what the
// capture reports must come out as the instructions the recorder makes of raw input.
#include <gtest/gtest.h>

#include <vector>

#include "base/Hex.h"
#include "macro/CaptureInput.h"
#include "platform/input/KeyCodes.h"

namespace qkal::macro {
namespace {

// One instruction as hex digits without blanks ("83e4").
std::string compactHex(const MacroItem& item) {
  std::string hex = toHex(item.bytes());
  std::erase(hex, ' ');
  return hex;
}

using platform::InputEvent;
using platform::MouseButton;

InputEvent button(MouseButton b, bool down, int32_t x, int32_t y, int64_t t) {
  InputEvent e;
  e.kind = InputEvent::Kind::Button;
  e.button = b;
  e.down = down;
  e.x = x;
  e.y = y;
  e.timeMs = t;
  return e;
}

InputEvent wheel(int delta, int64_t t) {
  InputEvent e;
  e.kind = InputEvent::Kind::Wheel;
  e.wheelDelta = delta;
  e.timeMs = t;
  return e;
}

InputEvent key(uint16_t linuxKey, bool down, int64_t t) {
  InputEvent e = *platform::keyEventFromLinuxKey(linuxKey, down);
  e.timeMs = t;
  return e;
}

std::string hexOf(const std::vector<MacroItem>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " ") + compactHex(item);
  return out;
}

TEST(CaptureInput, FakeCaptureFeedsTheRecorder) {
  RecorderOptions options;
  options.recordClickPositions = true;
  Recorder recorder(options);
  recorder.startRecording();

  platform::FakeInputCapture capture;
  std::vector<MacroItem> items;
  ASSERT_TRUE(capture.start([&](const InputEvent& e) {
    const auto out = FeedRecorder(recorder, e);
    items.insert(items.end(), out.append.begin(), out.append.end());
  }));
  capture.emit(key(97, true, 1000));  // Right Ctrl
  capture.emit(key(97, true, 1030));  // its auto-repeat: dropped
  capture.emit(key(97, false, 1100));
  capture.emit(button(MouseButton::Left, true, 300, 200, 1150));
  capture.emit(button(MouseButton::Left, false, 300, 200, 1200));  // same place: no movement
  capture.emit(button(MouseButton::Back, true, 310, 190, 1250));
  capture.emit(button(MouseButton::Forward, false, 310, 190, 1250));
  capture.emit(wheel(-240, 1300));
  capture.emit(key(119, true, 1300));  // Pause
  capture.emit(key(119, false, 1400));
  capture.stop();
  capture.emit(key(30, true, 1500));  // after the stop: not delivered

  // Waits of 100 and 50 ms are 0x88 instructions of their length in the instruction set.
  EXPECT_EQ(hexOf(items), "83e4 8864 84e4 8832 c02c01c800 21 8832 41 8832 800a00f6ff 28 50 8832 7e 8348 8864 8448");
}

TEST(CaptureInput, MotionIsPositionOnlyAndKeysAreNoMouseEvents) {
  InputEvent motion;
  motion.kind = InputEvent::Kind::Motion;
  motion.x = -5;
  motion.y = 70000;
  const auto m = ToMouseEvent(motion);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->buttons, 0);
  EXPECT_EQ(m->x, -5);
  EXPECT_EQ(m->y, 70000);
  EXPECT_FALSE(ToKeyEvent(motion).has_value());

  const InputEvent k = key(30, true, 0);
  EXPECT_FALSE(ToMouseEvent(k).has_value());

  // A left click over the editor's record button is the user operating the editor.
  const auto over = ToMouseEvent(button(MouseButton::Left, true, 0, 0, 0), true);
  ASSERT_TRUE(over.has_value());
  EXPECT_TRUE(over->overRecordControls);
  EXPECT_EQ(over->buttons, kMouseLeftDown);
}

TEST(CaptureInput, FakeCaptureThatCannotStartSaysWhy) {
  platform::FakeInputCapture capture;
  capture.failure = "no permission";
  EXPECT_FALSE(capture.start([](const InputEvent&) {}));
  EXPECT_EQ(capture.error(), "no permission");
  EXPECT_FALSE(capture.running());
}

}  // namespace
}  // namespace qkal::macro
