#include "macro/Recorder.h"

#include <algorithm>
#include <limits>

#include "macro/MacroText.h"
#include "settings/Format.h"
#include "settings/KeyTables.h"

namespace qkal::macro {
namespace {

constexpr uint16_t kVkPause = 0x13;
constexpr uint16_t kVkFake = 0xFF;  // follows the Pause key's E1 sequence
constexpr uint32_t kPauseKeyCode = 0xC5;

// Keys of Japanese and Korean keyboards the scan-code table has no entry for, found by their
// virtual key and raw scan code together.
struct SpecialKey {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t usage;
};
constexpr SpecialKey kSpecialKeys[] = {
    {0x1D, 0x7B, 0x8B},  // non-conversion
    {0x1C, 0x79, 0x8A},  // conversion
    {0xF2, 0x70, 0x88},  // katakana / hiragana
    {0xDC, 0x7D, 0x89},  // yen
    {0xE2, 0x73, 0x87},  // ro
};

// Korean keys that send a single event per stroke: a press is recorded before each of them.
constexpr bool IsHangulKey(uint8_t usage) { return usage == 0x90 || usage == 0x91; }

constexpr uint8_t PressBits(uint16_t buttons, bool overRecordControls) {
  uint8_t bits = 0;
  if ((buttons & kMouseLeftDown) && !overRecordControls) bits |= kMacroButtonLeft;
  if (buttons & kMouseRightDown) bits |= kMacroButtonRight;
  if (buttons & kMouseMiddleDown) bits |= kMacroButtonMiddle;
  if (buttons & kMouseButton4Down) bits |= kMacroButtonB4;
  if (buttons & kMouseButton5Down) bits |= kMacroButtonB5;
  return bits;
}

constexpr uint8_t ReleaseBits(uint16_t buttons, bool overRecordControls) {
  uint8_t bits = 0;
  if ((buttons & kMouseLeftUp) && !overRecordControls) bits |= kMacroButtonLeft;
  if (buttons & kMouseRightUp) bits |= kMacroButtonRight;
  if (buttons & kMouseMiddleUp) bits |= kMacroButtonMiddle;
  if (buttons & kMouseButton4Up) bits |= kMacroButtonB4;
  if (buttons & kMouseButton5Up) bits |= kMacroButtonB5;
  return bits;
}

int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

MacroItem KeyItem(uint8_t op, uint8_t usage) { return MakeMacroItem({op, usage}); }

}  // namespace

uint32_t KeyCodeOf(const KeyEvent& event) {
  if (event.virtualKey == kVkPause) return kPauseKeyCode;
  return event.scanCode + (event.prefix != ScanPrefix::None ? 0xE000u : 0u);
}

uint8_t KeyUsageOf(const KeyEvent& event) {
  if (event.virtualKey == kVkFake && event.scanCode == 0x45) return 0;
  uint8_t usage = settings::usageFromScanCode(KeyCodeOf(event));
  for (const auto& key : kSpecialKeys)
    if (event.virtualKey == key.virtualKey && event.scanCode == key.scanCode) usage = key.usage;
  return usage;
}

std::u16string HotkeyName(uint32_t hotkey) { return KeyText(settings::usageFromScanCode(hotkey), 0); }

std::vector<MacroItem> WheelItems(int count) {
  std::vector<MacroItem> out;
  while (count != 0) {
    const int part = std::clamp(count, -16, 15);
    out.push_back(MakeMacroItem({static_cast<uint8_t>(kOpWheel | (part & 0x1F))}));
    count -= part;
  }
  return out;
}

MacroItem MoveItem(bool absolute, int16_t x, int16_t y) {
  const auto ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  return MakeMacroItem({absolute ? kOpMoveToSigned : kOpMove, static_cast<uint8_t>(ux & 0xFF),
                        static_cast<uint8_t>(ux >> 8), static_cast<uint8_t>(uy & 0xFF), static_cast<uint8_t>(uy >> 8)});
}

std::vector<MacroItem> RelativeMoveItems(int64_t dx, int64_t dy) {
  std::vector<MacroItem> out;
  while (dx != 0 || dy != 0) {
    const int16_t sx = Clamp16(dx), sy = Clamp16(dy);
    out.push_back(MoveItem(false, sx, sy));
    dx -= sx;
    dy -= sy;
  }
  return out;
}

Recorder::Recorder(RecorderOptions options) : options_(options) {}

void Recorder::resetRecording() {
  keyDown_.fill(false);
  lastEventTime_.reset();
  firstPositionDone_ = false;
  wheelRemainder_ = 0;
}

RecorderOutput Recorder::arm() {
  resetRecording();
  state_ = RecorderState::Armed;
  status_ = RecorderStatus::PressToStart;
  hotkeyDownSeen_ = false;
  RecorderOutput out;
  out.statusChanged = true;
  out.keyboard = KeyboardRegistration::Exclusive;
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::stop() {
  state_ = RecorderState::Idle;
  status_ = RecorderStatus::None;
  RecorderOutput out;
  out.statusChanged = true;
  out.restartStatusTimer = true;
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::startHotkeyCapture() {
  state_ = RecorderState::HotkeyCapture;
  status_ = RecorderStatus::PressKeyboardToChange;
  RecorderOutput out;
  out.statusChanged = true;
  out.keyboard = KeyboardRegistration::Exclusive;
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::startEventCapture() {
  state_ = RecorderState::Capturing;
  RecorderOutput out;
  out.statusChanged = status_ != RecorderStatus::None;
  status_ = RecorderStatus::None;
  out.keyboard = KeyboardRegistration::Exclusive;
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::startRecording() {
  RecorderOutput out = arm();
  state_ = RecorderState::Recording;
  status_ = RecorderStatus::PressToStop;
  ++recordingNumber_;
  return out;
}

RecorderOutput Recorder::endCapture(RecorderOutput out) {
  state_ = RecorderState::Idle;
  out.restartStatusTimer = true;
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::onStatusTimer() const {
  RecorderOutput out;
  if (state_ == RecorderState::Idle) out.keyboard = KeyboardRegistration::SinkOnly;
  return out;
}

uint8_t Recorder::recordStateCode() const {
  switch (state_) {
    case RecorderState::Idle:
      return 0;
    case RecorderState::Armed:
      return 0x81;
    case RecorderState::Recording:
    case RecorderState::HotkeyCapture:
      return 1;
    case RecorderState::Capturing:
      return 2;
  }
  return 0;
}

std::u16string Recorder::statusText(const settings::StringTable& strings) const {
  using settings::StringFamily;
  switch (status_) {
    case RecorderStatus::None:
      return {};
    case RecorderStatus::PressToStart:
      return settings::formatTemplate(strings.text(StringFamily::Msg, 16), HotkeyName(options_.hotkey));
    case RecorderStatus::PressToStop:
      return settings::formatTemplate(strings.text(StringFamily::Msg, 17), HotkeyName(options_.hotkey));
    case RecorderStatus::PressKeyboardToChange:
      return std::u16string(strings.text(StringFamily::HotkeyModify));
  }
  return {};
}

void Recorder::appendWait(RecorderOutput& out, int64_t now) const {
  if (!options_.recordDelays || !lastEventTime_) return;
  const int64_t elapsed = now - *lastEventTime_;
  if (elapsed <= 0) return;
  const auto waits = WaitItems(static_cast<uint32_t>(std::min<int64_t>(elapsed, std::numeric_limits<uint32_t>::max())));
  out.append.insert(out.append.end(), waits.begin(), waits.end());
}

void Recorder::appendPosition(RecorderOutput& out, int32_t x, int32_t y) {
  if (!firstPositionDone_) {
    out.append.push_back(MoveItem(true, Clamp16(x), Clamp16(y)));
    firstPositionDone_ = true;
  } else {
    const auto moves = RelativeMoveItems(int64_t{x} - lastX_, int64_t{y} - lastY_);
    out.append.insert(out.append.end(), moves.begin(), moves.end());
  }
  lastX_ = x;
  lastY_ = y;
}

RecorderOutput Recorder::onKey(const KeyEvent& event) {
  const uint32_t code = KeyCodeOf(event);
  switch (state_) {
    case RecorderState::Idle:
      return {};
    case RecorderState::HotkeyCapture: {
      // The key-up of a key held when the capture began, or the fake key after Pause, is no
      // choice of the user.
      if (!event.down || event.virtualKey == kVkFake || code == 0) return {};
      options_.hotkey = code;
      RecorderOutput out = arm();
      out.newHotkey = code;
      // The key-up of this very press starts the first recording.
      hotkeyDownSeen_ = true;
      return out;
    }
    case RecorderState::Armed: {
      if (code != options_.hotkey) return {};
      if (event.down) {
        hotkeyDownSeen_ = true;
        return {};
      }
      if (!hotkeyDownSeen_) return {};
      state_ = RecorderState::Recording;
      status_ = RecorderStatus::PressToStop;
      ++recordingNumber_;
      RecorderOutput out;
      out.statusChanged = true;
      out.repaint = true;
      return out;
    }
    case RecorderState::Recording:
      // The hotkey itself is never recorded: its press ends the recording.
      if (code == options_.hotkey) return event.down ? arm() : RecorderOutput{};
      break;
    case RecorderState::Capturing:
      break;
  }

  const uint8_t usage = KeyUsageOf(event);
  if (usage == 0) return {};

  RecorderOutput out;
  if (state_ == RecorderState::Capturing) {
    if (!event.down) return {};
    out.insert = {KeyItem(kOpKeyPress, usage), KeyItem(kOpKeyRelease, usage)};
    return endCapture(std::move(out));
  }

  MacroItem item;
  if (event.down) {
    if (keyDown_[usage]) return {};  // auto-repeat
    keyDown_[usage] = true;
    item = KeyItem(kOpKeyPress, usage);
  } else {
    keyDown_[usage] = false;
    item = KeyItem(kOpKeyRelease, usage);
  }
  appendWait(out, event.timeMs);
  lastEventTime_ = event.timeMs;
  if (IsHangulKey(usage)) out.append.push_back(KeyItem(kOpKeyPress, usage));
  out.append.push_back(item);
  out.repaint = true;
  return out;
}

RecorderOutput Recorder::onMouse(const MouseEvent& event) {
  if (state_ != RecorderState::Recording && state_ != RecorderState::Capturing) return {};
  const uint8_t press = PressBits(event.buttons, event.overRecordControls);
  const uint8_t release = ReleaseBits(event.buttons, event.overRecordControls);
  int wheel = 0;
  if (event.buttons & kMouseWheel) {
    // Whole notches; the rest of a high-resolution wheel's smaller steps is kept for the next
    // report so that slow scrolling is not lost.
    wheelRemainder_ += event.wheelDelta;
    wheel = wheelRemainder_ / kWheelDelta;
    wheelRemainder_ -= wheel * kWheelDelta;
  }

  RecorderOutput out;
  if (state_ == RecorderState::Capturing) {
    if (wheel != 0) {
      out.insert = WheelItems(wheel);
    } else if (press != 0) {
      out.insert = {MakeMacroItem({static_cast<uint8_t>(kOpButtonPress | press)}),
                    MakeMacroItem({static_cast<uint8_t>(kOpButtonRelease | press)})};
    } else {
      return {};
    }
    wheelRemainder_ = 0;
    return endCapture(std::move(out));
  }

  const int64_t now = event.timeMs;
  bool trackDue = false;
  if (options_.recordCursorTrack) {
    if (!lastEventTime_) lastEventTime_ = now;
    trackDue = now - *lastEventTime_ > options_.trackIntervalMs;
  }
  if (press == 0 && release == 0 && wheel == 0 && !trackDue) return {};

  appendWait(out, now);
  if ((options_.recordClickPositions && (press != 0 || release != 0)) || trackDue)
    appendPosition(out, event.x, event.y);
  lastEventTime_ = now;
  if (press != 0) out.append.push_back(MakeMacroItem({static_cast<uint8_t>(kOpButtonPress | press)}));
  if (release != 0) out.append.push_back(MakeMacroItem({static_cast<uint8_t>(kOpButtonRelease | release)}));
  const auto wheelItems = WheelItems(wheel);
  out.append.insert(out.append.end(), wheelItems.begin(), wheelItems.end());
  out.repaint = true;
  return out;
}

}  // namespace qkal::macro
