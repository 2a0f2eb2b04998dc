#pragma once
// The macro editor without its window: the instruction list, cursor, selection, private
// clipboard, name, run mode, where the macro came from, whether it changed, its size, the free
// macro memory, and every operation the window dispatches to (keys, clicks, drags, item edits,
// the wait spin buttons, undo and redo, recording, load, save and write to the mouse).
//
// Positions: the cursor runs from 0 to count(); count() is the "-- End --" row after the last
// item. A selection is an inclusive range of rows; rows past the last item select nothing.
//
// Not thread-safe: the window thread owns it. Device writes and reads run on a worker over a copy
// (SlotWriteJob) or into a macro built aside (StoredMacro), which the window thread then hands
// back with finishSlotWrite / finishSlotRead.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macro/InputEvents.h"
#include "macro/MacroFile.h"
#include "macro/MacroItem.h"
#include "macro/MacroStoreInterface.h"
#include "macro/Recorder.h"
#include "platform/clock/Clock.h"
#include "settings/Strings.h"

namespace qkal::macro {

// Longest name the user can type ("Macro name"), in UTF-16 units.
inline constexpr size_t kMaxTypedMacroName = 15;
// Longest name a rename may give a macro that is to be stored in the mouse: a character of the
// name counts two bytes against the memory left once the macro is stored (`free`, which may be
// negative when it does not fit), at most 15 bytes of it, and the name never passes 15 units.
// 0 or less: the name cannot be changed.
inline int MacroNameLimit(size_t currentLength, int64_t free) {
  const int64_t limit = static_cast<int64_t>(currentLength) + std::min<int64_t>(30, free) / 2;
  return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(kMaxTypedMacroName), limit));
}
// Largest wait the editor stores (one 0x89 instruction).
inline constexpr uint32_t kMaxWaitMs = 0xFFFF;
// holdCount stops growing here.
inline constexpr int kMaxHoldCount = 110;
// Undo steps kept; the oldest are dropped beyond it.
inline constexpr size_t kUndoDepth = 200;

// Change of the wait per repeat of a held spin button: 1, then 11 from holdCount 91, 101 from 101.
constexpr int SpinStep(int holdCount) { return holdCount <= 90 ? 1 : holdCount <= 100 ? 11 : 101; }
// Milliseconds to the next repeat of a held spin button.
constexpr int SpinInterval(int holdCount) {
  return holdCount <= 5     ? 128
         : holdCount <= 10  ? 32
         : holdCount <= 60  ? 24
         : holdCount <= 80  ? 16
         : holdCount <= 100 ? 8
                            : 2;
}

// The wait item for `ms` (0 to 65535): 0x88 below 256, 0x89 from 256.
MacroItem WaitItem(uint32_t ms);
// The milliseconds of a wait item (0x88 or 0x89); nothing for another item.
std::optional<uint32_t> WaitValue(const MacroItem& item);
struct MoveValue {
  bool absolute = false;  // 0xC0 rather than 0x80
  int16_t x = 0, y = 0;
};
// The operands of a movement item (0x80 or 0xC0); nothing for another item.
std::optional<MoveValue> MoveValueOf(const MacroItem& item);

// Keys the list reacts to; the letters are taken with Ctrl only.
enum class EditorKey : uint8_t { Delete, Up, Down, A, C, X, V, Z, Y };
enum KeyModifier : uint8_t { kModShift = 0x01, kModCtrl = 0x02, kModAlt = 0x04, kModWin = 0x08 };

enum class EditorSaveStatus : uint8_t {
  Saved,         // written to the macro file
  NotModified,   // nothing to save
  NoTarget,      // neither a file nor a slot: the window offers "Save to macro list" instead
  FileFailed,    // the file could not be written; the macro stays modified
  SlotWriteDue,  // came from a slot: run the returned job on a worker
};

// A macro's copy for a write to the mouse, made on the window thread and run on a worker.
struct SlotWriteJob {
  int slot = -1;
  std::u16string name;
  MacroRunMode mode = MacroRunMode::OneTime;
  std::vector<MacroItem> items;
  uint64_t revision = 0;  // the editor's revision the copy was taken from
};

struct SlotWriteResult {
  StoreStatus status = StoreStatus::DeviceError;
  int64_t freeMemory = 0;  // after the write
};

struct SaveOutcome {
  EditorSaveStatus status = EditorSaveStatus::NotModified;
  MacroFileStatus fileStatus = MacroFileStatus::Ok;  // with Saved and FileFailed
  std::optional<SlotWriteJob> slotJob;               // with SlotWriteDue
};

// Runs a slot write (on the calling thread), publishing progress; the free memory after it.
SlotWriteResult RunSlotWrite(const SlotWriteJob& job, MacroStore& store, MacroProgress& progress);
// The same on a worker thread. `store` and `progress` must outlive the future.
std::future<SlotWriteResult> StartSlotWrite(SlotWriteJob job, MacroStore& store, MacroProgress& progress);

struct SlotReadResult {
  StoreStatus status = StoreStatus::DeviceError;
  int slot = -1;
  StoredMacro macro;
};
SlotReadResult RunSlotRead(int slot, MacroStore& store, MacroProgress& progress);
std::future<SlotReadResult> StartSlotRead(int slot, MacroStore& store, MacroProgress& progress);

// "Overwrite macro '%s' ?" with a slot's name, asked before a write to the mouse.
std::u16string OverwritePrompt(std::u16string_view slotName,
                               const settings::StringTable& strings = settings::defaultStrings());

class MacroEditorModel {
 public:
  explicit MacroEditorModel(const platform::Clock& clock = platform::systemClock(),
                            RecorderOptions recorderOptions = {});

  // ---- state ----
  std::span<const MacroItem> items() const { return items_; }
  int count() const { return static_cast<int>(items_.size()); }
  int cursor() const { return cursor_; }
  int selectionFirst() const { return selFirst_; }
  int selectionLast() const { return selLast_; }
  // The selected items: the selection cut to the list; empty when none.
  std::optional<std::pair<int, int>> selectedItems() const;
  std::span<const MacroItem> clipboard() const { return clipboard_; }
  const std::u16string& name() const { return name_; }
  MacroRunMode mode() const { return mode_; }
  const std::filesystem::path& filePath() const { return filePath_; }
  std::optional<int> sourceSlot() const { return sourceSlot_; }
  bool modified() const { return revision_ != savedRevision_; }
  // Item lengths + 34.
  size_t macroSize() const { return macroSize_; }
  std::optional<int64_t> freeMemory() const { return freeMemory_; }
  // "free memory: %d bytes"; empty before the free memory is known.
  std::u16string freeMemoryText(const settings::StringTable& strings = settings::defaultStrings()) const;
  int holdCount() const { return holdCount_; }
  // Changes with every edit; equal revisions mean equal macros.
  uint64_t revision() const { return revision_; }

  // ---- list editing (each marks the macro modified and recomputes its size) ----
  // Inserts before the item at the cursor with the current tick as stamp; the cursor moves past
  // the new items and the selection clears. Nothing happens with the cursor outside 0..count.
  bool insertAtCursor(const MacroItem& item);
  bool insertAtCursor(std::span<const MacroItem> items);
  // The recorder's items, to the end with stamp 0; the cursor goes to the last item. The items of
  // one recording are one undo step.
  void appendRecorded(std::span<const MacroItem> items, uint32_t recordingNumber);
  bool removeAt(int index);
  // Removes the items first..last (cut to the list) as one step.
  bool removeRange(int first, int last);
  // Cursor to cursor + delta within 0..count; the selection becomes that row.
  void moveCursor(int delta);
  // "Clear": empties the list.
  void clear();

  // ---- keys and mouse (keys only while the recorder is idle) ----
  bool handleKey(EditorKey key, uint8_t modifiers = 0);
  bool deleteSelection();  // Delete
  bool selectAll();        // Ctrl+A
  bool copy();             // Ctrl+C: the selection, or the item at the cursor
  bool cut();              // Ctrl+X
  bool paste();            // Ctrl+V
  // A click selects the row and puts the cursor on it; with Shift it selects from the row
  // clicked before (or the cursor) to this one.
  void click(int row, bool shift);
  // Moves item `from` before row `drop` (0..count); the cursor ends on the moved item. Dropping
  // on the item itself or right after it changes nothing.
  bool dragMove(int from, int drop);

  // ---- inserting and editing items ----
  bool insertDelay();  // "Insert delay instruction": 1 ms
  bool insertMove(const MoveValue& move);
  // A wait's new value, 0 to 65535; false for another item or a value out of range.
  bool editWait(int index, uint32_t ms);
  bool editMove(int index, const MoveValue& move);

  // ---- wait spin buttons: change the wait at the cursor while held ----
  // Press (direction +1 or -1): the first change; returns the milliseconds to the first repeat,
  // or 0 when the cursor is not on a wait.
  int spinStart(int direction);
  // A repeat: the next change; returns the milliseconds to the next repeat (0: stop).
  int spinRepeat();
  void spinStop();

  // ---- name and mode ----
  void cycleMode();  // 8 -> 9 -> 10 -> 8
  void setMode(MacroRunMode mode);
  // A typed name, cut to 15 units.
  void setName(std::u16string_view name);

  // ---- undo ----
  bool undo();
  bool redo();
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }

  // ---- recorder ----
  Recorder& recorder() { return recorder_; }
  const Recorder& recorder() const { return recorder_; }
  // Feeds an event to the recorder and applies what it produced to the list.
  RecorderOutput onKey(const KeyEvent& event);
  RecorderOutput onMouse(const MouseEvent& event);
  RecorderOutput apply(RecorderOutput out);

  // ---- where the macro comes from and goes to ----
  // Replaces the macro (a file loaded, a slot read, a new macro): selection and cursor cleared,
  // not modified, no undo history.
  void replaceMacro(std::u16string name, MacroRunMode mode, std::vector<MacroItem> items,
                    std::filesystem::path filePath, std::optional<int> sourceSlot);
  // "New macro": an empty list, mode one time, no name and no source.
  void newMacro();
  // Loads a ".mf" file; the editor is left as it was when the file cannot be read.
  MacroFileStatus loadFile(const std::filesystem::path& path);
  // Save: to the file the macro came from, or (a slot's macro) a job for a worker.
  SaveOutcome save();
  // Writes the macro to `path`, which becomes its file.
  MacroFileStatus saveAs(const std::filesystem::path& path);
  // Export: writes a copy to `path`; the macro's own file and state stay as they are.
  MacroFileStatus exportFile(const std::filesystem::path& path) const;
  // "Save to macro list": names the macro `name` (as typed) and writes it into the library
  // folder as "<seconds>.mf". A file of that name already there is never overwritten: the next
  // free number is taken. `written` receives the file's path.
  MacroFileStatus saveToLibrary(const std::filesystem::path& folder, std::u16string_view name, int64_t seconds,
                                std::filesystem::path* written = nullptr);
  // A copy of the macro for a write into `slot`.
  SlotWriteJob prepareSlotWrite(int slot) const;
  // The worker's result: on success the macro now is that slot's and counts as saved (unless it
  // was edited meanwhile); the free memory is updated either way.
  void finishSlotWrite(const SlotWriteJob& job, const SlotWriteResult& result);
  // A slot read by a worker replaces the macro; false (editor unchanged) when it failed.
  bool finishSlotRead(SlotReadResult result);
  void refreshFreeMemory(const MacroStore& store);
  // The free memory a store reported elsewhere (a worker); nothing while no mouse is loaded.
  void setFreeMemory(std::optional<int64_t> bytes) { freeMemory_ = bytes; }

 private:
  struct Snapshot {
    std::vector<MacroItem> items;
    std::u16string name;
    MacroRunMode mode;
    int cursor, selFirst, selLast;
    uint64_t revision;
  };
  enum class GroupKind : uint8_t { None, Recording, Spin };

  // Every change goes through these two: the first saves the state for undo (once per group),
  // the second gives the new revision and the size.
  void beginChange(GroupKind group = GroupKind::None, uint32_t groupNumber = 0);
  void endChange();
  Snapshot snapshot() const;
  void restore(const Snapshot& s);
  uint32_t stamp() const;
  void pullCursorBack();
  void clearSelection() { selFirst_ = selLast_ = -1; }
  bool spinChange();

  const platform::Clock& clock_;
  Recorder recorder_;
  std::vector<MacroItem> items_;
  int cursor_ = 0;
  int selFirst_ = -1, selLast_ = -1;
  std::optional<int> anchor_;
  std::vector<MacroItem> clipboard_;
  std::u16string name_;
  MacroRunMode mode_ = MacroRunMode::OneTime;
  std::filesystem::path filePath_;
  std::optional<int> sourceSlot_;
  size_t macroSize_ = 34;
  std::optional<int64_t> freeMemory_;
  int holdCount_ = 0;
  int spinDirection_ = 0;
  uint32_t spinNumber_ = 0;

  uint64_t revision_ = 0, savedRevision_ = 0, nextRevision_ = 1;
  std::vector<Snapshot> undo_, redo_;
  GroupKind lastGroup_ = GroupKind::None;
  uint32_t lastGroupNumber_ = 0;
};

}  // namespace qkal::macro
