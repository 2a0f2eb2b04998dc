#pragma once
// The macro recorder: a state machine fed with keyboard and mouse events that turns them into
// macro instructions while the editor is open. It starts and stops on a hotkey, captures a single
// event for insertion at the editor's cursor, and captures a new hotkey.
//
//   Recorder rec(options);
//   rec.arm();                      // "Record": waits for the hotkey
//   RecorderOutput out = rec.onKey(event);
//   editor.appendRecorded(out.append);   // the editor owns the list
//
// The recorder holds no list: every handler returns the instructions to append to the end of the
// list or to insert at the cursor, and what the window has to do besides (store a new hotkey,
// change the keyboard registration, restart its status timer, repaint).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macro/InputEvents.h"
#include "macro/MacroItem.h"
#include "settings/Strings.h"

namespace qkal::macro {

// F10, the recording hotkey of a fresh installation.
inline constexpr uint32_t kDefaultRecordHotkey = 0x44;
// The two cursor-track intervals the editor offers ("50ms", "200ms").
inline constexpr int kTrackInterval50 = 50;
inline constexpr int kTrackInterval200 = 200;
// How long a finished capture or recording leaves the keyboard exclusively registered.
inline constexpr int kStatusTimerMs = 1200;

struct RecorderOptions {
  // Key code of the recording hotkey: a set-1 make code, with 0xE000 added for a key that comes
  // with a prefix byte (so that Right Ctrl and Left Ctrl, or the arrow keys and the keypad, are
  // different hotkeys), 0xC5 for Pause.
  uint32_t hotkey = kDefaultRecordHotkey;
  bool recordDelays = true;                 // "Record intervals"
  int trackIntervalMs = kTrackInterval200;  // "Record mouse movement:"
  bool recordClickPositions = false;        // "Record click positions"
  bool recordCursorTrack = false;           // "Record cursor track"
};

enum class RecorderState : uint8_t {
  Idle,
  Armed,  // waiting for the hotkey
  Recording,
  Capturing,      // the next key, button or wheel event is inserted at the cursor
  HotkeyCapture,  // the next key becomes the hotkey
};

// The lasting status text the editor shows.
enum class RecorderStatus : uint8_t { None, PressToStart, PressToStop, PressKeyboardToChange };

// How the window should register for keyboard input.
enum class KeyboardRegistration : uint8_t {
  Unchanged,
  Exclusive,  // input sink and no system hotkeys: recording, capture and hotkey capture
  SinkOnly,   // input sink only (when the status timer fires after a stop or a capture)
};

struct RecorderOutput {
  std::vector<MacroItem> append;      // to the end of the list, stamp 0
  std::vector<MacroItem> insert;      // at the cursor, in this order (a captured event)
  std::optional<uint32_t> newHotkey;  // the settings file should store this hotkey
  bool statusChanged = false;
  bool restartStatusTimer = false;  // kStatusTimerMs; on expiry register SinkOnly
  KeyboardRegistration keyboard = KeyboardRegistration::Unchanged;
  bool repaint = false;
};

class Recorder {
 public:
  explicit Recorder(RecorderOptions options = {});

  RecorderOptions& options() { return options_; }
  const RecorderOptions& options() const { return options_; }

  // "Record": waits for the hotkey; a recording that was running ends.
  RecorderOutput arm();
  // "Stop": back to idle.
  RecorderOutput stop();
  // "Change recording hotkey": the next key pressed becomes the hotkey, then the recorder arms.
  RecorderOutput startHotkeyCapture();
  // "Insert keyboard / mouse or scroll instruction": the next key press, button press or wheel
  // event is inserted at the cursor.
  RecorderOutput startEventCapture();
  // Starts a recording at once, without waiting for the hotkey (qkalctl macro record): the
  // hotkey's press still ends it, as it ends one started by the hotkey.
  RecorderOutput startRecording();

  RecorderOutput onKey(const KeyEvent& event);
  RecorderOutput onMouse(const MouseEvent& event);
  // The status timer restarted by a stop or a finished capture fired: once idle, the keyboard
  // goes back to input-sink registration without the exclusive mode.
  RecorderOutput onStatusTimer() const;

  RecorderState state() const { return state_; }
  bool idle() const { return state_ == RecorderState::Idle; }
  // The numeric record state of the editor: 0 idle, 0x81 armed, 1 recording (and hotkey
  // capture), 2 capturing.
  uint8_t recordStateCode() const;
  RecorderStatus status() const { return status_; }
  // "Press F10 to start recording." and the like; empty for no status.
  std::u16string statusText(const settings::StringTable& strings = settings::defaultStrings()) const;
  // Counts the recordings started; the editor groups the instructions of one recording into one
  // undo step by it.
  uint32_t recordingNumber() const { return recordingNumber_; }

 private:
  void resetRecording();
  void appendWait(RecorderOutput& out, int64_t now) const;
  void appendPosition(RecorderOutput& out, int32_t x, int32_t y);
  RecorderOutput endCapture(RecorderOutput out);

  RecorderOptions options_;
  RecorderState state_ = RecorderState::Idle;
  RecorderStatus status_ = RecorderStatus::None;
  std::array<bool, 256> keyDown_{};
  std::optional<int64_t> lastEventTime_;
  bool firstPositionDone_ = false;
  int32_t lastX_ = 0, lastY_ = 0;
  // A key-down of the hotkey was seen since the recorder armed; only then does the hotkey's
  // key-up start a recording (the key-up of the press that ended a recording must not start the
  // next one at once).
  bool hotkeyDownSeen_ = false;
  int wheelRemainder_ = 0;  // wheel delta short of a whole notch
  uint32_t recordingNumber_ = 0;
};

// The key code of an event: the scan code with 0xE000 added for a prefixed key, 0xC5 for Pause
// (virtual key 0x13).
uint32_t KeyCodeOf(const KeyEvent& event);
// The HID keyboard usage of an event: the key code through the scan-code table, then the
// keys of Asian keyboards that the table does not name (0x87, 0x88, 0x89, 0x8A, 0x8B). 0 for a
// key to ignore (no usage, or the fake key that follows Pause).
uint8_t KeyUsageOf(const KeyEvent& event);
// The display name of a hotkey key code ("F10").
std::u16string HotkeyName(uint32_t hotkey);

// Instructions of a wheel movement of `count` notches: one 0x60 item per at most 15 notches up
// or 16 down (the five-bit count cannot hold more); none for 0.
std::vector<MacroItem> WheelItems(int count);
// Relative pointer movement: one 0x80 item, or several when a component does not fit 16 bits;
// none for (0, 0).
std::vector<MacroItem> RelativeMoveItems(int64_t dx, int64_t dy);
// An 0x80 (relative) or 0xC0 (absolute) item with 16-bit x and y.
MacroItem MoveItem(bool absolute, int16_t x, int16_t y);

}  // namespace qkal::macro
