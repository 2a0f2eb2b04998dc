#pragma once
// The function codes a button record can hold, what its three parameter bytes mean for each,
// builders for every assignable function, and the decoding of any record back into a function
// and its parameters.
#include <cstdint>

#include "device/ButtonRecord.h"

namespace qkal::device {

// Function byte of a ButtonRecord.
enum ButtonFunctionCode : uint8_t {
  kFnDefault = 0,  // the button's factory default
  kFnNoFunction = 1,
  kFnHidKey1 = 2,       // P1 = 1: virtual touch
  kFnHidKey2 = 3,       // P1 = 1: launch the settings program
  kFnMouse = 4,         // P1 = mouse-button mask, P2 = signed wheel count
  kFnKeyboard = 5,      // P1 = modifier mask, P2 = HID keyboard usage
  kFnConsumer = 6,      // P1 + 256 * P2 = HID consumer usage
  kFnMacroOneTime = 8,  // P1 + 256 * P2 = macro data address; P3 = 0xFF: tilt
  kFnMacroLoop = 9,
  kFnMacroFirekey = 10,
  kFnDpiUp = 12,
  kFnDpiDown = 13,
  kFnDpiLoop = 14,
  kFnDpiFirekey = 15,  // P1 = X step, P2 = Y step, P3 = mouse-button mask
  kFnDpiHotkey = 16,
  kFnProfileSwitch = 17,
  kFnAdjustLift = 18,
  kFnLedOnOff = 19,
  kFnAngleSnapping = 20,
  kFnAdjustDpi = 21,
  kFnAdjustButton = 22,
  kFnProfileDpiSwitch = 23,
  kFnScrollHotkeyKeys = 24,      // P1 = modifier mask, P2 and P3 = two keyboard usages
  kFnScrollHotkeyConsumer = 25,  // two consumer usages packed in P1, P2, P3
  kFnAlternate = 26,
  kFnFireButton = 27,  // P1 = mouse-button mask, P2 = interval (10 ms), P3 = repeats (0 = while held)
  kFnProfile = 36,     // P1 = profile index 0..4
};

// Run mode of a stored macro: the function that runs it, also kept beside the macro in the
// mouse's directory and in macro files.
enum class MacroRunMode : uint8_t { OneTime = kFnMacroOneTime, Loop = kFnMacroLoop, Firekey = kFnMacroFirekey };

// A mode byte read back from the mouse or a file: 8, 9 and 10 stand for themselves, anything
// else is taken as one time.
constexpr MacroRunMode RunModeFromByte(uint8_t value) {
  return value == kFnMacroLoop      ? MacroRunMode::Loop
         : value == kFnMacroFirekey ? MacroRunMode::Firekey
                                    : MacroRunMode::OneTime;
}

// Mouse-button bits of function 4 (P1), 15 (P3) and 27 (P1).
inline constexpr uint8_t kMouseLeft = 0x01;
inline constexpr uint8_t kMouseRight = 0x02;
inline constexpr uint8_t kMouseWheelClick = 0x04;
inline constexpr uint8_t kMouseBackward = 0x08;
inline constexpr uint8_t kMouseForward = 0x10;
inline constexpr int kMouseButtonBits = 5;

// HID modifier byte: left Ctrl, Shift, Alt, Win in bits 0..3, the right ones in bits 4..7.
inline constexpr uint8_t kModCtrl = 0x11;
inline constexpr uint8_t kModShift = 0x22;
inline constexpr uint8_t kModAlt = 0x44;
inline constexpr uint8_t kModWin = 0x88;

// P3 of functions 8..10 that marks a tilt instead of a macro, and the two tilt addresses.
inline constexpr uint8_t kTiltMarker = 0xFF;
inline constexpr uint16_t kTiltLeftCode = 0;
inline constexpr uint16_t kTiltRightCode = 10;

// The DPI-firekey steps that stand for locking one axis.
inline constexpr uint8_t kLockedStep = 0xFF;

// ---- builders -----------------------------------------------------------------------------

constexpr ButtonRecord SimpleFunction(ButtonFunctionCode code) { return {code, 0, 0, 0}; }
constexpr ButtonRecord DefaultFunction() { return SimpleFunction(kFnDefault); }
constexpr ButtonRecord NoFunction() { return SimpleFunction(kFnNoFunction); }
constexpr ButtonRecord VirtualTouch() { return {kFnHidKey1, 1, 0, 0}; }
constexpr ButtonRecord LaunchSetting() { return {kFnHidKey2, 1, 0, 0}; }
constexpr ButtonRecord MouseButtons(uint8_t mask) { return {kFnMouse, mask, 0, 0}; }
// Wheel scroll by `count` notches; positive scrolls up (away from the user).
constexpr ButtonRecord Wheel(int8_t count) { return {kFnMouse, 0, static_cast<uint8_t>(count), 0}; }
constexpr ButtonRecord ScrollUp() { return Wheel(1); }
constexpr ButtonRecord ScrollDown() { return Wheel(-1); }
constexpr ButtonRecord TiltLeft() { return {kFnMacroOneTime, kTiltLeftCode, 0, kTiltMarker}; }
constexpr ButtonRecord TiltRight() { return {kFnMacroOneTime, kTiltRightCode, 0, kTiltMarker}; }
constexpr ButtonRecord Key(uint8_t modifiers, uint8_t usage) { return {kFnKeyboard, modifiers, usage, 0}; }
constexpr ButtonRecord ConsumerKey(uint16_t usage) {
  return {kFnConsumer, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8), 0};
}
constexpr ButtonRecord Macro(MacroRunMode mode, uint16_t dataAddress) {
  return {static_cast<uint8_t>(mode), static_cast<uint8_t>(dataAddress & 0xFF), static_cast<uint8_t>(dataAddress >> 8),
          0};
}
// Steps are in units of 50 DPI; `buttons` is the mouse-button mask pressed with it.
constexpr ButtonRecord DpiFirekey(uint8_t xStep, uint8_t yStep, uint8_t buttons = 0) {
  return {kFnDpiFirekey, xStep, yStep, buttons};
}
constexpr ButtonRecord LockXAxis(uint8_t buttons = 0) { return DpiFirekey(0, kLockedStep, buttons); }
constexpr ButtonRecord LockYAxis(uint8_t buttons = 0) { return DpiFirekey(kLockedStep, 0, buttons); }
// `interval` in units of 10 ms; `repeats` 0 repeats while the button is held.
constexpr ButtonRecord FireButton(uint8_t buttons, uint8_t interval, uint8_t repeats) {
  return {kFnFireButton, buttons, interval, repeats};
}
constexpr ButtonRecord SelectProfile(uint8_t index) { return {kFnProfile, index, 0, 0}; }
constexpr ButtonRecord ScrollHotkeyKeys(uint8_t modifiers, uint8_t usage1, uint8_t usage2) {
  return {kFnScrollHotkeyKeys, modifiers, usage1, usage2};
}
// Usages up to 0xFFF each: high nibbles in P3 (first usage low nibble, second high nibble).
constexpr ButtonRecord ScrollHotkeyConsumer(uint16_t usage1, uint16_t usage2) {
  return {kFnScrollHotkeyConsumer, static_cast<uint8_t>(usage1 & 0xFF), static_cast<uint8_t>(usage2 & 0xFF),
          static_cast<uint8_t>(((usage1 >> 8) & 0x0F) | (((usage2 >> 8) & 0x0F) << 4))};
}

// A record counts as a left click when it is function 4 with P1 exactly 1.
constexpr bool IsLeftClick(const ButtonRecord& r) { return r.function == kFnMouse && r.p1 == kMouseLeft; }

// ---- decoding -----------------------------------------------------------------------------

enum class ButtonKind {
  Simple,  // a function without parameters (and any unknown code), `code` says which
  VirtualTouch,
  LaunchSetting,
  MouseButtons,  // `buttons`
  Wheel,         // `wheel` (buttons kept in `buttons`)
  Key,           // `modifiers`, `usage`
  Consumer,      // `usage`
  Macro,         // `mode`, `address`
  TiltLeft,
  TiltRight,
  DpiFirekey,            // `xStep`, `yStep`, `buttons`
  LockXAxis,             // `buttons`
  LockYAxis,             // `buttons`
  ScrollHotkeyKeys,      // `modifiers`, `usage`, `usage2`
  ScrollHotkeyConsumer,  // `usage`, `usage2`
  FireButton,            // `buttons`, `interval`, `repeats`
  Profile,               // `profile`
};

struct ButtonFunction {
  ButtonKind kind = ButtonKind::Simple;
  uint8_t code = 0;  // the function byte
  uint8_t buttons = 0;
  int8_t wheel = 0;
  uint8_t modifiers = 0;
  uint16_t usage = 0;
  uint16_t usage2 = 0;
  MacroRunMode mode = MacroRunMode::OneTime;
  uint16_t address = 0;
  uint8_t xStep = 0;
  uint8_t yStep = 0;
  uint8_t interval = 0;
  uint8_t repeats = 0;
  uint8_t profile = 0;

  friend bool operator==(const ButtonFunction&, const ButtonFunction&) = default;
};

// What a record does. Records of functions 2 and 3 with other parameters than 1, 0, 0 are
// Simple, as are codes the table does not give parameters for.
ButtonFunction DecodeButton(const ButtonRecord& record);

}  // namespace qkal::device
