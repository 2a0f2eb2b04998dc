// Where the editor's macro comes from and where it goes: macro files, and slots of the mouse's
// macro memory through the store (on worker threads).
#include <utility>

#include "macro/MacroEditorModel.h"

namespace qkal::macro {

std::u16string StoreStatusMessage(StoreStatus status, const settings::StringTable& strings) {
  using settings::StringFamily;
  switch (status) {
    case StoreStatus::Ok:
      return {};
    case StoreStatus::LackOfSpace:
      return std::u16string(strings.text(StringFamily::Msg, 19));
    case StoreStatus::NoDevice:
      return std::u16string(strings.text(StringFamily::Msg, 10));
    case StoreStatus::InvalidSlot:
    case StoreStatus::DeviceError:
      break;
  }
  return u"error";
}

namespace {

// Marks the progress active for the lifetime of an operation, and finished at its end however
// it ends.
class ProgressScope {
 public:
  explicit ProgressScope(MacroProgress& progress) : progress_(progress) {
    progress_.fraction.store(0.0);
    progress_.active.store(true);
  }
  ~ProgressScope() {
    progress_.fraction.store(1.0);
    progress_.active.store(false);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ProgressCallback callback() {
    return [this](double f) { progress_.fraction.store(f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f); };
  }

 private:
  MacroProgress& progress_;
};

}  // namespace

SlotWriteResult RunSlotWrite(const SlotWriteJob& job, MacroStore& store, MacroProgress& progress) {
  ProgressScope scope(progress);
  SlotWriteResult result;
  result.status = store.writeToSlot(job.slot, job.name, job.mode, job.items, scope.callback());
  result.freeMemory = store.freeMemory();
  return result;
}

std::future<SlotWriteResult> StartSlotWrite(SlotWriteJob job, MacroStore& store, MacroProgress& progress) {
  return std::async(std::launch::async,
                    [job = std::move(job), &store, &progress] { return RunSlotWrite(job, store, progress); });
}

SlotReadResult RunSlotRead(int slot, MacroStore& store, MacroProgress& progress) {
  ProgressScope scope(progress);
  SlotReadResult result;
  result.slot = slot;
  result.status = store.readSlot(slot, result.macro, scope.callback());
  return result;
}

std::future<SlotReadResult> StartSlotRead(int slot, MacroStore& store, MacroProgress& progress) {
  return std::async(std::launch::async, [slot, &store, &progress] { return RunSlotRead(slot, store, progress); });
}

void MacroEditorModel::replaceMacro(std::u16string name, MacroRunMode mode, std::vector<MacroItem> items,
                                    std::filesystem::path filePath, std::optional<int> sourceSlot) {
  items_ = std::move(items);
  name_ = std::move(name);
  mode_ = mode;
  filePath_ = std::move(filePath);
  sourceSlot_ = sourceSlot;
  cursor_ = 0;
  clearSelection();
  anchor_.reset();
  undo_.clear();
  redo_.clear();
  lastGroup_ = GroupKind::None;
  spinStop();
  revision_ = nextRevision_++;
  savedRevision_ = revision_;
  macroSize_ = MacroSize(items_);
}

void MacroEditorModel::newMacro() { replaceMacro({}, MacroRunMode::OneTime, {}, {}, std::nullopt); }

MacroFileStatus MacroEditorModel::loadFile(const std::filesystem::path& path) {
  MacroFileData data;
  const MacroFileStatus status = LoadMacroFile(path, data);
  if (status != MacroFileStatus::Ok) return status;
  replaceMacro(std::move(data.header.name), data.header.runMode(), std::move(data.items), path, std::nullopt);
  return status;
}

SaveOutcome MacroEditorModel::save() {
  SaveOutcome out;
  if (!modified()) return out;
  if (sourceSlot_) {
    out.status = EditorSaveStatus::SlotWriteDue;
    out.slotJob = prepareSlotWrite(*sourceSlot_);
    return out;
  }
  if (filePath_.empty()) {
    out.status = EditorSaveStatus::NoTarget;
    return out;
  }
  out.fileStatus = SaveMacroFile(filePath_, name_, static_cast<int32_t>(mode_), items_);
  if (out.fileStatus != MacroFileStatus::Ok) {
    out.status = EditorSaveStatus::FileFailed;
    return out;
  }
  savedRevision_ = revision_;
  out.status = EditorSaveStatus::Saved;
  return out;
}

MacroFileStatus MacroEditorModel::saveAs(const std::filesystem::path& path) {
  const MacroFileStatus status = SaveMacroFile(path, name_, static_cast<int32_t>(mode_), items_);
  if (status != MacroFileStatus::Ok) return status;
  filePath_ = path;
  sourceSlot_.reset();
  savedRevision_ = revision_;
  return status;
}

MacroFileStatus MacroEditorModel::exportFile(const std::filesystem::path& path) const {
  return SaveMacroFile(path, name_, static_cast<int32_t>(mode_), items_);
}

MacroFileStatus MacroEditorModel::saveToLibrary(const std::filesystem::path& folder, std::u16string_view name,
                                                int64_t seconds, std::filesystem::path* written) {
  // Two saves within one second would otherwise share a file name, and the second would replace
  // the first macro.
  std::filesystem::path path = LibraryMacroFileName(folder, seconds);
  std::error_code ec;
  for (int tries = 0; std::filesystem::exists(path, ec) && tries < 1000; ++tries)
    path = LibraryMacroFileName(folder, ++seconds);
  if (std::filesystem::exists(path, ec)) return MacroFileStatus::WriteFailed;
  setName(name);
  const MacroFileStatus status = saveAs(path);
  if (status == MacroFileStatus::Ok && written) *written = path;
  return status;
}

SlotWriteJob MacroEditorModel::prepareSlotWrite(int slot) const {
  return SlotWriteJob{slot, name_, mode_, items_, revision_};
}

void MacroEditorModel::finishSlotWrite(const SlotWriteJob& job, const SlotWriteResult& result) {
  freeMemory_ = result.freeMemory;
  if (result.status != StoreStatus::Ok) return;  // "Lack of space !!": the macro stays modified
  // The slot now holds this macro: Save writes there from now on. Edits made while the worker
  // ran are not in the slot, so they keep the macro modified.
  sourceSlot_ = job.slot;
  savedRevision_ = job.revision;
}

bool MacroEditorModel::finishSlotRead(SlotReadResult result) {
  if (result.status != StoreStatus::Ok) return false;
  replaceMacro(std::move(result.macro.name), result.macro.mode, std::move(result.macro.items), {}, result.slot);
  return true;
}

void MacroEditorModel::refreshFreeMemory(const MacroStore& store) { freeMemory_ = store.freeMemory(); }

}  // namespace qkal::macro
