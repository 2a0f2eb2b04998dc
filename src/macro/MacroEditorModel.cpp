#include "macro/MacroEditorModel.h"

#include <algorithm>

#include "settings/Format.h"

namespace qkal::macro {

MacroItem WaitItem(uint32_t ms) {
  ms = std::min(ms, kMaxWaitMs);
  if (ms < 256) return MakeMacroItem({kOpWaitShort, static_cast<uint8_t>(ms)});
  return MakeMacroItem({kOpWaitLong, static_cast<uint8_t>(ms & 0xFF), static_cast<uint8_t>(ms >> 8)});
}

std::optional<uint32_t> WaitValue(const MacroItem& item) {
  if (item.length == 2 && item.code[0] == kOpWaitShort) return item.code[1];
  if (item.length == 3 && item.code[0] == kOpWaitLong) return ReadU16(item, 1);
  return std::nullopt;
}

std::optional<MoveValue> MoveValueOf(const MacroItem& item) {
  if (item.length != 5 || (item.code[0] != kOpMove && item.code[0] != kOpMoveToSigned)) return std::nullopt;
  return MoveValue{item.code[0] == kOpMoveToSigned, ReadS16(item, 1), ReadS16(item, 3)};
}

std::u16string OverwritePrompt(std::u16string_view slotName, const settings::StringTable& strings) {
  return settings::formatTemplate(strings.text(settings::StringFamily::Msg, 30), slotName);
}

MacroEditorModel::MacroEditorModel(const platform::Clock& clock, RecorderOptions recorderOptions)
    : clock_(clock), recorder_(recorderOptions) {}

std::optional<std::pair<int, int>> MacroEditorModel::selectedItems() const {
  if (selFirst_ < 0 || selLast_ < 0) return std::nullopt;
  const int first = std::min(selFirst_, selLast_);
  const int last = std::min(std::max(selFirst_, selLast_), count() - 1);
  if (first > last) return std::nullopt;
  return std::pair{first, last};
}

std::u16string MacroEditorModel::freeMemoryText(const settings::StringTable& strings) const {
  if (!freeMemory_) return {};
  return settings::formatTemplate(strings.text(settings::StringFamily::Msg, 9), *freeMemory_);
}

uint32_t MacroEditorModel::stamp() const { return static_cast<uint32_t>(clock_.nowMs()); }

// ---- undo -------------------------------------------------------------------------------

MacroEditorModel::Snapshot MacroEditorModel::snapshot() const {
  return Snapshot{items_, name_, mode_, cursor_, selFirst_, selLast_, revision_};
}

void MacroEditorModel::restore(const Snapshot& s) {
  items_ = s.items;
  name_ = s.name;
  mode_ = s.mode;
  cursor_ = std::clamp(s.cursor, 0, count());
  selFirst_ = s.selFirst;
  selLast_ = s.selLast;
  revision_ = s.revision;
  macroSize_ = MacroSize(items_);
  anchor_.reset();
}

void MacroEditorModel::beginChange(GroupKind group, uint32_t groupNumber) {
  const bool joins =
      group != GroupKind::None && group == lastGroup_ && groupNumber == lastGroupNumber_ && !undo_.empty();
  if (!joins) {
    undo_.push_back(snapshot());
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  }
  lastGroup_ = group;
  lastGroupNumber_ = groupNumber;
  redo_.clear();
}

void MacroEditorModel::endChange() {
  revision_ = nextRevision_++;
  macroSize_ = MacroSize(items_);
}

bool MacroEditorModel::undo() {
  if (undo_.empty()) return false;
  redo_.push_back(snapshot());
  restore(undo_.back());
  undo_.pop_back();
  lastGroup_ = GroupKind::None;
  return true;
}

bool MacroEditorModel::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(snapshot());
  restore(redo_.back());
  redo_.pop_back();
  lastGroup_ = GroupKind::None;
  return true;
}

// ---- list editing -----------------------------------------------------------------------

bool MacroEditorModel::insertAtCursor(const MacroItem& item) {
  return insertAtCursor(std::span<const MacroItem>(&item, 1));
}

bool MacroEditorModel::insertAtCursor(std::span<const MacroItem> items) {
  if (cursor_ < 0 || cursor_ > count() || items.empty()) return false;
  beginChange();
  const uint32_t now = stamp();
  std::vector<MacroItem> stamped(items.begin(), items.end());
  for (auto& item : stamped) item.stamp = now;
  items_.insert(items_.begin() + cursor_, stamped.begin(), stamped.end());
  cursor_ += static_cast<int>(stamped.size());
  clearSelection();
  endChange();
  return true;
}

void MacroEditorModel::appendRecorded(std::span<const MacroItem> items, uint32_t recordingNumber) {
  if (items.empty()) return;
  beginChange(GroupKind::Recording, recordingNumber);
  for (MacroItem item : items) {
    item.stamp = 0;
    items_.push_back(item);
  }
  cursor_ = count() - 1;
  endChange();
}

void MacroEditorModel::pullCursorBack() {
  // The cursor stays a valid insertion position even when the list becomes empty.
  if (cursor_ > count() - 1) cursor_ = std::max(count() - 1, 0);
}

bool MacroEditorModel::removeAt(int index) {
  if (index < 0 || index >= count()) return false;
  beginChange();
  items_.erase(items_.begin() + index);
  pullCursorBack();
  clearSelection();
  endChange();
  return true;
}

bool MacroEditorModel::removeRange(int first, int last) {
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, count() - 1);
  if (first > last) return false;
  beginChange();
  items_.erase(items_.begin() + first, items_.begin() + last + 1);
  pullCursorBack();
  clearSelection();
  endChange();
  return true;
}

void MacroEditorModel::moveCursor(int delta) {
  cursor_ = static_cast<int>(std::clamp<int64_t>(int64_t{cursor_} + delta, 0, count()));
  selFirst_ = selLast_ = cursor_;
  anchor_ = cursor_;
}

void MacroEditorModel::clear() {
  beginChange();
  items_.clear();
  cursor_ = 0;
  clearSelection();
  endChange();
}

// ---- keys and mouse ---------------------------------------------------------------------

bool MacroEditorModel::handleKey(EditorKey key, uint8_t modifiers) {
  if (!recorder_.idle()) return false;
  switch (key) {
    case EditorKey::Delete:
      return deleteSelection();
    case EditorKey::Up:
      moveCursor(-1);
      return true;
    case EditorKey::Down:
      moveCursor(1);
      return true;
    default:
      break;
  }
  if ((modifiers & kModCtrl) == 0 || (modifiers & (kModShift | kModAlt | kModWin)) != 0) return false;
  switch (key) {
    case EditorKey::A:
      return selectAll();
    case EditorKey::C:
      return copy();
    case EditorKey::X:
      return cut();
    case EditorKey::V:
      return paste();
    case EditorKey::Z:
      return undo();
    case EditorKey::Y:
      return redo();
    default:
      return false;
  }
}

bool MacroEditorModel::deleteSelection() {
  if (const auto range = selectedItems()) return removeRange(range->first, range->second);
  return removeAt(cursor_);
}

bool MacroEditorModel::selectAll() {
  if (items_.empty()) return false;
  selFirst_ = 0;
  selLast_ = count() - 1;
  return true;
}

bool MacroEditorModel::copy() {
  auto range = selectedItems();
  if (!range && cursor_ >= 0 && cursor_ < count()) range = std::pair{cursor_, cursor_};
  // Nothing to copy leaves the clipboard as it was.
  if (!range) return false;
  clipboard_.assign(items_.begin() + range->first, items_.begin() + range->second + 1);
  return true;
}

bool MacroEditorModel::cut() {
  auto range = selectedItems();
  if (!range && cursor_ >= 0 && cursor_ < count()) range = std::pair{cursor_, cursor_};
  if (!range || !copy()) return false;
  return removeRange(range->first, range->second);
}

bool MacroEditorModel::paste() { return insertAtCursor(clipboard_); }

void MacroEditorModel::click(int row, bool shift) {
  if (row < 0 || row > count()) return;
  if (shift) {
    const int from = anchor_.value_or(cursor_);
    selFirst_ = std::min(from, row);
    selLast_ = std::max(from, row);
    return;
  }
  selFirst_ = selLast_ = row;
  cursor_ = row;
  anchor_ = row;
}

bool MacroEditorModel::dragMove(int from, int drop) {
  if (from < 0 || from >= count() || drop < 0 || drop > count()) return false;
  if (drop == from || drop == from + 1) return false;
  beginChange();
  const MacroItem item = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  const int target = drop > from ? drop - 1 : drop;
  items_.insert(items_.begin() + target, item);
  cursor_ = target;
  clearSelection();
  endChange();
  return true;
}

// ---- inserting and editing items --------------------------------------------------------

bool MacroEditorModel::insertDelay() { return insertAtCursor(WaitItem(1)); }

bool MacroEditorModel::insertMove(const MoveValue& move) {
  return insertAtCursor(MoveItem(move.absolute, move.x, move.y));
}

bool MacroEditorModel::editWait(int index, uint32_t ms) {
  if (index < 0 || index >= count() || ms > kMaxWaitMs) return false;
  if (!WaitValue(items_[static_cast<size_t>(index)])) return false;
  beginChange();
  MacroItem item = WaitItem(ms);
  item.stamp = stamp();
  items_[static_cast<size_t>(index)] = item;
  endChange();
  return true;
}

bool MacroEditorModel::editMove(int index, const MoveValue& move) {
  if (index < 0 || index >= count()) return false;
  if (!MoveValueOf(items_[static_cast<size_t>(index)])) return false;
  beginChange();
  MacroItem item = MoveItem(move.absolute, move.x, move.y);
  item.stamp = stamp();
  items_[static_cast<size_t>(index)] = item;
  endChange();
  return true;
}

// ---- spin buttons -----------------------------------------------------------------------

bool MacroEditorModel::spinChange() {
  if (cursor_ < 0 || cursor_ >= count()) return false;
  MacroItem& current = items_[static_cast<size_t>(cursor_)];
  const auto value = WaitValue(current);
  if (!value) return false;
  const int64_t next =
      std::clamp<int64_t>(int64_t{*value} + int64_t{spinDirection_} * SpinStep(holdCount_), 0, kMaxWaitMs);
  if (next == *value) return true;  // at a bound: nothing changes, the button may stay held
  beginChange(GroupKind::Spin, spinNumber_);
  MacroItem item = WaitItem(static_cast<uint32_t>(next));
  item.stamp = current.stamp;
  current = item;
  endChange();
  return true;
}

int MacroEditorModel::spinStart(int direction) {
  spinDirection_ = direction < 0 ? -1 : 1;
  holdCount_ = 0;
  ++spinNumber_;
  if (!spinChange()) {
    spinDirection_ = 0;
    return 0;
  }
  return SpinInterval(holdCount_);
}

int MacroEditorModel::spinRepeat() {
  if (spinDirection_ == 0) return 0;
  holdCount_ = std::min(holdCount_ + 1, kMaxHoldCount);
  if (!spinChange()) {
    spinStop();
    return 0;
  }
  return SpinInterval(holdCount_);
}

void MacroEditorModel::spinStop() {
  spinDirection_ = 0;
  holdCount_ = 0;
}

// ---- name and mode ----------------------------------------------------------------------

void MacroEditorModel::cycleMode() {
  switch (mode_) {
    case MacroRunMode::OneTime:
      setMode(MacroRunMode::Loop);
      break;
    case MacroRunMode::Loop:
      setMode(MacroRunMode::Firekey);
      break;
    case MacroRunMode::Firekey:
      setMode(MacroRunMode::OneTime);
      break;
  }
}

void MacroEditorModel::setMode(MacroRunMode mode) {
  if (mode == mode_) return;
  beginChange();
  mode_ = mode;
  endChange();
}

void MacroEditorModel::setName(std::u16string_view name) {
  name = name.substr(0, kMaxTypedMacroName);
  if (name == name_) return;
  beginChange();
  name_ = std::u16string(name);
  endChange();
}

// ---- recorder ---------------------------------------------------------------------------

RecorderOutput MacroEditorModel::apply(RecorderOutput out) {
  if (!out.insert.empty()) insertAtCursor(out.insert);
  if (!out.append.empty()) appendRecorded(out.append, recorder_.recordingNumber());
  return out;
}

RecorderOutput MacroEditorModel::onKey(const KeyEvent& event) { return apply(recorder_.onKey(event)); }

RecorderOutput MacroEditorModel::onMouse(const MouseEvent& event) { return apply(recorder_.onMouse(event)); }

}  // namespace qkal::macro
