#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Hex.h"
#include "macro/Recorder.h"

namespace qkal::macro {
namespace {

constexpr uint16_t kF9 = 0x43, kF10 = 0x44, kA = 0x1E, kB = 0x30;

KeyEvent Key(uint16_t scan, bool down, int64_t t, ScanPrefix prefix = ScanPrefix::None, uint16_t vk = 0) {
  return KeyEvent{scan, prefix, vk, down, t};
}
KeyEvent Down(uint16_t scan, int64_t t = 0) { return Key(scan, true, t); }
KeyEvent Up(uint16_t scan, int64_t t = 0) { return Key(scan, false, t); }
MouseEvent Mouse(uint16_t buttons, int64_t t, int32_t x = 0, int32_t y = 0, int16_t wheel = 0) {
  MouseEvent e;
  e.buttons = buttons;
  e.timeMs = t;
  e.x = x;
  e.y = y;
  e.wheelDelta = wheel;
  return e;
}

// Items as "83 04 | 88 64".
std::string Hex(const std::vector<MacroItem>& items) {
  std::string s;
  for (const auto& item : items) s += (s.empty() ? "" : " | ") + toHex(item.bytes());
  return s;
}

// A recorder with the list it appends to.
struct Rig {
  explicit Rig(RecorderOptions options = {}) : rec(options) {}
  Recorder rec;
  std::vector<MacroItem> list;
  std::vector<MacroItem> inserted;
  RecorderOutput last;
  bool timerRestarted = false;

  RecorderOutput take(RecorderOutput out) {
    timerRestarted = timerRestarted || out.restartStatusTimer;
    list.insert(list.end(), out.append.begin(), out.append.end());
    inserted.insert(inserted.end(), out.insert.begin(), out.insert.end());
    last = out;
    return out;
  }
  RecorderOutput key(const KeyEvent& e) { return take(rec.onKey(e)); }
  RecorderOutput mouse(const MouseEvent& e) { return take(rec.onMouse(e)); }
  // "Record", then a press and release of the hotkey.
  void startRecording(int64_t t = 0) {
    take(rec.arm());
    key(Down(static_cast<uint16_t>(rec.options().hotkey), t));
    key(Up(static_cast<uint16_t>(rec.options().hotkey), t));
    ASSERT_EQ(rec.state(), RecorderState::Recording);
  }
};

TEST(RecorderKeys, SequencesBecomeKeyAndWaitInstructions) {
  struct Case {
    const char* what;
    bool delays;
    std::vector<KeyEvent> events;
    std::string expected;
  } const cases[] = {
      {"a key held with auto-repeat is one press and one release",
       true,
       {Down(kA, 100), Down(kA, 130), Down(kA, 160), Down(kA, 190), Up(kA, 400)},
       "83 04 | 89 2c 01 | 84 04"},
      {"the first event has no wait before it; 255 ms is short, 256 long",
       true,
       {Down(kA, 5000), Down(kB, 5255), Up(kA, 5511), Up(kB, 5511)},
       "83 04 | 88 ff | 83 05 | 89 00 01 | 84 04 | 84 05"},
      {"without delays only key instructions",
       false,
       {Down(kA, 0), Down(kB, 300), Up(kB, 900), Up(kA, 70000)},
       "83 04 | 83 05 | 84 05 | 84 04"},
      {"a wait over 65535 ms is split into waits that add up to it",
       true,
       {Down(kA, 0), Up(kA, 70000)},
       "83 04 | 89 ff ff | 89 71 11 | 84 04"},
      {"a release of a key pressed before the recording is still recorded",
       true,
       {Up(kB, 10), Down(kA, 20)},
       "84 05 | 88 0a | 83 04"},
      {"a key without a usage is ignored and adds no wait",
       true,
       {Down(kA, 0), Down(0x7F, 50), Up(0x7F, 60), Up(kA, 100)},
       "83 04 | 88 64 | 84 04"},
      {"E0 keys: Right Ctrl, arrow up and keypad enter",
       false,
       {Key(0x1D, true, 0, ScanPrefix::E0), Key(0x48, true, 0, ScanPrefix::E0), Key(0x48, true, 0),
        Key(0x1C, true, 0, ScanPrefix::E0)},
       "83 e4 | 83 52 | 83 60 | 83 58"},
      {"Pause is its virtual key; the fake key after it is ignored",
       false,
       {Key(0x1D, true, 0, ScanPrefix::E1, 0x13), Key(0x45, true, 0, ScanPrefix::None, 0xFF)},
       "83 48"},
      {"Korean keys get a press before each event", false, {Up(0x72, 0), Up(0x71, 0)}, "83 90 | 84 90 | 83 91 | 84 91"},
  };
  for (const auto& c : cases) {
    Rig rig(RecorderOptions{.recordDelays = c.delays});
    rig.startRecording();
    for (const auto& e : c.events) rig.key(e);
    EXPECT_EQ(Hex(rig.list), c.expected) << c.what;
  }
}

TEST(RecorderKeys, UsageOfSpecialKeys) {
  struct Case {
    uint16_t vk, scan;
    ScanPrefix prefix;
    uint8_t usage;
  } const cases[] = {
      {0x41, 0x1E, ScanPrefix::None, 0x04},  // A through the table
      {0x1D, 0x7B, ScanPrefix::None, 0x8B},  // non-conversion
      {0x1C, 0x79, ScanPrefix::None, 0x8A},  // conversion
      {0xF2, 0x70, ScanPrefix::None, 0x88},  // katakana / hiragana
      {0xDC, 0x7D, ScanPrefix::None, 0x89},  // yen
      {0xE2, 0x73, ScanPrefix::None, 0x87},  // ro
      {0x1D, 0x7C, ScanPrefix::None, 0x00},  // the virtual key alone is not enough
      {0x13, 0x1D, ScanPrefix::E1, 0x48},    // Pause
      {0xFF, 0x45, ScanPrefix::None, 0x00},  // fake key after Pause
      {0x90, 0x45, ScanPrefix::None, 0x53},  // Num Lock has the same scan code without the fake key
      {0x00, 0x38, ScanPrefix::E0, 0xE6},    // Right Alt
      {0x00, 0x38, ScanPrefix::None, 0xE2},  // Left Alt
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyUsageOf(KeyEvent{c.scan, c.prefix, c.vk, true, 0}), c.usage) << std::hex << c.vk << " " << c.scan;
}

TEST(RecorderHotkey, StartsAndStopsWithoutBeingRecorded) {
  Rig rig;
  rig.take(rig.rec.arm());
  EXPECT_EQ(rig.rec.recordStateCode(), 0x81);
  EXPECT_EQ(rig.rec.onStatusTimer().keyboard, KeyboardRegistration::Unchanged) << "armed keeps the exclusive mode";
  EXPECT_EQ(rig.rec.statusText(), u"Press F10 to start recording.");
  EXPECT_EQ(rig.last.keyboard, KeyboardRegistration::Exclusive);
  rig.key(Down(kA, 0));  // other keys are ignored while armed
  rig.key(Up(kA, 0));
  rig.key(Down(kF10, 0));
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed) << "the key-up starts, not the key-down";
  rig.key(Up(kF10, 0));
  EXPECT_EQ(rig.rec.state(), RecorderState::Recording);
  EXPECT_EQ(rig.rec.statusText(), u"Press F10 to stop recording.");
  EXPECT_EQ(rig.rec.recordingNumber(), 1u);

  rig.key(Down(kA, 10));
  rig.key(Up(kA, 20));
  rig.key(Down(kF10, 30));  // ends the recording
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  rig.key(Up(kF10, 40));  // the key-up of that press does not start the next one
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  rig.key(Down(kB, 50));
  rig.key(Up(kB, 60));
  rig.key(Down(kF10, 1000));  // the next press starts a new recording after the old one
  rig.key(Up(kF10, 1000));
  EXPECT_EQ(rig.rec.recordingNumber(), 2u);
  rig.key(Down(kB, 5000));  // a new recording has no wait before its first event
  EXPECT_EQ(Hex(rig.list), "83 04 | 88 0a | 84 04 | 83 05");

  rig.take(rig.rec.stop());
  EXPECT_TRUE(rig.rec.idle());
  EXPECT_TRUE(rig.last.restartStatusTimer);
  EXPECT_EQ(rig.rec.statusText(), u"");
  EXPECT_EQ(rig.rec.onStatusTimer().keyboard, KeyboardRegistration::SinkOnly);
  rig.key(Up(kB, 5100));
  EXPECT_EQ(Hex(rig.list), "83 04 | 88 0a | 84 04 | 83 05") << "nothing is recorded when idle";
}

// Started without the hotkey (qkalctl macro record): a fresh recording at once, and the
// hotkey's press still ends it without being recorded.
TEST(RecorderHotkey, StartRecordingAtOnce) {
  Rig rig;
  rig.key(Down(kA, 0));  // an unfinished recording state must not leak into the new one
  rig.take(rig.rec.startRecording());
  EXPECT_EQ(rig.rec.state(), RecorderState::Recording);
  EXPECT_EQ(rig.rec.statusText(), u"Press F10 to stop recording.");
  EXPECT_EQ(rig.rec.recordingNumber(), 1u);
  rig.key(Down(kA, 100));  // no wait before the first event
  rig.key(Up(kA, 150));
  rig.key(Down(kF10, 200));
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  rig.key(Up(kF10, 210));
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed) << "the key-up of the ending press starts nothing";
  EXPECT_EQ(Hex(rig.list), "83 04 | 88 32 | 84 04");
}

TEST(RecorderHotkey, ChangingTheHotkey) {
  Rig rig;
  rig.take(rig.rec.startHotkeyCapture());
  EXPECT_EQ(rig.rec.statusText(), u"Press keyboard to change");
  // Mouse events are not recorded while the capture is pending, nor is a key-up taken.
  rig.mouse(Mouse(kMouseLeftDown, 0, 10, 10));
  rig.key(Up(kA, 0));
  EXPECT_EQ(rig.rec.state(), RecorderState::HotkeyCapture);

  auto out = rig.key(Down(kF9, 0));
  ASSERT_TRUE(out.newHotkey.has_value());
  EXPECT_EQ(*out.newHotkey, kF9);
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  EXPECT_EQ(rig.rec.statusText(), u"Press F9 to start recording.");
  rig.key(Up(kF9, 0));  // the key-up of the same key starts the recording
  EXPECT_EQ(rig.rec.state(), RecorderState::Recording);

  rig.key(Down(kF10, 10));  // the old hotkey is an ordinary key now
  rig.key(Up(kF10, 20));
  rig.key(Down(kF9, 30));
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  EXPECT_EQ(Hex(rig.list), "83 43 | 88 0a | 84 43");
  EXPECT_TRUE(rig.list.size() == 3 && rig.inserted.empty());
}

TEST(RecorderHotkey, PrefixedKeysAreHotkeysOfTheirOwn) {
  Rig rig(RecorderOptions{.recordDelays = false});
  rig.rec.startHotkeyCapture();
  rig.key(Key(0x1D, true, 0, ScanPrefix::E0));  // Right Ctrl
  EXPECT_EQ(rig.rec.options().hotkey, 0xE01Du);
  EXPECT_EQ(rig.rec.statusText(), u"Press Right Control to start recording.");
  rig.key(Key(0x1D, false, 0, ScanPrefix::E0));
  rig.key(Key(0x1D, true, 0));  // Left Ctrl is recorded
  rig.key(Key(0x1D, true, 0, ScanPrefix::E0));
  EXPECT_EQ(rig.rec.state(), RecorderState::Armed);
  EXPECT_EQ(Hex(rig.list), "83 e0");

  // Pause as the hotkey: its E1 sequence is one key.
  rig.rec.startHotkeyCapture();
  rig.key(Key(0x1D, true, 0, ScanPrefix::E1, 0x13));
  rig.key(Key(0x45, true, 0, ScanPrefix::None, 0xFF));
  EXPECT_EQ(rig.rec.options().hotkey, 0xC5u);
  EXPECT_EQ(HotkeyName(0xC5), u"Pause");
}

TEST(RecorderMouse, ButtonsWheelAndClickPositions) {
  struct Case {
    const char* what;
    RecorderOptions options;
    std::vector<MouseEvent> events;
    std::string expected;
  } const cases[] = {
      {"press and release bits of every button",
       RecorderOptions{.recordDelays = false},
       {Mouse(kMouseLeftDown | kMouseRightDown, 0), Mouse(kMouseMiddleDown | kMouseButton4Down | kMouseButton5Down, 0),
        Mouse(kMouseLeftUp | kMouseButton5Up, 0), Mouse(kMouseRightDown | kMouseRightUp, 0)},
       "23 | 3c | 51 | 22 | 42"},
      {"the left button over the editor's own record button is not recorded",
       RecorderOptions{.recordDelays = false},
       {[] {
         auto e = Mouse(kMouseLeftDown | kMouseRightDown, 0);
         e.overRecordControls = true;
         return e;
       }()},
       "22"},
      {"wheel: two notches, -240, partial notches add up, 20 notches split",
       RecorderOptions{.recordDelays = false},
       {Mouse(kMouseWheel, 0, 0, 0, 240), Mouse(kMouseWheel, 0, 0, 0, -240), Mouse(kMouseWheel, 0, 0, 0, 60),
        Mouse(kMouseWheel, 0, 0, 0, 60), Mouse(kMouseWheel, 0, 0, 0, 2400), Mouse(kMouseWheel, 0, 0, 0, -2400)},
       "62 | 7e | 61 | 6f | 65 | 70 | 7c"},
      {"a move without buttons or cursor track is nothing",
       RecorderOptions{},
       {Mouse(0, 0, 5, 5), Mouse(0, 900, 9, 9)},
       ""},
      {"click positions: absolute first, no (0,0) move, then relative",
       RecorderOptions{.recordDelays = false, .recordClickPositions = true},
       {Mouse(kMouseLeftDown, 0, 100, 200), Mouse(kMouseLeftUp, 0, 100, 200), Mouse(kMouseLeftDown, 0, 90, 210),
        Mouse(kMouseWheel, 0, 0, 0, 120)},
       "c0 64 00 c8 00 | 21 | 41 | 80 f6 ff 0a 00 | 21 | 61"},
      {"negative screen positions are signed",
       RecorderOptions{.recordDelays = false, .recordClickPositions = true},
       {Mouse(kMouseRightDown, 0, -1920, -5)},
       "c0 80 f8 fb ff | 22"},
      {"a wait between mouse events",
       RecorderOptions{},
       {Mouse(kMouseLeftDown, 1000), Mouse(kMouseLeftUp, 1040)},
       "21 | 88 28 | 41"},
  };
  for (const auto& c : cases) {
    Rig rig(c.options);
    rig.startRecording();
    for (const auto& e : c.events) rig.mouse(e);
    EXPECT_EQ(Hex(rig.list), c.expected) << c.what;
  }
}

TEST(RecorderMouse, CursorTrackKeepsItsInterval) {
  for (const int interval : {kTrackInterval50, kTrackInterval200}) {
    Rig rig(RecorderOptions{.recordDelays = true, .trackIntervalMs = interval, .recordCursorTrack = true});
    rig.startRecording();
    rig.mouse(Mouse(0, 1000, 10, 10));                     // the track starts here: nothing yet
    rig.mouse(Mouse(0, 1000 + interval, 20, 20));          // not more than the interval
    rig.mouse(Mouse(0, 1000 + interval + 1, 30, 40));      // due: the first position is absolute
    rig.mouse(Mouse(0, 1000 + 2 * interval + 1, 31, 40));  // exactly the interval later: not due
    rig.mouse(Mouse(0, 1000 + 2 * interval + 2, 35, 38));  // due: relative
    const std::string wait = interval == 50 ? "88 33" : "88 c9";
    EXPECT_EQ(Hex(rig.list), wait + " | c0 1e 00 28 00 | " + wait + " | 80 05 00 fe ff") << interval;
  }
}

TEST(RecorderMouse, IgnoredUnlessRecordingOrCapturing) {
  Rig rig;
  rig.mouse(Mouse(kMouseLeftDown, 0));
  rig.rec.arm();
  rig.mouse(Mouse(kMouseLeftDown, 0));
  rig.mouse(Mouse(kMouseWheel, 0, 0, 0, 120));
  EXPECT_TRUE(rig.list.empty() && rig.inserted.empty());
}

TEST(RecorderCapture, OneEventIsInsertedAtTheCursor) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    std::vector<MouseEvent> mice;
    std::string inserted;
  } const cases[] = {
      {"a key press gives press and release", {Up(kB), Down(kA), Down(kB)}, {}, "83 04 | 84 04"},
      {"the hotkey can be inserted too", {Down(kF10)}, {}, "83 43 | 84 43"},
      {"a button press gives press and release; releases and moves are skipped",
       {},
       {Mouse(kMouseLeftUp, 0), Mouse(0, 0, 4, 4), Mouse(kMouseRightDown, 0), Mouse(kMouseLeftDown, 0)},
       "22 | 42"},
      {"a wheel event", {}, {Mouse(kMouseWheel, 0, 0, 0, -120), Mouse(kMouseWheel, 0, 0, 0, 120)}, "7f"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.take(rig.rec.startEventCapture());
    EXPECT_EQ(rig.rec.recordStateCode(), 2);
    EXPECT_EQ(rig.last.keyboard, KeyboardRegistration::Exclusive);
    for (const auto& e : c.keys) rig.key(e);
    for (const auto& e : c.mice) rig.mouse(e);
    EXPECT_EQ(Hex(rig.inserted), c.inserted) << c.what;
    EXPECT_TRUE(rig.list.empty()) << c.what;
    EXPECT_TRUE(rig.rec.idle()) << c.what;
    EXPECT_TRUE(rig.timerRestarted) << c.what;
  }
}

TEST(RecorderItems, WheelAndMoveSplitting) {
  EXPECT_EQ(Hex(WheelItems(0)), "");
  EXPECT_EQ(Hex(WheelItems(15)), "6f");
  EXPECT_EQ(Hex(WheelItems(16)), "6f | 61");
  EXPECT_EQ(Hex(WheelItems(-16)), "70");
  EXPECT_EQ(Hex(WheelItems(-17)), "70 | 7f");
  EXPECT_EQ(Hex(RelativeMoveItems(0, 0)), "");
  EXPECT_EQ(Hex(RelativeMoveItems(-1, 1)), "80 ff ff 01 00");
  EXPECT_EQ(Hex(RelativeMoveItems(40000, -40000)), "80 ff 7f 00 80 | 80 41 1c c0 e3");
}

}  // namespace
}  // namespace qkal::macro
