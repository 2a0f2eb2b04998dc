#include "macro/CaptureInput.h"

#include <algorithm>
#include <limits>

namespace qkal::macro {
namespace {

using platform::InputEvent;
using platform::MouseButton;

uint16_t ButtonFlag(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::Left:
      return down ? kMouseLeftDown : kMouseLeftUp;
    case MouseButton::Right:
      return down ? kMouseRightDown : kMouseRightUp;
    case MouseButton::Middle:
      return down ? kMouseMiddleDown : kMouseMiddleUp;
    case MouseButton::Back:
      return down ? kMouseButton4Down : kMouseButton4Up;
    case MouseButton::Forward:
      return down ? kMouseButton5Down : kMouseButton5Up;
  }
  return 0;
}

ScanPrefix PrefixOf(platform::ScanPrefix prefix) {
  switch (prefix) {
    case platform::ScanPrefix::None:
      return ScanPrefix::None;
    case platform::ScanPrefix::E0:
      return ScanPrefix::E0;
    case platform::ScanPrefix::E1:
      return ScanPrefix::E1;
  }
  return ScanPrefix::None;
}

}  // namespace

std::optional<KeyEvent> ToKeyEvent(const InputEvent& event) {
  if (event.kind != InputEvent::Kind::Key) return std::nullopt;
  KeyEvent k;
  k.scanCode = event.scanCode;
  k.prefix = PrefixOf(event.prefix);
  k.virtualKey = event.virtualKey;
  k.down = event.down;
  k.timeMs = event.timeMs;
  return k;
}

std::optional<MouseEvent> ToMouseEvent(const InputEvent& event, bool overRecordControls) {
  MouseEvent m;
  switch (event.kind) {
    case InputEvent::Kind::Key:
      return std::nullopt;
    case InputEvent::Kind::Button:
      m.buttons = ButtonFlag(event.button, event.down);
      break;
    case InputEvent::Kind::Wheel:
      m.buttons = kMouseWheel;
      m.wheelDelta = static_cast<int16_t>(
          std::clamp<int>(event.wheelDelta, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
      break;
    case InputEvent::Kind::Motion:
      break;
  }
  m.x = event.x;
  m.y = event.y;
  m.overRecordControls = overRecordControls;
  m.timeMs = event.timeMs;
  return m;
}

RecorderOutput FeedRecorder(Recorder& recorder, const InputEvent& event, bool overRecordControls) {
  if (const auto key = ToKeyEvent(event)) return recorder.onKey(*key);
  if (const auto mouse = ToMouseEvent(event, overRecordControls)) return recorder.onMouse(*mouse);
  return {};
}

}  // namespace qkal::macro
