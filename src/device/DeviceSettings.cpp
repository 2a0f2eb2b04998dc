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

std::array<uint8_t, 4> defaultLevelSteps(int modelType) {
  switch (modelType) {
    case 11: return {20, 40, 60, 100};
    case 12: return {16, 32, 48, 70};
    default: return {8, 16, 32, 48};
  }
}

uint16_t defaultLiftValue(Generation g, int modelType) {
  if (g == Generation::Long64 && modelType == 12) return 0x12F5;
  if (g == Generation::Short9 && modelType == 12) return 0xB6F5;
  if (g == Generation::Short9 && modelType == 13) return 0x1296;
  return 0x5050;
}

uint16_t decodeLiftValue(uint16_t stored, int modelType) {
  if ((modelType == 12 || modelType == 13) && (stored >> 8) == 0x12) return stored & 0xFF;
  return stored;
}

uint16_t encodeManualLiftValue(uint16_t value, int modelType) {
  if (modelType == 12 || modelType == 13) return static_cast<uint16_t>(0x1200 | (value & 0xFF));
  return value;
}

}  // namespace qkal::device
