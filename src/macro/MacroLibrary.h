#pragma once
// The macro library: what the macro editor, the macro list and the button settings dialog offer.
// It is rebuilt from three sources: the user's macro files in the Favorite tree, the macros
// stored in the mouse, and the function catalogues beside the program. Four lists:
//
//   PC list        every folder and macro file of the Favorite tree (ids from 1), sorted by name,
//                  newest first among equal names; a node's parent is its folder's id (0: root)
//   function list  the built-in catalogue groups, a group of the mouse's macros as assignable
//                  functions, and "Function lbrary" (id 210) with the "library" catalogues; the
//                  children of a collapsed group are left out
//   slot list      one node per stored macro, whether its group is expanded or not
//   memory list    "Macro list (PC)" with the PC rows whose folders are expanded, then
//                  "Mouse memory" with the stored macros ordered by name without regard to case
//                  (ids of the list's own nodes from 100000)
//
// The expanded state is kept by key for the library's lifetime: a folder's key is its full path,
// a group's key "@_INTERNAL_<id>".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macro/LibraryFolders.h"
#include "macro/MacroFile.h"
#include "macro/MacroItem.h"
#include "macro/MacroListItem.h"
#include "settings/Strings.h"

namespace qkal::device {
struct DeviceSettings;
}

namespace qkal::macro {

// One macro stored in the mouse, as the library needs it (taken from the mouse's slot table).
struct DeviceMacroInfo {
  int32_t slot = 0;
  std::u16string name;
  int32_t dataAddress = 0;  // address by which button records refer to the macro
  int32_t total = 0;        // size of the stored image in bytes
  int32_t mode = 8;
  uint8_t profileMask = 0;  // MacroUsage of dataAddress
};

// Bit p set when one of the first 16 buttons of profile p runs the macro at `dataAddress`
// (function 8, 9 or 10, parameter 3 zero, parameters 1 and 2 the address).
uint8_t MacroUsage(const device::DeviceSettings& settings, uint16_t dataAddress);
// The occupied slots (start not 0) of the device model, in slot order, with their usage.
std::vector<DeviceMacroInfo> DeviceMacrosFrom(const device::DeviceSettings& settings);

// Ids.
inline constexpr int32_t kRootFolderId = 0;
inline constexpr int32_t kFirstTreeId = 1;
inline constexpr int32_t kFirstMemoryListId = 100000;
inline constexpr int32_t kBuiltinGroupId = 200;  // 200..203: Advanced, Mouse, Keyboard, Consumer
inline constexpr int32_t kDeviceFunctionGroupId = 204;
inline constexpr int32_t kFunctionLibraryGroupId = 210;  // "Function lbrary"
inline constexpr int32_t kFirstCatalogueGroupId = 211;   // the "library" catalogues in file-name order
inline constexpr int32_t kFirstFunctionItemId = 200000;

// "@_INTERNAL_<id>", the expanded-state key of a group.
std::u16string GroupKey(int32_t id);

// The key of a node in the expanded-state map: the path of a folder, the group key of a group.
std::u16string ExpandKey(const MacroListItem& node);

// The text shown beside a node's name: a macro file its local save time and size + 1
// ("%d/%02d/%02d - %02d:%02d   %4d bytes  "), a device macro "%d bytes ", a folder its size.
std::u16string RowText(const MacroListItem& node);

// Longest names the name entry accepts when renaming (UTF-16 units).
inline constexpr size_t kMaxMacroNameChars = 15;
inline constexpr size_t kMaxFolderNameChars = 40;

// The confirmation asked before deleting: "Delete macro '%s' ?" for a macro file or a device
// macro, "Delete folder '%s' ?" for a folder; empty for nodes that cannot be deleted.
std::u16string DeletePromptText(const MacroListItem& node,
                                const settings::StringTable& strings = settings::defaultStrings());
// The status shown after saving into the library: "Add "%s" to favorite...".
std::u16string FavoriteAddedText(std::u16string_view macroName,
                                 const settings::StringTable& strings = settings::defaultStrings());

class MacroLibrary {
 public:
  explicit MacroLibrary(LibraryPaths paths, const settings::StringTable& strings = settings::defaultStrings());

  const LibraryPaths& paths() const { return paths_; }

  // The mouse's stored macros (empty when no mouse is loaded). Takes effect at the next build.
  void setDeviceMacros(std::vector<DeviceMacroInfo> macros) { deviceMacros_ = std::move(macros); }
  // Whether the catalogues offer the virtual-touch function (function type 2): only where the
  // host can create a touch device. Off by default. Takes effect at the next build.
  void setTouchAvailable(bool available) { touchAvailable_ = available; }

  // Clears the lists and rebuilds them: scan the Favorite tree, sort the PC list, build the
  // function and memory lists.
  void RebuildLibrary();
  // Rebuilds only the function, slot and memory lists.
  void BuildFunctionLists();
  // Adds the folders and macro files below `folder` to the PC list, depth first; files without a
  // valid header are left out. Folder links are not followed (a link cycle cannot loop).
  void ScanMacroFolder(const std::filesystem::path& folder, int32_t parentId);
  // The Favorite root for id 0, else the path of the PC node with that id; the root when no node
  // has it.
  std::filesystem::path FolderPath(int32_t id) const;
  // Adds "Function lbrary" and the "library" catalogues to the function list.
  void myFindLibrary();
  // Re-reads the header of the PC-list and function-list nodes of `path`; false when no node has
  // that path or the file no longer reads (the node is left as it was).
  bool RefreshMacroEntry(const std::filesystem::path& path);

  // Expanded state.
  bool isExpanded(std::u16string_view key) const;
  void setExpanded(std::u16string_view key, bool expanded);
  // Flips the flag of a folder or group node and rebuilds the library.
  void toggleExpanded(const MacroListItem& node);
  // Treat every folder and group as expanded (the command line lists everything).
  void setExpandAll(bool all) { expandAll_ = all; }

  // Favorite tree operations; each rebuilds the library when it changed something.
  LibraryStatus createFolder(std::u16string_view name, std::filesystem::path* created = nullptr,
                             int32_t parentId = kRootFolderId);
  LibraryStatus renameEntry(const MacroListItem& node, std::u16string_view newName);
  // Deletes a macro file or an empty folder of the tree; a device macro is handed to
  // `deleteSlot` (the macro store), which returns whether it deleted it. An entry that is
  // already gone (NotFound) is dropped from the lists too.
  LibraryStatus DeleteMacroEntry(const MacroListItem& node, const std::function<bool(int32_t slot)>& deleteSlot = {});
  // Writes a new macro file "<folder>/<seconds>.mf" into the folder with id `folderId`, expands
  // that folder and rebuilds; `saved` receives the file's path.
  MacroFileStatus saveIntoFolder(int32_t folderId, std::u16string_view name, int32_t mode,
                                 std::span<const MacroItem> items, int64_t seconds,
                                 std::filesystem::path* saved = nullptr);

  const std::vector<MacroListItem>& pcList() const { return pcList_; }
  const std::vector<MacroListItem>& functionList() const { return functionList_; }
  const std::vector<MacroListItem>& slotList() const { return slotList_; }
  const std::vector<MacroListItem>& memoryList() const { return memoryList_; }

  // The PC node with that path, or nullptr.
  const MacroListItem* findByPath(const std::filesystem::path& path) const;

 private:
  void sortPcList();
  void addCatalogueGroup(int32_t groupId, int32_t parentId, std::u16string name, const std::filesystem::path& iniPath,
                         std::u16string_view tag);
  void addCatalogueItems(int32_t groupId, const std::filesystem::path& iniPath, std::u16string_view tag);
  MacroListItem deviceNode(const DeviceMacroInfo& m, int32_t id, int32_t parentId) const;
  void buildMemoryList();
  void appendVisibleTree(int32_t parentId, int32_t shownParent, const std::multimap<int32_t, size_t>& children);

  LibraryPaths paths_;
  const settings::StringTable* strings_;
  std::vector<DeviceMacroInfo> deviceMacros_;
  std::map<std::u16string, bool, std::less<>> expanded_;
  bool expandAll_ = false;
  bool touchAvailable_ = false;

  int32_t nextId_ = kFirstTreeId;
  int32_t nextFunctionId_ = kFirstFunctionItemId;
  std::vector<MacroListItem> pcList_;
  std::vector<MacroListItem> functionList_;
  std::vector<MacroListItem> slotList_;
  std::vector<MacroListItem> memoryList_;
};

}  // namespace qkal::macro
