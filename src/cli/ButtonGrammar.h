#pragma once
// The readable form of a button function on the command line, turned into a ButtonRecord:
//   default | none | mouse BUTTONS | scroll up|down | tilt left|right
//   key [ctrl+][shift+][alt+][win+]NAME | consumer USAGE | macro SLOT [once|loop|fire]
//   dpi+ | dpi- | dpi-loop | dpi-firekey X Y | lock-x | lock-y
//   fire BUTTONS INTERVAL_MS COUNT | profile-switch | profile N | raw F P1 P2 P3
// BUTTONS is left, right, middle, back and forward joined by "+". Key and consumer names are
// those of the key tables (any case), or a number. Slots and profiles count from 1.
#include <string>
#include <vector>

#include "device/ButtonRecord.h"
#include "device/DeviceSettings.h"

namespace qkal::cli {

// Throws UsageError naming what is wrong. `settings` supplies the macro slots.
device::ButtonRecord parseButtonFunction(const std::vector<std::string>& words, const device::DeviceSettings& settings);

}  // namespace qkal::cli
