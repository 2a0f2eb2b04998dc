#pragma once
// The macro directory and the button records checked against each other and against the image
// bytes in the mouse: every directory entry lies inside the macro area, its image begins with the
// name-field size and ends with the end byte, and every button that runs a macro points at the
// data address of such an entry. A change of the macro memory cut short (the mouse unplugged, a
// second program) is found here; the load drops what is broken from its model and reports it,
// and the macro store repairs it on the mouse before its next change.
#include <cstdint>
#include <string>
#include <vector>

#include "device/Status.h"

namespace qkal::device {

class DeviceLink;
struct DeviceSettings;

struct MacroFinding {
  enum class Kind : uint8_t {
    EntryOutsideArea,   // start or end outside the macro area, or shorter than header and end byte
    ImageDamaged,       // the image does not begin with 0x20 or does not end with 0x00
    EntriesOverlap,     // two sound entries share bytes (reported, nothing is repaired)
    ButtonWithoutMacro  // a button runs an address that no sound entry has
  };
  Kind kind = Kind::EntryOutsideArea;
  int slot = -1;     // the entry (0..79); EntriesOverlap: the first of the two
  int other = -1;    // EntriesOverlap: the second entry
  int profile = -1;  // ButtonWithoutMacro: profile 0..4 and device button index
  int button = -1;
  uint16_t address = 0;  // ButtonWithoutMacro: the data address the button runs
  friend bool operator==(const MacroFinding&, const MacroFinding&) = default;
};

// One English line, slots, profiles and buttons counted from 1 ("slot 3: the image does not end
// with its end byte").
std::string describe(const MacroFinding& finding);
// Whether the repair changes the mouse for this finding (entries are cleared, buttons get their
// factory default); overlaps are only reported.
constexpr bool repairable(const MacroFinding& f) { return f.kind != MacroFinding::Kind::EntriesOverlap; }

// Checks the slot table and button records of `settings` (its device, memory end and
// generation) and appends what is inconsistent to `out`, entries first, then buttons. The first
// and last byte of every entry's image are read from the mouse (through the cache when
// `useCache`). A read that fails ends the check with its status.
Status CheckMacroMemory(DeviceLink& link, const DeviceSettings& settings, bool useCache,
                        std::vector<MacroFinding>& out);

// Applies the repairs to the model only: broken entries become empty slots. The buttons are left
// to the caller, which knows their factory defaults.
void DropBrokenEntries(DeviceSettings& settings, const std::vector<MacroFinding>& findings);

}  // namespace qkal::device
