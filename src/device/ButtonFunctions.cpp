#include "device/ButtonFunctions.h"

namespace qkal::device {

ButtonFunction DecodeButton(const ButtonRecord& r) {
  ButtonFunction f;
  f.code = r.function;
  switch (r.function) {
    case kFnHidKey1:
      if (r.p1 == 1 && r.p2 == 0 && r.p3 == 0) f.kind = ButtonKind::VirtualTouch;
      break;
    case kFnHidKey2:
      if (r.p1 == 1 && r.p2 == 0 && r.p3 == 0) f.kind = ButtonKind::LaunchSetting;
      break;
    case kFnMouse:
      f.buttons = r.p1;
      f.wheel = static_cast<int8_t>(r.p2);
      f.kind = f.wheel != 0 ? ButtonKind::Wheel : ButtonKind::MouseButtons;
      break;
    case kFnKeyboard:
      f.kind = ButtonKind::Key;
      f.modifiers = r.p1;
      f.usage = r.p2;
      break;
    case kFnConsumer:
      f.kind = ButtonKind::Consumer;
      f.usage = static_cast<uint16_t>(r.p1 | (r.p2 << 8));
      break;
    case kFnMacroOneTime:
    case kFnMacroLoop:
    case kFnMacroFirekey: {
      const uint16_t address = static_cast<uint16_t>(r.p1 | (r.p2 << 8));
      if (r.p3 == kTiltMarker && (address == kTiltLeftCode || address == kTiltRightCode)) {
        f.kind = address == kTiltLeftCode ? ButtonKind::TiltLeft : ButtonKind::TiltRight;
      } else {
        f.kind = ButtonKind::Macro;
        f.mode = RunModeFromByte(r.function);
        f.address = address;
      }
      break;
    }
    case kFnDpiFirekey:
      f.buttons = r.p3;
      if (r.p1 == 0 && r.p2 == kLockedStep) {
        f.kind = ButtonKind::LockXAxis;
      } else if (r.p1 == kLockedStep && r.p2 == 0) {
        f.kind = ButtonKind::LockYAxis;
      } else {
        f.kind = ButtonKind::DpiFirekey;
        f.xStep = r.p1;
        f.yStep = r.p2;
      }
      break;
    case kFnScrollHotkeyKeys:
      f.kind = ButtonKind::ScrollHotkeyKeys;
      f.modifiers = r.p1;
      f.usage = r.p2;
      f.usage2 = r.p3;
      break;
    case kFnScrollHotkeyConsumer:
      f.kind = ButtonKind::ScrollHotkeyConsumer;
      f.usage = static_cast<uint16_t>(((r.p3 & 0x0F) << 8) | r.p1);
      f.usage2 = static_cast<uint16_t>(((r.p3 >> 4) << 8) | r.p2);
      break;
    case kFnFireButton:
      f.kind = ButtonKind::FireButton;
      f.buttons = r.p1;
      f.interval = r.p2;
      f.repeats = r.p3;
      break;
    case kFnProfile:
      f.kind = ButtonKind::Profile;
      f.profile = r.p1;
      break;
    default:
      break;
  }
  return f;
}

}  // namespace qkal::device
