#pragma once
// The upgrade check the loader runs before every load, without its pop-ups: what the attached
// mice and the devices already in programming mode call for. The front ends show the warning,
// the notice or the model question for the plan and then run the upgrade.
//
//   nothing attached, or nothing needs new firmware      -> None
//   more than one device attached (mice and boot loaders) -> SeveralMice (warn, no upgrade)
//   one mouse needing new firmware                        -> Upgrade, the model index from its
//                                                            firmware variant; the mouse's IDs
//   one boot loader (product 0x7500 or 0x7B00)            -> AskModel between the chip's two
//                                                            models; vendor 0x0C45 and its product
//
// A mouse whose firmware variant names no model of its generation is not guessed at (the
// SN8F2288 image of model 0 would be the wrong one for a Q-KAL20): the user is asked between
// the generation's two models, as for a boot loader.
#include <array>
#include <cstdint>
#include <string>

#include "device/DeviceLink.h"

namespace qkal::firmware {

enum class UpgradeAction { None, SeveralMice, Upgrade, AskModel };

struct UpgradePlan {
  UpgradeAction action = UpgradeAction::None;
  int attached = 0;              // listed mice and devices in programming mode
  int needing = 0;               // mice that need new firmware and devices in programming mode
  int modelIndex = 0;            // Upgrade: 1..4
  std::array<int, 2> choices{};  // AskModel: {1, 2} or {3, 4}
  uint16_t vendorId = 0;         // the device to program (Upgrade, AskModel)
  uint16_t productId = 0;
  std::string mousePath;  // Upgrade or AskModel of a mouse in normal mode
};

// Refreshes the programming-mode counts (CountProgrammingModeDevices), counts the listed mice
// that need new firmware (FirmwareNeedsUpgrade) and decides. The device list must be current
// (EnumerateDevices); nothing is sent to any device.
UpgradePlan planUpgrade(device::DeviceLink& link);

// Brings the device list up to the bus after an upgrade: listed mice whose interface is gone
// (the mouse left for its boot loader and came back under a new path, or not at all) are
// removed, then the bus is enumerated again. Returns the number of listed mice.
size_t rescanAfterUpgrade(device::DeviceLink& link);

// The model the user picked from a plan's two choices (button 1 or 2); the plan's action
// becomes Upgrade. Any other button leaves the plan asking.
bool chooseModel(UpgradePlan& plan, int button);

}  // namespace qkal::firmware
