#include "labels/ButtonText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "device/ButtonFunctions.h"
#include "settings/Strings.h"

namespace qkal::labels {
namespace {

using namespace device;

TEST(FunctionNames, WholeTableByCodeAndEachNameIsTheTextOfItsPlainRecord) {
  // Index = function byte. Trailing blanks are part of the names.
  const std::u16string_view expected[] = {u"Default",
                                          u"No function",
                                          u"HID Key1",
                                          u"HID Key2",
                                          u"Mouse ",
                                          u"Keyboard ",
                                          u"Mutimedia",
                                          u"保留",
                                          u"Macro ",
                                          u"Macro(R) ",
                                          u"Macro(F) ",
                                          u"保留",
                                          u"DPI+",
                                          u"DPI-",
                                          u"DPI loop",
                                          u"DPI firekey",
                                          u"DPI hotkey",
                                          u"Profile switch",
                                          u"Adjust lift",
                                          u"LED on/off",
                                          u"Angle snapping ON/OFF",
                                          u"Adjust DPI",
                                          u"Adjust Button",
                                          u"Profile/DPI switch",
                                          u"Scroll hotkey",
                                          u"Scroll hotkey",
                                          u"Alternate",
                                          u"Fire button",
                                          u"",
                                          u"",
                                          u"Lock X-axis",
                                          u"Lock Y-axis",
                                          u"",
                                          u"",
                                          u"",
                                          u"",
                                          u"",
                                          u"",
                                          u""};
  static_assert(std::size(expected) == kFunctionNameCount);
  const auto names = FunctionNames();
  for (size_t code = 0; code < kFunctionNameCount; ++code) EXPECT_EQ(names[code], expected[code]) << code;

  // Round trip: every function that takes no parameters shows exactly its name.
  for (int code = 0; code < 256; ++code) {
    const ButtonRecord r = SimpleFunction(static_cast<ButtonFunctionCode>(code));
    if (DecodeButton(r).kind != ButtonKind::Simple || FunctionName(r.function).empty()) continue;
    EXPECT_EQ(ButtonText(r), FunctionName(r.function)) << code;
  }
}

TEST(FunctionNames, CodesAbove36StayEmptyEvenWhenTheLanguageNamesThem) {
  settings::StringTable strings;
  strings.set(settings::StringFamily::Type, 37, u"Secret");
  strings.set(settings::StringFamily::Type, 12, u"DPI hoch");
  EXPECT_EQ(FunctionName(37, strings), u"");
  EXPECT_EQ(ButtonText({37, 0, 0, 0}, strings), u"");
  EXPECT_EQ(ButtonText({255, 1, 2, 3}, strings), u"");
  EXPECT_EQ(ButtonText({12, 0, 0, 0}, strings), u"DPI hoch");
}

TEST(MouseButtonNames, WholeTableRoundTripsThroughTheBuilders) {
  const auto names = MouseButtonNames();
  const std::u16string_view expected[] = {u"Left click", u"Right click", u"Wheel click", u"Backward",   u"Forward",
                                          u"Tilt left",  u"Tilt right",  u"Scroll up",   u"Scroll down"};
  static_assert(std::size(expected) == kMouseButtonNameCount);
  for (size_t i = 0; i < kMouseButtonNameCount; ++i) EXPECT_EQ(names[i], expected[i]) << i;

  for (int bit = 0; bit < kMouseButtonBits; ++bit)
    EXPECT_EQ(ButtonText(MouseButtons(static_cast<uint8_t>(1 << bit))), names[bit]) << bit;
  EXPECT_EQ(ButtonText(TiltLeft()), names[kNameTiltLeft]);
  EXPECT_EQ(ButtonText(TiltRight()), names[kNameTiltRight]);
  EXPECT_EQ(ButtonText(ScrollUp()), names[kNameScrollUp]);
  EXPECT_EQ(ButtonText(ScrollDown()), names[kNameScrollDown]);
}

TEST(ButtonText, ShowsEachEncodingsParameters) {
  struct Case {
    ButtonRecord record;
    std::u16string_view text;
  } const cases[] = {
      {{4, 0x05, 0x00, 0}, u"Left click + Wheel click"},
      {{4, 0x01, 0xFF, 0}, u"Scroll down"},  // the wheel count replaces the buttons
      {{4, 0x00, 0x03, 0}, u"Scroll up"},
      {{4, 0x00, 0x00, 0}, u"Mouse "},  // nothing set: the function's name
      {{15, 20, 30, 0}, u"DPI firekey\n[X:1000 , Y:1500]"},
      {{15, 20, 30, 0x02}, u"DPI firekey\n[X:1000 , Y:1500]\nRight click"},
      {{15, 0, 0xFF, 0}, u"Lock X-axis"},
      {{15, 0xFF, 0, 0}, u"Lock Y-axis"},
      {{15, 0xFF, 0xFF, 0}, u"DPI firekey\n[X:12750 , Y:12750]"},
      {{27, 0x01, 5, 0}, u"Left click\nFire button (50ms)"},
      {{27, 0x03, 12, 3}, u"Left click + Right click\nFire button (120ms) x3"},
      {{36, 2, 0, 0}, u"Profile 3"},
      {{36, 0, 0, 0}, u"Profile 1"},
      {{5, 0x12, 0x04, 0}, u"Ctrl + Shift + A"},  // right Ctrl and left Shift
      {{5, 0x80, 0x2C, 0}, u"Win + Space"},
      {{5, 0x01, 0x64, 0}, u"Ctrl"},  // a key without a name loses the dangling "+ "
      {{5, 0x00, 0x88, 0}, u"カタカナ\nひらがな"},
      {{6, 0xE9, 0x00, 0}, u"Volume +"},
      {{6, 0x23, 0x02, 0}, u"Web Browser"},
      {{6, 0x34, 0x12, 0}, u"Mutimedia"},  // no name for the usage: the function's name
      {{2, 1, 0, 0}, u"Virtual Touch (Windows 8)"},
      {{2, 1, 1, 0}, u"HID Key1"},
      {{3, 1, 0, 0}, u"Launch setting"},
      {{3, 0, 0, 0}, u"HID Key2"},
      {{8, 0, 0, 0xFF}, u"Tilt left"},
      {{10, 10, 0, 0xFF}, u"Tilt right"},
      {{8, 5, 0, 0xFF}, u"Macro "},  // 0xFF with another address is no tilt
      {{9, 0x34, 0x12, 0}, u"Macro(R) "},
      {{10, 0x00, 0x01, 0}, u"Macro(F) "},
      {{24, 0x01, 0x04, 0x05}, u"[AS] Ctrl + A / B"},
      {{25, 0xE9, 0xEA, 0x00}, u"[AS] Volume + / Volume -"},
      {{25, 0x23, 0x94, 0x12}, u"[AS] Web Browser / My Computer"},  // 0x223 and 0x194
      {{7, 0, 0, 0}, u"保留"},
      {{0, 9, 9, 9}, u"Default"},
      {{37, 0, 0, 0}, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toUtf8(ButtonText(c.record)), toUtf8(c.text))
        << int(c.record.function) << " " << int(c.record.p1) << " " << int(c.record.p2) << " " << int(c.record.p3);
}

TEST(ButtonText, TakesNamesFromTheGivenLanguage) {
  settings::StringTable strings;
  strings.set(settings::StringFamily::Mouse, kNameLeftClick, u"左クリック");
  strings.set(settings::StringFamily::Type, kFnFireButton, u"連射");
  strings.set(settings::StringFamily::ConsumerKey, 6, u"音量 +");  // record 6 of the consumer table is 0xE9
  strings.set(settings::StringFamily::Launch, 0, u"設定を起動");
  EXPECT_EQ(ButtonText(FireButton(kMouseLeft, 2, 0), strings), u"左クリック\n連射 (20ms)");
  EXPECT_EQ(ButtonText(ConsumerKey(0xE9), strings), u"音量 +");
  EXPECT_EQ(ButtonText(LaunchSetting(), strings), u"設定を起動");
  // profile_str is always "Profile".
  EXPECT_EQ(ButtonText(SelectProfile(4), strings), u"Profile 5");
}

}  // namespace
}  // namespace qkal::labels
