#pragma once
// Keyboard and mouse events as the recorder sees them, independent of the platform that
// captured them. The platform capture (global raw input while the editor is open) fills these
// and hands them to the recorder in the order they happened.
#include <cstdint>

namespace qkal::macro {

// Prefix bytes a set-1 scan code came with.
enum class ScanPrefix : uint8_t { None, E0, E1 };

struct KeyEvent {
  uint16_t scanCode = 0;  // set-1 make code without its prefix
  ScanPrefix prefix = ScanPrefix::None;
  uint16_t virtualKey = 0;  // the desktop's virtual-key code (0x13 Pause, 0xFF for a fake key)
  bool down = true;         // key down (also a system key down) or key up
  int64_t timeMs = 0;       // millisecond clock
};

// Button transitions and the wheel of one mouse report; several may come together.
enum MouseButtonFlag : uint16_t {
  kMouseLeftDown = 0x0001,
  kMouseLeftUp = 0x0002,
  kMouseRightDown = 0x0004,
  kMouseRightUp = 0x0008,
  kMouseMiddleDown = 0x0010,
  kMouseMiddleUp = 0x0020,
  kMouseButton4Down = 0x0040,
  kMouseButton4Up = 0x0080,
  kMouseButton5Down = 0x0100,
  kMouseButton5Up = 0x0200,
  kMouseWheel = 0x0400,
};

// One wheel notch.
inline constexpr int kWheelDelta = 120;

struct MouseEvent {
  uint16_t buttons = 0;    // MouseButtonFlag bits
  int16_t wheelDelta = 0;  // with kMouseWheel: positive away from the user, 120 per notch
  int32_t x = 0, y = 0;    // pointer position in screen pixels when the report arrived
  // The pointer is over the editor's own record or stop button: its left button is the user
  // operating the editor, not part of the macro.
  bool overRecordControls = false;
  int64_t timeMs = 0;  // millisecond clock
};

}  // namespace qkal::macro
