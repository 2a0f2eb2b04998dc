#include "firmware/UpgradeCheck.h"

#include <algorithm>

#include "device/Discovery.h"
#include "device/Models.h"
#include "device/SettingsSync.h"

namespace qkal::firmware {

namespace {

// The models of a generation, by the firmware variant a mouse reports.
constexpr std::array<int, 2> kShort9Models = {1, 2};
constexpr std::array<int, 2> kLong64Models = {3, 4};

void fromMouse(UpgradePlan& plan, const device::DeviceRecord& mouse) {
  const auto& models = mouse.generation() == device::Generation::Short9 ? kShort9Models : kLong64Models;
  plan.vendorId = mouse.vendorId;
  plan.productId = mouse.productId;
  plan.mousePath = mouse.path;
  for (int m : models) {
    if (mouse.firmwareVariant == m) {
      plan.action = UpgradeAction::Upgrade;
      plan.modelIndex = m;
      return;
    }
  }
  plan.action = UpgradeAction::AskModel;
  plan.choices = models;
}

}  // namespace

UpgradePlan planUpgrade(device::DeviceLink& link) {
  UpgradePlan plan;
  const device::ProgrammingModeCounts isp = device::CountProgrammingModeDevices(link);
  const auto paths = link.devicePaths();
  const device::UpgradeCounts needs = device::FirmwareNeedsUpgrade(link);
  plan.attached = static_cast<int>(paths.size()) + isp.isp7500 + isp.isp7B00;
  plan.needing = isp.isp7500 + isp.isp7B00 + needs.short9 + needs.long64;
  if (plan.attached == 0 || plan.needing == 0) return plan;
  if (plan.attached > 1) {
    plan.action = UpgradeAction::SeveralMice;
    return plan;
  }
  if (needs.short9 + needs.long64 == 1) {
    const auto records = link.records(paths);
    if (!records.empty()) fromMouse(plan, records.front());
    return plan;
  }
  if (isp.isp7500 == 1 || isp.isp7B00 == 1) {
    plan.action = UpgradeAction::AskModel;
    plan.vendorId = device::kProgrammingModeVendorId;
    plan.productId = isp.isp7500 == 1 ? device::kProgrammingModeProduct7500 : device::kProgrammingModeProduct7B00;
    plan.choices = isp.isp7500 == 1 ? kShort9Models : kLong64Models;
  }
  return plan;
}

size_t rescanAfterUpgrade(device::DeviceLink& link) {
  std::vector<std::string> present;
  for (const auto& info : link.backend().enumerate()) {
    std::string path = info.path;
    if (path.size() > 1 && path[1] == '?') path[1] = '\\';  // as discovery lists it
    present.push_back(std::move(path));
  }
  for (const auto& listed : link.devicePaths())
    if (std::find(present.begin(), present.end(), listed) == present.end()) device::RemoveDevice(link, listed);
  device::EnumerateDevices(link);
  return link.devicePaths().size();
}

bool chooseModel(UpgradePlan& plan, int button) {
  if (plan.action != UpgradeAction::AskModel || (button != 1 && button != 2)) return false;
  plan.modelIndex = plan.choices[static_cast<size_t>(button - 1)];
  plan.action = UpgradeAction::Upgrade;
  return true;
}

}  // namespace qkal::firmware
