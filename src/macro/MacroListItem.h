#pragma once
// One node of the macro library: a folder or macro file of the Favorite tree, a catalogue group
// or function, or a macro stored in the mouse. A plain value copied as a whole; the lists of the
// library, the editor's library panel and the macro list all hold these.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qkal::macro {

enum class MacroNodeKind : uint8_t {
  Folder,       // a folder of the Favorite tree (the "Root" folder has id 0 and no node)
  MacroFile,    // a ".mf" file of the Favorite tree, or a macro file named by a catalogue item
  Group,        // a group node: a catalogue group, "Function lbrary", "Macro list (PC)", "Mouse memory"
  Function,     // a catalogue item that is a button function (type and operands)
  DeviceMacro,  // a macro stored in one of the mouse's slots
};

struct MacroListItem {
  int32_t parentId = 0;
  std::u16string description;
  std::u16string name;
  std::filesystem::path path;  // file or folder; empty for the other kinds
  int32_t functionType = 0;    // button function (catalogue items, device macros: the run mode)
  int32_t size = 0;            // bytes the lists show (a file: byteCount + 2 x name length)
  int32_t mode = 0;            // run mode 8, 9 or 10 as stored
  uint8_t op1 = 0;
  uint8_t op2 = 0;
  uint8_t op3 = 0;
  bool selected = false;
  int64_t savedTime = 0;  // seconds since 1970-01-01 UTC, from the macro file
  int32_t id = 0;
  MacroNodeKind kind = MacroNodeKind::Folder;
  int32_t slot = -1;        // device slot index of a device macro
  uint8_t profileMask = 0;  // bit p: a button of profile p runs this device macro

  friend bool operator==(const MacroListItem&, const MacroListItem&) = default;
};
using _MACRO_LIST_ITEM_ = MacroListItem;

}  // namespace qkal::macro
