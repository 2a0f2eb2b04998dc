#include "macro/MacroLibrary.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/Utf.h"
#include "device/ButtonFunctions.h"
#include "device/DeviceSettings.h"
#include "macro/FunctionCatalogue.h"
#include "settings/Format.h"
#include "settings/Ini.h"

namespace qkal::macro {

namespace {

namespace fs = std::filesystem;
using settings::StringFamily;

constexpr int kButtonsExamined = 16;

std::u16string ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

// Case folding for the order of device macros: ASCII and Latin-1 letters.
char16_t foldCase(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

bool lessNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = foldCase(a[i]);
    const char16_t y = foldCase(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

uint8_t byteOf(int32_t v) { return static_cast<uint8_t>(v); }

}  // namespace

uint8_t MacroUsage(const device::DeviceSettings& settings, uint16_t dataAddress) {
  uint8_t mask = 0;
  for (size_t p = 0; p < settings.profiles.size(); ++p) {
    for (int b = 0; b < kButtonsExamined; ++b) {
      const device::ButtonRecord& r = settings.profiles[p].buttons[static_cast<size_t>(b)].record;
      const bool macro = r.function == device::kFnMacroOneTime || r.function == device::kFnMacroLoop ||
                         r.function == device::kFnMacroFirekey;
      if (macro && r.p3 == 0 && (r.p1 | (r.p2 << 8)) == dataAddress) mask |= static_cast<uint8_t>(1u << p);
    }
  }
  return mask;
}

std::vector<DeviceMacroInfo> DeviceMacrosFrom(const device::DeviceSettings& settings) {
  std::vector<DeviceMacroInfo> out;
  for (size_t i = 0; i < settings.macroSlots.size(); ++i) {
    const device::MacroSlot& slot = settings.macroSlots[i];
    if (slot.start == 0) continue;
    DeviceMacroInfo m;
    m.slot = static_cast<int32_t>(i);
    m.name = slot.name;
    m.dataAddress = slot.dataAddress;
    m.total = slot.totalLength;
    m.mode = slot.mode;
    m.profileMask = MacroUsage(settings, slot.dataAddress);
    out.push_back(std::move(m));
  }
  return out;
}

std::u16string GroupKey(int32_t id) { return u"@_INTERNAL_" + ascii(std::to_string(id).c_str()); }

std::u16string ExpandKey(const MacroListItem& node) {
  if (node.kind == MacroNodeKind::Folder) return node.path.u16string();
  return GroupKey(node.id);
}

std::u16string RowText(const MacroListItem& node) {
  char buf[96];
  switch (node.kind) {
    case MacroNodeKind::MacroFile: {
      const std::time_t t = static_cast<std::time_t>(node.savedTime);
      std::tm local{};
      localtime_r(&t, &local);
      std::snprintf(buf, sizeof buf, "%d/%02d/%02d - %02d:%02d   %4d bytes  ", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, node.size + 1);
      return ascii(buf);
    }
    case MacroNodeKind::DeviceMacro:
      std::snprintf(buf, sizeof buf, "%d bytes ", node.size);
      return ascii(buf);
    case MacroNodeKind::Folder:
      std::snprintf(buf, sizeof buf, "%d", node.size);
      return ascii(buf);
    default:
      return {};
  }
}

std::u16string DeletePromptText(const MacroListItem& node, const settings::StringTable& strings) {
  switch (node.kind) {
    case MacroNodeKind::MacroFile:
    case MacroNodeKind::DeviceMacro:
      return settings::formatTemplate(strings.text(StringFamily::Msg, 25), node.name);
    case MacroNodeKind::Folder:
      return settings::formatTemplate(strings.text(StringFamily::Msg, 27), node.name);
    default:
      return {};
  }
}

std::u16string FavoriteAddedText(std::u16string_view macroName, const settings::StringTable& strings) {
  return settings::formatTemplate(strings.text(StringFamily::Msg, 13), macroName);
}

MacroLibrary::MacroLibrary(LibraryPaths paths, const settings::StringTable& strings)
    : paths_(std::move(paths)), strings_(&strings) {}

bool MacroLibrary::isExpanded(std::u16string_view key) const {
  if (expandAll_) return true;
  const auto it = expanded_.find(key);
  return it != expanded_.end() && it->second;
}

void MacroLibrary::setExpanded(std::u16string_view key, bool expanded) { expanded_[std::u16string(key)] = expanded; }

void MacroLibrary::toggleExpanded(const MacroListItem& node) {
  if (node.kind != MacroNodeKind::Folder && node.kind != MacroNodeKind::Group) return;
  const std::u16string key = ExpandKey(node);
  setExpanded(key, !isExpanded(key));
  RebuildLibrary();
}

void MacroLibrary::RebuildLibrary() {
  pcList_.clear();
  nextId_ = kFirstTreeId;
  ScanMacroFolder(paths_.favoriteRoot(), kRootFolderId);
  sortPcList();
  BuildFunctionLists();
}

void MacroLibrary::ScanMacroFolder(const fs::path& folder, int32_t parentId) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> folders;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : it) {
    std::error_code entryEc;
    if (entry.is_symlink(entryEc)) {
      // A link to a file is read like a file; a link to a folder is not followed.
      if (entry.is_regular_file(entryEc) && HasMacroFileExtension(entry.path())) files.push_back(entry.path());
      continue;
    }
    if (entry.is_directory(entryEc)) {
      folders.push_back(entry.path());
    } else if (entry.is_regular_file(entryEc) && HasMacroFileExtension(entry.path())) {
      files.push_back(entry.path());
    }
  }
  // Enumeration order is the file system's; sorting here keeps the ids the same from run to run.
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  for (const fs::path& sub : folders) {
    MacroListItem node;
    node.kind = MacroNodeKind::Folder;
    node.id = nextId_++;
    node.parentId = parentId;
    node.name = sub.filename().u16string();
    node.path = sub;
    const size_t at = pcList_.size();
    pcList_.push_back(std::move(node));
    const size_t before = pcList_.size();
    ScanMacroFolder(sub, pcList_[at].id);
    // The folder's size field counts the entries directly inside it.
    int32_t direct = 0;
    for (size_t i = before; i < pcList_.size(); ++i)
      if (pcList_[i].parentId == pcList_[at].id) ++direct;
    pcList_[at].size = direct;
  }
  for (const fs::path& file : files) {
    MacroListItem node;
    if (ReadMacroHeader(file, node) != MacroFileStatus::Ok) continue;
    node.id = nextId_++;
    node.parentId = parentId;
    node.functionType = node.mode;
    pcList_.push_back(std::move(node));
  }
}

void MacroLibrary::sortPcList() {
  // Name ascending by UTF-16 code units; newest first among equal names. A stable sort keeps
  // the scan order among nodes equal in both.
  std::stable_sort(pcList_.begin(), pcList_.end(), [](const MacroListItem& a, const MacroListItem& b) {
    const int c = a.name.compare(b.name);
    if (c != 0) return c < 0;
    return a.savedTime > b.savedTime;
  });
}

fs::path MacroLibrary::FolderPath(int32_t id) const {
  if (id != kRootFolderId) {
    for (const MacroListItem& node : pcList_)
      if (node.id == id) return node.path;
  }
  return paths_.favoriteRoot();
}

const MacroListItem* MacroLibrary::findByPath(const fs::path& path) const {
  for (const MacroListItem& node : pcList_)
    if (node.path == path) return &node;
  return nullptr;
}

void MacroLibrary::addCatalogueItems(int32_t groupId, const fs::path& iniPath, std::u16string_view tag) {
  const settings::IniDocument ini = settings::IniDocument::loadOrEmpty(iniPath);
  for (const CatalogueItem& item : ReadCatalogueItems(ini, tag, paths_.appFolder)) {
    MacroListItem node;
    node.parentId = groupId;
    node.description = item.description;
    if (item.isMacro()) {
      if (ReadMacroHeader(item.path, node) != MacroFileStatus::Ok) continue;  // a missing or bad file
      node.functionType = node.mode;
    } else {
      // A button given the virtual touch would do nothing where no touch device can be made.
      if (item.type == device::kFnHidKey1 && !touchAvailable_) continue;
      node.kind = MacroNodeKind::Function;
      node.name = item.name;
      node.functionType = item.type;
      node.op1 = byteOf(item.op1);
      node.op2 = byteOf(item.op2);
      node.op3 = byteOf(item.op3);
    }
    node.id = nextFunctionId_++;
    functionList_.push_back(std::move(node));
  }
}

void MacroLibrary::addCatalogueGroup(int32_t groupId, int32_t parentId, std::u16string name, const fs::path& iniPath,
                                     std::u16string_view tag) {
  MacroListItem group;
  group.kind = MacroNodeKind::Group;
  group.id = groupId;
  group.parentId = parentId;
  group.name = std::move(name);
  functionList_.push_back(std::move(group));
  if (isExpanded(GroupKey(groupId))) addCatalogueItems(groupId, iniPath, tag);
}

MacroListItem MacroLibrary::deviceNode(const DeviceMacroInfo& m, int32_t id, int32_t parentId) const {
  MacroListItem node;
  node.kind = MacroNodeKind::DeviceMacro;
  node.id = id;
  node.parentId = parentId;
  node.name = m.name;
  node.slot = m.slot;
  node.mode = m.mode;
  node.functionType = m.mode;
  node.size = m.total;
  node.op1 = static_cast<uint8_t>(m.dataAddress & 0xFF);
  node.op2 = static_cast<uint8_t>((m.dataAddress >> 8) & 0xFF);
  node.op3 = 0;
  node.profileMask = m.profileMask;
  return node;
}

void MacroLibrary::myFindLibrary() {
  const std::vector<CatalogueFile> files = FindCatalogueFiles(paths_.catalogueFolder());
  if (files.empty()) return;
  MacroListItem group;
  group.kind = MacroNodeKind::Group;
  group.id = kFunctionLibraryGroupId;
  group.parentId = kRootFolderId;
  group.name = std::u16string(strings_->text(StringFamily::Msg, 29));
  functionList_.push_back(std::move(group));
  if (!isExpanded(GroupKey(kFunctionLibraryGroupId))) return;
  int32_t id = kFirstCatalogueGroupId;
  for (const CatalogueFile& file : files)
    addCatalogueGroup(id++, kFunctionLibraryGroupId, file.name, file.path, file.tag);
}

void MacroLibrary::BuildFunctionLists() {
  functionList_.clear();
  slotList_.clear();
  nextFunctionId_ = kFirstFunctionItemId;

  // Built-in catalogue groups: captions from the language table.
  const std::u16string captions[] = {
      std::u16string(strings_->text(StringFamily::Class, 2)),                   // Advanced
      std::u16string(strings_->text(StringFamily::Class, 0)),                   // Mouse
      std::u16string(strings_->text(StringFamily::Class, 1)),                   // Keyboard
      std::u16string(strings_->text(StringFamily::Type, device::kFnConsumer)),  // consumer keys
  };
  for (size_t i = 0; i < std::size(kBuiltinTags); ++i) {
    addCatalogueGroup(kBuiltinGroupId + static_cast<int32_t>(i), kRootFolderId, captions[i], paths_.builtinCatalogue(),
                      kBuiltinTags[i]);
  }

  // The mouse's macros as assignable functions.
  MacroListItem deviceGroup;
  deviceGroup.kind = MacroNodeKind::Group;
  deviceGroup.id = kDeviceFunctionGroupId;
  deviceGroup.name = std::u16string(strings_->text(StringFamily::Class, 4));
  functionList_.push_back(std::move(deviceGroup));
  const bool deviceExpanded = isExpanded(GroupKey(kDeviceFunctionGroupId));
  for (const DeviceMacroInfo& m : deviceMacros_) {
    MacroListItem node = deviceNode(m, nextFunctionId_++, kDeviceFunctionGroupId);
    slotList_.push_back(node);
    if (deviceExpanded) functionList_.push_back(std::move(node));
  }

  myFindLibrary();
  buildMemoryList();
}

void MacroLibrary::appendVisibleTree(int32_t parentId, int32_t shownParent,
                                     const std::multimap<int32_t, size_t>& children) {
  const auto range = children.equal_range(parentId);
  for (auto it = range.first; it != range.second; ++it) {
    MacroListItem row = pcList_[it->second];
    row.parentId = shownParent;
    const bool descend = row.kind == MacroNodeKind::Folder && isExpanded(ExpandKey(row));
    const int32_t id = row.id;
    memoryList_.push_back(std::move(row));
    if (descend) appendVisibleTree(id, id, children);
  }
}

void MacroLibrary::buildMemoryList() {
  memoryList_.clear();
  int32_t id = kFirstMemoryListId;

  MacroListItem pcGroup;
  pcGroup.kind = MacroNodeKind::Group;
  pcGroup.id = id++;
  pcGroup.name = std::u16string(strings_->text(StringFamily::Msg, 31));
  const int32_t pcGroupId = pcGroup.id;
  memoryList_.push_back(std::move(pcGroup));
  // Children in the order of the sorted PC list (multimap keeps insertion order per key).
  std::multimap<int32_t, size_t> children;
  for (size_t i = 0; i < pcList_.size(); ++i) children.emplace(pcList_[i].parentId, i);
  appendVisibleTree(kRootFolderId, pcGroupId, children);

  MacroListItem deviceGroup;
  deviceGroup.kind = MacroNodeKind::Group;
  deviceGroup.id = id++;
  deviceGroup.name = std::u16string(strings_->text(StringFamily::Msg, 33));
  const int32_t deviceGroupId = deviceGroup.id;
  memoryList_.push_back(std::move(deviceGroup));
  std::vector<const DeviceMacroInfo*> ordered;
  for (const DeviceMacroInfo& m : deviceMacros_) ordered.push_back(&m);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const DeviceMacroInfo* a, const DeviceMacroInfo* b) { return lessNoCase(a->name, b->name); });
  for (const DeviceMacroInfo* m : ordered) memoryList_.push_back(deviceNode(*m, id++, deviceGroupId));
}

bool MacroLibrary::RefreshMacroEntry(const fs::path& path) {
  bool found = false;
  auto refresh = [&path, &found](std::vector<MacroListItem>& list) {
    for (MacroListItem& node : list) {
      if (node.kind != MacroNodeKind::MacroFile || node.path != path) continue;
      MacroListItem updated = node;
      if (ReadMacroHeader(path, updated) != MacroFileStatus::Ok) continue;
      updated.functionType = updated.mode;
      node = std::move(updated);
      found = true;
    }
  };
  refresh(pcList_);
  refresh(functionList_);
  refresh(memoryList_);
  return found;
}

LibraryStatus MacroLibrary::createFolder(std::u16string_view name, fs::path* created, int32_t parentId) {
  fs::path made;
  const fs::path parent = parentId == kRootFolderId ? fs::path() : FolderPath(parentId);
  const LibraryStatus status = CreateMacroFolder(paths_, name, &made, parent);
  if (status != LibraryStatus::Ok) return status;
  setExpanded(made.u16string(), true);
  if (!parent.empty()) setExpanded(parent.u16string(), true);
  RebuildLibrary();
  if (created) *created = made;
  return status;
}

LibraryStatus MacroLibrary::renameEntry(const MacroListItem& node, std::u16string_view newName) {
  if (node.kind != MacroNodeKind::Folder && node.kind != MacroNodeKind::MacroFile) return LibraryStatus::OutsideTree;
  const LibraryStatus status = RenameMacroEntry(paths_, node.path, newName);
  if (status != LibraryStatus::Ok) return status;
  if (node.kind == MacroNodeKind::Folder && isExpanded(ExpandKey(node))) {
    std::u16string safe;
    SafeEntryName(newName, safe);
    setExpanded((node.path.parent_path() / fs::path(safe)).u16string(), true);
  }
  RebuildLibrary();
  return status;
}

LibraryStatus MacroLibrary::DeleteMacroEntry(const MacroListItem& node,
                                             const std::function<bool(int32_t)>& deleteSlot) {
  LibraryStatus status = LibraryStatus::Ok;
  if (node.kind == MacroNodeKind::DeviceMacro) {
    if (!deleteSlot || !deleteSlot(node.slot)) return LibraryStatus::Failed;
    RebuildLibrary();
    return status;
  }
  if (node.kind != MacroNodeKind::Folder && node.kind != MacroNodeKind::MacroFile) return LibraryStatus::OutsideTree;
  status = DeleteMacroPath(paths_, node.path);
  // An entry that was already gone is dropped from the lists as well.
  if (status == LibraryStatus::Ok || status == LibraryStatus::NotFound) RebuildLibrary();
  return status;
}

MacroFileStatus MacroLibrary::saveIntoFolder(int32_t folderId, std::u16string_view name, int32_t mode,
                                             std::span<const MacroItem> items, int64_t seconds, fs::path* saved) {
  const fs::path folder = FolderPath(folderId);
  std::error_code ec;
  if (folderId == kRootFolderId) fs::create_directories(folder, ec);
  // Two saves within one second would share a file name and the second would replace the
  // first: the name steps on to the next free number (the saved time stays the real one).
  int64_t number = seconds;
  fs::path target = LibraryMacroFileName(folder, number);
  for (int i = 0; i < 1000 && fs::exists(fs::symlink_status(target, ec)); ++i)
    target = LibraryMacroFileName(folder, ++number);
  const MacroFileStatus status = SaveMacroFile(target, name, mode, items, seconds);
  if (status != MacroFileStatus::Ok) return status;
  if (folderId != kRootFolderId) setExpanded(folder.u16string(), true);
  RebuildLibrary();
  if (saved) *saved = target;
  return status;
}

}  // namespace qkal::macro
