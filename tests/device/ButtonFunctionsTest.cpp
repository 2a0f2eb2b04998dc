#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "device/ButtonFunctions.h"
#include "settings/Strings.h"

namespace qkal::device {
namespace {

TEST(ButtonBuilders, EncodeTheirParametersAndDecodeBackToThem) {
  struct Case {
    const char* what;
    ButtonRecord record;
    ButtonRecord bytes;
    ButtonFunction decoded;
  };
  const auto fn = [](ButtonKind kind, uint8_t code) {
    ButtonFunction f;
    f.kind = kind;
    f.code = code;
    return f;
  };
  const auto with = [](ButtonFunction f, auto&& set) {
    set(f);
    return f;
  };
  const Case cases[] = {
      {"default", DefaultFunction(), {0, 0, 0, 0}, fn(ButtonKind::Simple, 0)},
      {"no function", NoFunction(), {1, 0, 0, 0}, fn(ButtonKind::Simple, 1)},
      {"DPI loop", SimpleFunction(kFnDpiLoop), {14, 0, 0, 0}, fn(ButtonKind::Simple, 14)},
      {"virtual touch", VirtualTouch(), {2, 1, 0, 0}, fn(ButtonKind::VirtualTouch, 2)},
      {"launch setting", LaunchSetting(), {3, 1, 0, 0}, fn(ButtonKind::LaunchSetting, 3)},
      {"back and forward",
       MouseButtons(kMouseBackward | kMouseForward),
       {4, 0x18, 0, 0},
       with(fn(ButtonKind::MouseButtons, 4), [](auto& f) { f.buttons = 0x18; })},
      {"wheel -3", Wheel(-3), {4, 0, 0xFD, 0}, with(fn(ButtonKind::Wheel, 4), [](auto& f) { f.wheel = -3; })},
      {"tilt left", TiltLeft(), {8, 0, 0, 0xFF}, fn(ButtonKind::TiltLeft, 8)},
      {"tilt right", TiltRight(), {8, 10, 0, 0xFF}, fn(ButtonKind::TiltRight, 8)},
      {"Alt+F4",
       Key(0x04, 0x3D),
       {5, 0x04, 0x3D, 0},
       with(fn(ButtonKind::Key, 5),
            [](auto& f) {
              f.modifiers = 0x04;
              f.usage = 0x3D;
            })},
      {"web browser",
       ConsumerKey(0x223),
       {6, 0x23, 0x02, 0},
       with(fn(ButtonKind::Consumer, 6), [](auto& f) { f.usage = 0x223; })},
      {"macro one time",
       Macro(MacroRunMode::OneTime, 0x1234),
       {8, 0x34, 0x12, 0},
       with(fn(ButtonKind::Macro, 8),
            [](auto& f) {
              f.mode = MacroRunMode::OneTime;
              f.address = 0x1234;
            })},
      {"macro loop",
       Macro(MacroRunMode::Loop, 0x0A00),
       {9, 0x00, 0x0A, 0},
       with(fn(ButtonKind::Macro, 9),
            [](auto& f) {
              f.mode = MacroRunMode::Loop;
              f.address = 0x0A00;
            })},
      {"macro firekey at address 10",
       Macro(MacroRunMode::Firekey, 10),
       {10, 10, 0, 0},
       with(fn(ButtonKind::Macro, 10),
            [](auto& f) {
              f.mode = MacroRunMode::Firekey;
              f.address = 10;
            })},
      {"DPI firekey",
       DpiFirekey(16, 8, kMouseLeft),
       {15, 16, 8, 1},
       with(fn(ButtonKind::DpiFirekey, 15),
            [](auto& f) {
              f.xStep = 16;
              f.yStep = 8;
              f.buttons = 1;
            })},
      {"lock X", LockXAxis(), {15, 0, 0xFF, 0}, fn(ButtonKind::LockXAxis, 15)},
      {"lock Y with right",
       LockYAxis(kMouseRight),
       {15, 0xFF, 0, 2},
       with(fn(ButtonKind::LockYAxis, 15), [](auto& f) { f.buttons = 2; })},
      {"fire button",
       FireButton(kMouseLeft, 5, 0),
       {27, 1, 5, 0},
       with(fn(ButtonKind::FireButton, 27),
            [](auto& f) {
              f.buttons = 1;
              f.interval = 5;
            })},
      {"fire button x3",
       FireButton(kMouseRight, 10, 3),
       {27, 2, 10, 3},
       with(fn(ButtonKind::FireButton, 27),
            [](auto& f) {
              f.buttons = 2;
              f.interval = 10;
              f.repeats = 3;
            })},
      {"profile 5", SelectProfile(4), {36, 4, 0, 0}, with(fn(ButtonKind::Profile, 36), [](auto& f) { f.profile = 4; })},
      {"scroll hotkey keys",
       ScrollHotkeyKeys(0x01, 0x04, 0x05),
       {24, 1, 4, 5},
       with(fn(ButtonKind::ScrollHotkeyKeys, 24),
            [](auto& f) {
              f.modifiers = 1;
              f.usage = 4;
              f.usage2 = 5;
            })},
      {"scroll hotkey consumer",
       ScrollHotkeyConsumer(0x223, 0x194),
       {25, 0x23, 0x94, 0x12},
       with(fn(ButtonKind::ScrollHotkeyConsumer, 25),
            [](auto& f) {
              f.usage = 0x223;
              f.usage2 = 0x194;
            })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.record, c.bytes) << c.what;
    EXPECT_EQ(DecodeButton(c.record), c.decoded) << c.what;
  }
}

TEST(ButtonBuilders, LeftClickGuardNeedsExactlyTheLeftButton) {
  EXPECT_TRUE(IsLeftClick(MouseButtons(kMouseLeft)));
  EXPECT_FALSE(IsLeftClick(MouseButtons(kMouseLeft | kMouseRight)));
  EXPECT_FALSE(IsLeftClick(FireButton(kMouseLeft, 5, 0)));
  EXPECT_FALSE(IsLeftClick(DefaultFunction()));
}

}  // namespace
}  // namespace qkal::device
