#pragma once
// The readable form of a button function on the command line, turned into a ButtonRecord:
//   default | none | mouse BUTTONS | scroll up|down | tilt left|right
//   key [ctrl+][shift+][alt+][win+]NAME | consumer USAGE | macro SLOT [once|loop|fire]
//   dpi+ | dpi- | dpi-loop | dpi-firekey X Y | lock-x | lock-y
//   fire BUTTONS INTERVAL_MS COUNT | profile-switch | profile N | raw F P1 P2 P3
// BUTTONS is left, right, middle, back and forward joined by "+". Key and consumer names are
// those of the key tables (any case), or a number. Slots and profiles count from 1.
#include <string>
#include <string_view>
#include <vector>

#include "device/ButtonRecord.h"
#include "device/DeviceSettings.h"

namespace qkal::cli {

// Throws UsageError naming what is wrong. `settings` supplies the macro slots.
device::ButtonRecord parseButtonFunction(const std::vector<std::string>& words, const device::DeviceSettings& settings);

// The words of `record` in the grammar above, joined by blanks, such that parsing them with the
// same `settings` gives `record` back: "mouse left", "key ctrl+A", "macro 3 loop". A record the
// readable words cannot give exactly is written as "raw F P1 P2 P3"; a macro record whose address
// no occupied slot of `settings` has reads "default" (the load releases such buttons too).
std::string formatButtonFunction(const device::ButtonRecord& record, const device::DeviceSettings& settings);

// `text` cut at blanks into words, as a shell would pass them (no quoting).
std::vector<std::string> splitWords(std::string_view text);

}  // namespace qkal::cli
