// Linux key codes to set-1 scan codes, and on through the recorder to the HID usages a macro
// stores: the table must give every key the code and prefix the scan-code table and the
// recorder's special-key rules expect.
#include <gtest/gtest.h>

#include "macro/CaptureInput.h"
#include "macro/Recorder.h"
#include "platform/input/KeyCodes.h"

namespace qkal::platform {
namespace {

using P = ScanPrefix;

struct Case {
  uint16_t linuxKey;
  const char* name;
  uint16_t scanCode;
  ScanPrefix prefix;
  uint16_t virtualKey;
  uint8_t usage;  // what the recorder makes of it
};

const Case kCases[] = {
    {1, "Esc", 0x01, P::None, 0, 0x29},
    {30, "A", 0x1E, P::None, 0, 0x04},
    {28, "Enter", 0x1C, P::None, 0, 0x28},
    {29, "Left Ctrl", 0x1D, P::None, 0, 0xE0},
    {68, "F10", 0x44, P::None, 0, 0x43},
    {88, "F12", 0x58, P::None, 0, 0x45},
    {69, "Num Lock", 0x45, P::None, 0, 0x53},
    {71, "keypad 7", 0x47, P::None, 0, 0x5F},
    {86, "102nd", 0x56, P::None, 0, 0x64},
    {96, "keypad Enter", 0x1C, P::E0, 0, 0x58},
    {97, "Right Ctrl", 0x1D, P::E0, 0, 0xE4},
    {98, "keypad /", 0x35, P::E0, 0, 0x54},
    {99, "Print Screen", 0x37, P::E0, 0, 0x46},
    {100, "Right Alt", 0x38, P::E0, 0, 0xE6},
    {102, "Home", 0x47, P::E0, 0, 0x4A},
    {103, "Up", 0x48, P::E0, 0, 0x52},
    {105, "Left", 0x4B, P::E0, 0, 0x50},
    {108, "Down", 0x50, P::E0, 0, 0x51},
    {111, "Delete", 0x53, P::E0, 0, 0x4C},
    {119, "Pause", 0x1D, P::E1, 0x13, 0x48},
    {125, "Left Windows", 0x5B, P::E0, 0, 0xE3},
    {126, "Right Windows", 0x5C, P::E0, 0, 0xE7},
    {127, "Menu", 0x5D, P::E0, 0, 0x65},
    {89, "Ro", 0x73, P::None, 0xE2, 0x87},
    {92, "Henkan", 0x79, P::None, 0x1C, 0x8A},
    {93, "Katakana/Hiragana", 0x70, P::None, 0xF2, 0x88},
    {94, "Muhenkan", 0x7B, P::None, 0x1D, 0x8B},
    {124, "Yen", 0x7D, P::None, 0xDC, 0x89},
    {115, "Volume Up (no keyboard usage)", 0x30, P::E0, 0, 0},
};

TEST(KeyCodes, EveryKeyGetsItsScanCodePrefixAndUsage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto code = scanCodeFromLinuxKey(c.linuxKey);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->scanCode, c.scanCode);
    EXPECT_EQ(code->prefix, c.prefix);
    EXPECT_EQ(code->virtualKey, c.virtualKey);
    EXPECT_FALSE(code->releaseOnly);

    // The X server's keycode of the key names the same code.
    const auto x11 = scanCodeFromX11Keycode(c.linuxKey + 8u);
    ASSERT_TRUE(x11.has_value());
    EXPECT_EQ(x11->scanCode, c.scanCode);
    EXPECT_EQ(x11->prefix, c.prefix);

    for (const bool down : {true, false}) {
      const auto event = keyEventFromLinuxKey(c.linuxKey, down);
      ASSERT_TRUE(event.has_value());
      EXPECT_EQ(event->down, down);
      EXPECT_EQ(event->linuxKey, c.linuxKey);
      const auto key = macro::ToKeyEvent(*event);
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(macro::KeyUsageOf(*key), c.usage);
    }
  }
}

TEST(KeyCodes, KeysWithoutAScanCodeGiveNothing) {
  // 0 (reserved), 84 (unused), the mouse buttons, KEY_MICMUTE, a value past the table.
  for (const uint16_t key : {0, 84, 0x110, 0x114, 248, 0x2FF}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(scanCodeFromLinuxKey(key).has_value());
    EXPECT_FALSE(keyEventFromLinuxKey(key, true).has_value());
  }
  // X keycodes below 8 are no keys.
  for (const uint32_t keycode : {0u, 7u}) EXPECT_FALSE(scanCodeFromX11Keycode(keycode).has_value());
}

// Pause and the right Ctrl share their make code 1D with the left Ctrl, and the arrows theirs with
// the keypad: as hotkeys they must stay three and two different keys.
TEST(KeyCodes, PrefixedKeysAreOtherHotkeysThanTheirBareMakeCode) {
  auto code = [](uint16_t linuxKey) {
    return macro::KeyCodeOf(*macro::ToKeyEvent(*keyEventFromLinuxKey(linuxKey, true)));
  };
  EXPECT_EQ(code(29), 0x1Du);     // Left Ctrl
  EXPECT_EQ(code(97), 0xE01Du);   // Right Ctrl
  EXPECT_EQ(code(119), 0xC5u);    // Pause
  EXPECT_EQ(code(72), 0x48u);     // keypad 8
  EXPECT_EQ(code(103), 0xE048u);  // Up
}

// The Korean Hangul and Hanja keys send one code per stroke on a PC keyboard: only the release
// is passed on, and the recorder turns it into a press and a release.
TEST(KeyCodes, HangulAndHanjaPassOnOneEventPerStroke) {
  for (const auto& [linuxKey, usage] : {std::pair<uint16_t, uint8_t>{122, 0x90}, {123, 0x91}}) {
    SCOPED_TRACE(linuxKey);
    ASSERT_TRUE(scanCodeFromLinuxKey(linuxKey).has_value());
    EXPECT_TRUE(scanCodeFromLinuxKey(linuxKey)->releaseOnly);
    EXPECT_FALSE(keyEventFromLinuxKey(linuxKey, true).has_value());
    const auto up = keyEventFromLinuxKey(linuxKey, false);
    ASSERT_TRUE(up.has_value());

    macro::Recorder recorder;
    recorder.startRecording();
    const auto out = macro::FeedRecorder(recorder, *up);
    ASSERT_EQ(out.append.size(), 2u);
    EXPECT_EQ(out.append[0].bytes()[0], macro::kOpKeyPress);
    EXPECT_EQ(out.append[0].bytes()[1], usage);
    EXPECT_EQ(out.append[1].bytes()[0], macro::kOpKeyRelease);
    EXPECT_EQ(out.append[1].bytes()[1], usage);
  }
}

}  // namespace
}  // namespace qkal::platform
