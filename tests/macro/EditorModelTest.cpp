#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Hex.h"
#include "macro/MacroEditorModel.h"

namespace qkal::macro {
namespace {

// Key presses named by a letter: Letters() shows a list as "abcde".
MacroItem L(char c) { return MakeMacroItem({kOpKeyPress, static_cast<uint8_t>(c)}); }

std::string Letters(std::span<const MacroItem> items) {
  std::string s;
  for (const auto& item : items) s += item.code[0] == kOpKeyPress ? static_cast<char>(item.code[1]) : '?';
  return s;
}

struct EditorFixture : ::testing::Test {
  platform::VirtualClock clock;
  MacroEditorModel editor{clock};

  // A list of letters, loaded as a fresh macro (not modified, no history).
  void Load(std::string_view letters) {
    std::vector<MacroItem> items;
    for (char c : letters) items.push_back(L(c));
    editor.replaceMacro(u"test", MacroRunMode::OneTime, items, {}, std::nullopt);
  }
  std::string List() const { return Letters(editor.items()); }
};

using EditorList = EditorFixture;

TEST_F(EditorList, InsertAtCursorStampsAndMovesPast) {
  Load("abc");
  clock.advance(5000);
  editor.click(1, false);
  ASSERT_TRUE(editor.insertAtCursor(L('x')));
  EXPECT_EQ(List(), "axbc");
  EXPECT_EQ(editor.cursor(), 2);
  EXPECT_EQ(editor.selectionFirst(), -1);
  EXPECT_EQ(editor.items()[1].stamp, 5000u);
  EXPECT_TRUE(editor.modified());
  EXPECT_EQ(editor.macroSize(), 4u * 2u + 34u);
  editor.moveCursor(100);  // to "-- End --"
  ASSERT_TRUE(editor.insertDelay());
  EXPECT_EQ(toHex(editor.items().back().bytes()), "88 01");
  EXPECT_EQ(editor.cursor(), 5);
}

TEST_F(EditorList, RecordedItemsGoToTheEndWithStampZero) {
  Load("ab");
  editor.click(0, false);
  clock.advance(77);
  editor.appendRecorded(std::vector<MacroItem>{L('c'), L('d')}, 1);
  EXPECT_EQ(List(), "abcd");
  EXPECT_EQ(editor.cursor(), 3);
  EXPECT_EQ(editor.items()[3].stamp, 0u);
}

TEST_F(EditorList, MoveCursorStaysWithinTheRows) {
  struct Case {
    int start, delta, cursor;
  } const cases[] = {
      {0, -1, 0}, {0, 1, 1}, {2, 1, 3}, {3, 1, 3}, {3, -100, 0}, {1, 2'000'000'000, 3}, {2, -2'000'000'000, 0}};
  for (const auto& c : cases) {
    Load("abc");
    editor.click(c.start, false);
    editor.moveCursor(c.delta);
    EXPECT_EQ(editor.cursor(), c.cursor) << c.start << " " << c.delta;
    EXPECT_EQ(editor.selectionFirst(), c.cursor);
    EXPECT_EQ(editor.selectionLast(), c.cursor);
  }
}

TEST_F(EditorList, DeleteRemovesTheSelectionOrTheItemAtTheCursor) {
  struct Case {
    const char* what;
    int click, shiftClick;  // shiftClick -1: none
    std::string list;
    int cursor;
  } const cases[] = {
      {"the item at the cursor", 1, -1, "acde", 1},
      {"a range clicked downwards", 1, 3, "ae", 1},
      {"a range clicked upwards", 3, 1, "ae", 1},
      {"a range running onto the end row", 3, 5, "abc", 2},
      {"the cursor on the end row removes nothing", 5, -1, "abcde", 5},
      {"the last item pulls the cursor back", 4, -1, "abcd", 3},
      {"everything", 0, 4, "", 0},
  };
  for (const auto& c : cases) {
    Load("abcde");
    editor.click(c.click, false);
    if (c.shiftClick >= 0) editor.click(c.shiftClick, true);
    editor.handleKey(EditorKey::Delete);
    EXPECT_EQ(List(), c.list) << c.what;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.what;
    EXPECT_EQ(editor.modified(), c.list != "abcde") << c.what;
  }
  // An emptied list still takes inserts at its cursor.
  ASSERT_TRUE(editor.insertAtCursor(L('z')));
  EXPECT_EQ(List(), "z");
}

TEST_F(EditorList, SelectionBounds) {
  Load("abcde");
  editor.click(2, false);
  editor.click(0, true);
  EXPECT_EQ(editor.selectionFirst(), 0);
  EXPECT_EQ(editor.selectionLast(), 2);
  EXPECT_EQ(editor.cursor(), 2) << "shift-click keeps the cursor";
  editor.click(4, true);  // from the row clicked before, not from the last shift-click
  EXPECT_EQ(editor.selectionFirst(), 2);
  EXPECT_EQ(editor.selectionLast(), 4);
  editor.click(6, false);  // past the end row: ignored
  EXPECT_EQ(editor.cursor(), 2);
  ASSERT_TRUE(editor.handleKey(EditorKey::A, kModCtrl));
  EXPECT_EQ(*editor.selectedItems(), (std::pair{0, 4}));
  editor.click(5, false);
  EXPECT_FALSE(editor.selectedItems().has_value()) << "the end row selects no item";
  Load("");
  EXPECT_FALSE(editor.selectAll());
}

TEST_F(EditorList, CopyCutAndPasteAtTheCursor) {
  Load("abcde");
  // Nothing selected: Ctrl+C copies the item at the cursor; Ctrl+V twice pastes it twice.
  editor.click(1, false);
  editor.moveCursor(0);  // the cursor's own row
  ASSERT_TRUE(editor.handleKey(EditorKey::C, kModCtrl));
  EXPECT_EQ(Letters(editor.clipboard()), "b");
  editor.moveCursor(10);
  editor.handleKey(EditorKey::V, kModCtrl);
  editor.handleKey(EditorKey::V, kModCtrl);
  EXPECT_EQ(List(), "abcdebb");

  // Cut a range and paste it in front of the first item.
  editor.click(1, false);
  editor.click(2, true);
  ASSERT_TRUE(editor.handleKey(EditorKey::X, kModCtrl));
  EXPECT_EQ(List(), "adebb");
  EXPECT_EQ(Letters(editor.clipboard()), "bc");
  editor.moveCursor(-10);
  clock.advance(42);
  ASSERT_TRUE(editor.handleKey(EditorKey::V, kModCtrl));
  EXPECT_EQ(List(), "bcadebb");
  EXPECT_EQ(editor.cursor(), 2);
  EXPECT_EQ(editor.items()[0].stamp, 42u);

  // Copying nothing (cursor on the end row) keeps the clipboard.
  editor.moveCursor(100);
  EXPECT_FALSE(editor.handleKey(EditorKey::C, kModCtrl));
  EXPECT_EQ(Letters(editor.clipboard()), "bc");
  EXPECT_FALSE(editor.handleKey(EditorKey::X, kModCtrl));
  EXPECT_EQ(List(), "bcadebb");
}

TEST_F(EditorList, KeysNeedCtrlAloneAndAnIdleRecorder) {
  Load("abc");
  editor.click(0, false);
  EXPECT_FALSE(editor.handleKey(EditorKey::C));
  EXPECT_FALSE(editor.handleKey(EditorKey::C, kModCtrl | kModShift));
  EXPECT_FALSE(editor.handleKey(EditorKey::X, kModCtrl | kModAlt));
  EXPECT_FALSE(editor.handleKey(EditorKey::A, kModCtrl | kModWin));
  EXPECT_EQ(List(), "abc");
  EXPECT_TRUE(editor.clipboard().empty());

  editor.recorder().arm();
  EXPECT_FALSE(editor.handleKey(EditorKey::Delete));
  EXPECT_FALSE(editor.handleKey(EditorKey::Down));
  EXPECT_EQ(List(), "abc");
  EXPECT_EQ(editor.cursor(), 0);
  editor.recorder().stop();
  EXPECT_TRUE(editor.handleKey(EditorKey::Delete));
  EXPECT_EQ(List(), "bc");
}

TEST_F(EditorList, DragMovePositions) {
  struct Case {
    int from, drop;
    std::string list;
    int cursor;  // -1: unchanged
  } const cases[] = {
      {1, 1, "abcde", -1}, {1, 2, "abcde", -1},  // on itself or right after it
      {1, 0, "bacde", 0},  {1, 4, "acdbe", 3},   {1, 5, "acdeb", 4}, {4, 0, "eabcd", 0},
      {0, 5, "bcdea", 4},  {3, 1, "adbce", 1},   {0, 2, "bacde", 1}, {5, 0, "abcde", -1},
      {0, 6, "abcde", -1}, {-1, 0, "abcde", -1},  // outside
  };
  for (const auto& c : cases) {
    Load("abcde");
    editor.click(2, false);
    const bool moved = editor.dragMove(c.from, c.drop);
    EXPECT_EQ(List(), c.list) << c.from << "->" << c.drop;
    EXPECT_EQ(moved, c.cursor >= 0) << c.from << "->" << c.drop;
    EXPECT_EQ(editor.cursor(), c.cursor >= 0 ? c.cursor : 2) << c.from << "->" << c.drop;
    EXPECT_EQ(editor.modified(), moved);
  }
}

TEST_F(EditorList, EditingWaitsAndMovements) {
  editor.replaceMacro(
      u"w", MacroRunMode::OneTime,
      {MakeMacroItem({0x88, 10}), MakeMacroItem({0x80, 1, 0, 2, 0}), L('a'), MakeMacroItem({0x89, 0x2C, 0x01})}, {},
      std::nullopt);
  const size_t size = editor.macroSize();
  struct Case {
    uint32_t value;
    const char* bytes;
    size_t size;
  } const waits[] = {
      {255, "88 ff", size}, {256, "89 00 01", size + 1}, {65535, "89 ff ff", size + 1}, {0, "88 00", size}};
  for (const auto& w : waits) {
    ASSERT_TRUE(editor.editWait(0, w.value)) << w.value;
    EXPECT_EQ(toHex(editor.items()[0].bytes()), w.bytes);
    EXPECT_EQ(editor.macroSize(), w.size);
  }
  EXPECT_FALSE(editor.editWait(0, 65536));
  EXPECT_FALSE(editor.editWait(2, 5)) << "not a wait";
  EXPECT_FALSE(editor.editWait(4, 5));
  EXPECT_EQ(*WaitValue(editor.items()[3]), 300u);

  clock.advance(9);
  ASSERT_TRUE(editor.editMove(1, MoveValue{true, -3, 400}));
  EXPECT_EQ(toHex(editor.items()[1].bytes()), "c0 fd ff 90 01");
  EXPECT_EQ(editor.items()[1].stamp, 9u);
  const auto move = MoveValueOf(editor.items()[1]);
  ASSERT_TRUE(move);
  EXPECT_TRUE(move->absolute);
  EXPECT_EQ(move->x, -3);
  EXPECT_FALSE(editor.editMove(2, MoveValue{}));

  editor.moveCursor(100);
  ASSERT_TRUE(editor.insertMove(MoveValue{false, 5, -5}));
  EXPECT_EQ(toHex(editor.items().back().bytes()), "80 05 00 fb ff");
}

TEST_F(EditorList, ModeCyclesAndNameIsCut) {
  EXPECT_EQ(editor.mode(), MacroRunMode::OneTime);
  editor.cycleMode();
  EXPECT_EQ(editor.mode(), MacroRunMode::Loop);
  editor.cycleMode();
  EXPECT_EQ(editor.mode(), MacroRunMode::Firekey);
  editor.cycleMode();
  EXPECT_EQ(editor.mode(), MacroRunMode::OneTime);
  EXPECT_TRUE(editor.modified());
  editor.setName(u"a name of twenty chars");
  EXPECT_EQ(editor.name(), u"a name of twent");
}

TEST(EditorSpin, StepAndIntervalByHoldCount) {
  struct Case {
    int hold, step, interval;
  } const cases[] = {{0, 1, 128}, {5, 1, 128}, {6, 1, 32}, {10, 1, 32}, {11, 1, 24},  {60, 1, 24},   {61, 1, 16},
                     {80, 1, 16}, {81, 1, 8},  {90, 1, 8}, {91, 11, 8}, {100, 11, 8}, {101, 101, 2}, {110, 101, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpinStep(c.hold), c.step) << c.hold;
    EXPECT_EQ(SpinInterval(c.hold), c.interval) << c.hold;
  }
}

TEST_F(EditorFixture, SpinHeldLongReachesBigStepsAndStopsAt65535) {
  editor.replaceMacro(u"s", MacroRunMode::OneTime, {L('a'), MakeMacroItem({0x88, 250})}, {}, std::nullopt);
  editor.click(1, false);
  int interval = editor.spinStart(+1);
  EXPECT_EQ(interval, 128);
  EXPECT_EQ(*WaitValue(editor.items()[1]), 251u);
  std::vector<uint32_t> values;
  for (int i = 0; i < 1000 && interval > 0; ++i) {
    interval = editor.spinRepeat();
    values.push_back(*WaitValue(editor.items()[1]));
  }
  ASSERT_GT(values.size(), 200u);
  EXPECT_EQ(interval, 2) << "the held button keeps repeating every 2 ms";
  EXPECT_EQ(editor.holdCount(), kMaxHoldCount);
  EXPECT_EQ(values[4], 256u) << "five repeats of 1";  // 251 + 5
  EXPECT_EQ(toHex(editor.items()[1].bytes()), "89 ff ff");
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values[values.size() - 2], 65535u) << "held at the top";
  // Steps: 1 up to repeat 90, 11 up to 100, then 101 until the top.
  EXPECT_EQ(values[91] - values[90], 11u);
  EXPECT_EQ(values[101] - values[100], 101u);
  editor.spinStop();
  // One hold is one undo step.
  ASSERT_TRUE(editor.undo());
  EXPECT_EQ(*WaitValue(editor.items()[1]), 250u);
  EXPECT_FALSE(editor.modified());
}

TEST_F(EditorFixture, SpinDownStopsAtZeroAndNeedsAWaitAtTheCursor) {
  editor.replaceMacro(u"s", MacroRunMode::OneTime, {L('a'), MakeMacroItem({0x89, 0x02, 0x01})}, {}, std::nullopt);
  editor.click(0, false);
  EXPECT_EQ(editor.spinStart(-1), 0) << "the cursor is on a key";
  EXPECT_EQ(editor.spinRepeat(), 0);
  editor.click(1, false);
  int interval = editor.spinStart(-1);  // 258 -> 257
  for (int i = 0; i < 200 && interval > 0; ++i) interval = editor.spinRepeat();
  EXPECT_EQ(toHex(editor.items()[1].bytes()), "88 00");
}

TEST_F(EditorFixture, UndoAndRedoEveryChange) {
  Load("abc");
  std::vector<std::string> states = {"abc/test/8"};
  auto state = [&] {
    return List() + "/" + std::string(editor.name().begin(), editor.name().end()) + "/" +
           std::to_string(static_cast<int>(editor.mode()));
  };
  editor.click(1, false);
  editor.insertAtCursor(L('x'));
  states.push_back(state());
  editor.setName(u"renamed");
  states.push_back(state());
  editor.cycleMode();
  states.push_back(state());
  editor.dragMove(0, 4);
  states.push_back(state());
  editor.click(0, false);
  editor.click(1, true);
  editor.handleKey(EditorKey::X, kModCtrl);
  states.push_back(state());
  editor.editWait(0, 5);  // not a wait: no step
  editor.clear();
  states.push_back(state());
  ASSERT_EQ(states.back(), "/renamed/9");

  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(editor.handleKey(EditorKey::Z, kModCtrl));
    EXPECT_EQ(state(), states[i - 1]) << i;
  }
  EXPECT_FALSE(editor.undo());
  EXPECT_FALSE(editor.modified()) << "back where it was loaded";
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(editor.handleKey(EditorKey::Y, kModCtrl));
    EXPECT_EQ(state(), states[i]) << i;
  }
  EXPECT_FALSE(editor.redo());
  EXPECT_TRUE(editor.modified());

  // A new change after an undo drops the redo steps.
  editor.undo();
  editor.insertAtCursor(L('q'));
  EXPECT_FALSE(editor.canRedo());
  EXPECT_EQ(List(), "qca");
}

TEST_F(EditorFixture, UndoTakesBackAWholeRecording) {
  Load("a");
  RecorderOptions& options = editor.recorder().options();
  options.recordDelays = false;
  editor.recorder().arm();
  auto key = [&](uint16_t scan, bool down) { editor.onKey(KeyEvent{scan, ScanPrefix::None, 0, down, 0}); };
  key(0x44, true), key(0x44, false);                                     // start
  key(0x30, true), key(0x30, false), key(0x2E, true), key(0x2E, false);  // b c
  key(0x44, true), key(0x44, false);                                     // end
  key(0x44, true), key(0x44, false);                                     // start again
  key(0x20, true);                                                       // d
  ASSERT_EQ(editor.count(), 6);
  EXPECT_EQ(editor.cursor(), 5);
  editor.undo();
  EXPECT_EQ(editor.count(), 5) << "the second recording";
  editor.undo();
  EXPECT_EQ(editor.count(), 1) << "the first recording";
  editor.redo();
  EXPECT_EQ(editor.count(), 5);
}

TEST_F(EditorFixture, CapturedEventIsInsertedAtTheCursor) {
  Load("ab");
  editor.click(1, false);
  editor.recorder().startEventCapture();
  const auto out = editor.onMouse(MouseEvent{kMouseRightDown, 0, 0, 0, false, 0});
  EXPECT_EQ(out.insert.size(), 2u);
  EXPECT_EQ(editor.count(), 4);
  EXPECT_EQ(toHex(editor.items()[1].bytes()), "22");
  EXPECT_EQ(toHex(editor.items()[2].bytes()), "42");
  EXPECT_EQ(editor.cursor(), 3);
  EXPECT_TRUE(editor.recorder().idle());
}

TEST_F(EditorFixture, UndoHistoryIsBounded) {
  Load("");
  for (size_t i = 0; i < kUndoDepth + 50; ++i) editor.insertAtCursor(L('a'));
  size_t steps = 0;
  while (editor.undo()) ++steps;
  EXPECT_EQ(steps, kUndoDepth);
  EXPECT_EQ(editor.count(), 50);
  EXPECT_TRUE(editor.modified());
}

}  // namespace
}  // namespace qkal::macro
