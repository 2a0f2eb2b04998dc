#include "device/DeviceSettings.h"

#include <algorithm>

namespace qkal::device {

void applyButtonMap(DeviceSettings& s) {
  s.buttonMap.fill(0);
  if (s.generation() == Generation::Short9) {
    std::copy(kShort9ButtonMap.begin(), kShort9ButtonMap.end(), s.buttonMap.begin());
    s.uiButtonCount = static_cast<int>(kShort9ButtonMap.size());
  } else {
    s.buttonMap = kLong64ButtonMap;
    s.uiButtonCount = static_cast<int>(kLong64ButtonMap.size());
  }
}

int soleLeftClickButton(const ProfileSettings& profile) {
  constexpr uint8_t kMouseFunction = 4;
  constexpr uint8_t kLeftButton = 1;
  int found = -1;
  for (int b = 0; b < 16; ++b) {
    const ButtonRecord& r = profile.buttons[static_cast<size_t>(b)].record;
    const bool leftClick = (r.function == kMouseFunction && r.p1 == kLeftButton) || (b == 0 && r.function == 0);
    if (!leftClick) continue;
    if (found >= 0) return -1;
    found = b;
  }
  return found;
}

int loadedModelType(const DeviceSettings& s) { return s.currentDevicePath.empty() ? 0 : s.modelType; }

ButtonRecord modelRecord(const DeviceSettings& s, int button, const ButtonRecord& stored) {
  if (stored.function != 0 || s.currentDevicePath.empty()) return stored;
  // The factory defaults are the mouse's: every profile holds the same copy.
  return s.profiles[0].factoryButtons[static_cast<size_t>(button)];
}

void storeModelButton(DeviceSettings& s, int profile, int button, const ButtonRecord& stored) {
  ProfileSettings& prof = s.profiles[static_cast<size_t>(profile)];
  prof.buttons[static_cast<size_t>(button)].record = modelRecord(s, button, stored);
  if (profile == s.currentProfile) s.soleLeftClickButton = soleLeftClickButton(prof);
}

bool setLevelValues(DeviceSettings& s, int level, uint8_t x, uint8_t y) {
  if (level < 0 || level >= kLevelPairCount) return false;
  s.levels[static_cast<size_t>(level)] = {x, y, true};
  return true;
}

}  // namespace qkal::device
