#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "base/Hex.h"
#include "macro/MacroEditorModel.h"

namespace qkal::macro {
namespace fs = std::filesystem;
namespace {

struct TempDir {
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("qkal-editor-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// A store that keeps macros in a map and records how it was called.
class FakeStore final : public MacroStore {
 public:
  StoreStatus writeStatus = StoreStatus::Ok;
  StoreStatus readStatus = StoreStatus::Ok;
  int64_t free = 1000;
  std::map<int, StoredMacro> slots;
  std::thread::id writerThread;
  std::vector<double> fractions;

  StoreStatus writeToSlot(int slot, std::u16string_view name, MacroRunMode mode, std::span<const MacroItem> items,
                          const ProgressCallback& progress) override {
    writerThread = std::this_thread::get_id();
    progress(0.25);
    progress(7.0);
    if (writeStatus != StoreStatus::Ok) return writeStatus;
    slots[slot] = StoredMacro{std::u16string(name), mode, std::vector<MacroItem>(items.begin(), items.end())};
    free -= static_cast<int64_t>(MacroSize(items));
    return StoreStatus::Ok;
  }
  StoreStatus readSlot(int slot, StoredMacro& out, const ProgressCallback& progress) override {
    progress(0.5);
    if (readStatus != StoreStatus::Ok) return readStatus;
    const auto it = slots.find(slot);
    if (it == slots.end()) return StoreStatus::InvalidSlot;
    out = it->second;
    return StoreStatus::Ok;
  }
  int64_t freeMemory() const override { return free; }
};

std::vector<MacroItem> Items(std::initializer_list<std::initializer_list<uint8_t>> list) {
  std::vector<MacroItem> out;
  for (auto code : list) out.push_back(MakeMacroItem(code));
  return out;
}

TEST(EditorFiles, SaveAndLoadRoundTrip) {
  TempDir dir;
  const fs::path path = dir.path / "jump.mf";
  MacroEditorModel editor;
  editor.setName(u"Jump");
  editor.cycleMode();
  editor.insertAtCursor(Items({{0x83, 0x2C}, {0x88, 0x32}, {0x84, 0x2C}}));
  ASSERT_EQ(editor.save().status, EditorSaveStatus::NoTarget) << "a new macro has nowhere to go";
  EXPECT_TRUE(editor.modified());
  ASSERT_EQ(editor.saveAs(path), MacroFileStatus::Ok);
  EXPECT_FALSE(editor.modified());
  EXPECT_EQ(editor.filePath(), path);

  editor.editWait(1, 300);
  const SaveOutcome saved = editor.save();
  EXPECT_EQ(saved.status, EditorSaveStatus::Saved);
  EXPECT_FALSE(editor.modified());

  MacroEditorModel loaded;
  loaded.insertAtCursor(Items({{0x21}}));
  ASSERT_EQ(loaded.loadFile(path), MacroFileStatus::Ok);
  EXPECT_EQ(loaded.name(), u"Jump");
  EXPECT_EQ(loaded.mode(), MacroRunMode::Loop);
  ASSERT_EQ(loaded.count(), 3);
  EXPECT_EQ(toHex(loaded.items()[1].bytes()), "89 2c 01");
  EXPECT_FALSE(loaded.modified());
  EXPECT_FALSE(loaded.canUndo()) << "a loaded macro starts a new history";
  EXPECT_EQ(loaded.macroSize(), 2u + 3u + 2u + 34u);

  // Not modified: Save writes nothing (the file, removed meanwhile, does not come back).
  fs::remove(path);
  EXPECT_EQ(editor.save().status, EditorSaveStatus::NotModified);
  EXPECT_FALSE(fs::exists(path));
}

TEST(EditorFiles, FailuresLeaveTheEditorAsItWas) {
  TempDir dir;
  MacroEditorModel editor;
  editor.setName(u"Keep");
  editor.insertAtCursor(Items({{0x83, 0x04}}));

  std::ofstream(dir.path / "bad.mf", std::ios::binary) << "_@_XX6.2_ and more bytes";
  std::ofstream(dir.path / "text.txt", std::ios::binary) << "anything at all";
  EXPECT_EQ(editor.loadFile(dir.path / "bad.mf"), MacroFileStatus::InvalidFormat);
  EXPECT_EQ(editor.loadFile(dir.path / "text.txt"), MacroFileStatus::NotMacroFile);
  EXPECT_EQ(editor.loadFile(dir.path / "missing.mf"), MacroFileStatus::OpenFailed);
  EXPECT_EQ(editor.name(), u"Keep");
  EXPECT_EQ(editor.count(), 1);
  EXPECT_TRUE(editor.modified());

  // A save that cannot be written keeps the macro modified.
  const fs::path folder = dir.path / "gone";
  fs::create_directories(folder);
  ASSERT_EQ(editor.saveAs(folder / "m.mf"), MacroFileStatus::Ok);
  editor.insertAtCursor(Items({{0x84, 0x04}}));
  fs::remove_all(folder);
  const SaveOutcome out = editor.save();
  EXPECT_EQ(out.status, EditorSaveStatus::FileFailed);
  EXPECT_NE(out.fileStatus, MacroFileStatus::Ok);
  EXPECT_TRUE(editor.modified());
}

TEST(EditorFiles, LibrarySavesNeverOverwriteAndExportLeavesTheSource) {
  TempDir dir;
  MacroEditorModel editor;
  editor.insertAtCursor(Items({{0x21}}));
  fs::path first, second;
  ASSERT_EQ(editor.saveToLibrary(dir.path, u"First macro name is long", 1700000000, &first), MacroFileStatus::Ok);
  EXPECT_EQ(first.filename(), fs::path("1700000000.mf"));
  EXPECT_EQ(editor.name(), u"First macro nam");
  EXPECT_FALSE(editor.modified());
  editor.newMacro();
  editor.insertAtCursor(Items({{0x41}}));
  // Saved within the same second: a file of its own.
  ASSERT_EQ(editor.saveToLibrary(dir.path, u"Second", 1700000000, &second), MacroFileStatus::Ok);
  EXPECT_EQ(second.filename(), fs::path("1700000001.mf"));
  MacroEditorModel check;
  ASSERT_EQ(check.loadFile(first), MacroFileStatus::Ok);
  EXPECT_EQ(check.name(), u"First macro nam");
  ASSERT_EQ(check.loadFile(second), MacroFileStatus::Ok);
  EXPECT_EQ(check.name(), u"Second");

  editor.insertAtCursor(Items({{0x61}}));
  ASSERT_EQ(editor.exportFile(dir.path / "Second_2026-12-12.mf"), MacroFileStatus::Ok);
  EXPECT_EQ(editor.filePath(), second);
  EXPECT_TRUE(editor.modified());
  ASSERT_EQ(check.loadFile(dir.path / "Second_2026-12-12.mf"), MacroFileStatus::Ok);
  EXPECT_EQ(check.count(), 2);
}

TEST(EditorSlots, SaveOfASlotMacroRunsOnAWorker) {
  FakeStore store;
  MacroProgress progress;
  MacroEditorModel editor;
  editor.refreshFreeMemory(store);
  EXPECT_EQ(editor.freeMemoryText(), u"free memory: 1000 bytes");
  editor.replaceMacro(u"Slot", MacroRunMode::Firekey, Items({{0x21}, {0x41}}), {}, 7);
  EXPECT_EQ(editor.save().status, EditorSaveStatus::NotModified);

  editor.insertAtCursor(Items({{0x88, 0x05}}));
  SaveOutcome out = editor.save();
  ASSERT_EQ(out.status, EditorSaveStatus::SlotWriteDue);
  ASSERT_TRUE(out.slotJob);
  EXPECT_EQ(out.slotJob->slot, 7);
  auto future = StartSlotWrite(*out.slotJob, store, progress);
  const SlotWriteResult result = future.get();
  EXPECT_EQ(result.status, StoreStatus::Ok);
  EXPECT_NE(store.writerThread, std::this_thread::get_id());
  EXPECT_FALSE(progress.active.load());
  EXPECT_EQ(progress.fraction.load(), 1.0);
  EXPECT_TRUE(editor.modified()) << "until the window thread takes the result";
  editor.finishSlotWrite(*out.slotJob, result);
  EXPECT_FALSE(editor.modified());
  EXPECT_EQ(editor.freeMemory(), 1000 - static_cast<int64_t>(2 + 2 + 34));
  ASSERT_TRUE(store.slots.count(7));
  EXPECT_EQ(store.slots[7].name, u"Slot");
  EXPECT_EQ(store.slots[7].mode, MacroRunMode::Firekey);
  EXPECT_EQ(store.slots[7].items.size(), 3u);
}

TEST(EditorSlots, LackOfSpaceKeepsTheMacroModified) {
  FakeStore store;
  store.writeStatus = StoreStatus::LackOfSpace;
  store.free = 12;
  MacroProgress progress;
  MacroEditorModel editor;
  editor.insertAtCursor(Items({{0x21}}));
  const SlotWriteJob job = editor.prepareSlotWrite(3);
  const SlotWriteResult result = RunSlotWrite(job, store, progress);
  EXPECT_EQ(StoreStatusMessage(result.status), u"Lack of space !!");
  editor.finishSlotWrite(job, result);
  EXPECT_TRUE(editor.modified());
  EXPECT_FALSE(editor.sourceSlot().has_value());
  EXPECT_EQ(editor.freeMemory(), 12);
  EXPECT_FALSE(progress.active.load());
  EXPECT_EQ(StoreStatusMessage(StoreStatus::NoDevice), u"No device !!");
  EXPECT_EQ(StoreStatusMessage(StoreStatus::DeviceError), u"error");
}

TEST(EditorSlots, EditsDuringAWriteStayModified) {
  FakeStore store;
  MacroProgress progress;
  MacroEditorModel editor;
  editor.insertAtCursor(Items({{0x21}}));
  const SlotWriteJob job = editor.prepareSlotWrite(4);  // written to a slot from the memory list
  editor.insertAtCursor(Items({{0x41}}));               // while the worker runs
  editor.finishSlotWrite(job, RunSlotWrite(job, store, progress));
  EXPECT_EQ(editor.sourceSlot(), 4) << "the macro is now that slot's";
  EXPECT_TRUE(editor.modified());
  editor.undo();
  EXPECT_FALSE(editor.modified()) << "back to what the slot holds";
  EXPECT_EQ(editor.save().status, EditorSaveStatus::NotModified);
}

TEST(EditorSlots, ReadingASlotReplacesTheMacro) {
  FakeStore store;
  store.slots[2] = StoredMacro{u"Stored", MacroRunMode::Loop, Items({{0x83, 0x04}, {0x84, 0x04}})};
  MacroProgress progress;
  MacroEditorModel editor;
  editor.insertAtCursor(Items({{0x21}, {0x41}, {0x61}}));

  EXPECT_FALSE(editor.finishSlotRead(StartSlotRead(9, store, progress).get()));
  EXPECT_EQ(editor.count(), 3) << "a failed read changes nothing";

  ASSERT_TRUE(editor.finishSlotRead(StartSlotRead(2, store, progress).get()));
  EXPECT_EQ(editor.name(), u"Stored");
  EXPECT_EQ(editor.mode(), MacroRunMode::Loop);
  EXPECT_EQ(editor.count(), 2);
  EXPECT_EQ(editor.cursor(), 0);
  EXPECT_EQ(editor.sourceSlot(), 2);
  EXPECT_FALSE(editor.modified());
  EXPECT_EQ(editor.macroSize(), 38u);
  EXPECT_EQ(OverwritePrompt(u"Stored"), u"Overwrite macro 'Stored' ?");
}

}  // namespace
}  // namespace qkal::macro
