#include "sim/SimModel.h"

#include <algorithm>
#include <string>

#include "sim/SimLayout.h"

namespace qkal::sim {

namespace {

constexpr FactoryButton kLeft{4, 0x01, 0, 0};
constexpr FactoryButton kRight{4, 0x02, 0, 0};
constexpr FactoryButton kWheel{4, 0x04, 0, 0};
constexpr FactoryButton kBack{4, 0x08, 0, 0};
constexpr FactoryButton kForward{4, 0x10, 0, 0};
constexpr FactoryButton kScrollUp{4, 0, 0x01, 0};
constexpr FactoryButton kScrollDown{4, 0, 0xFF, 0};
constexpr FactoryButton kTiltLeft{8, 0, 0, 0xFF};
constexpr FactoryButton kTiltRight{8, 10, 0, 0xFF};
constexpr FactoryButton kDpiUp{12, 0, 0, 0};
constexpr FactoryButton kDpiDown{13, 0, 0, 0};
constexpr FactoryButton kDpiLoop{14, 0, 0, 0};
constexpr FactoryButton kProfileSwitch{17, 0, 0, 0};
constexpr FactoryButton kCtrlC{5, 0x01, 0x06, 0};
constexpr FactoryButton kCtrlV{5, 0x01, 0x19, 0};
constexpr FactoryButton kVolumeUp{6, 0xE9, 0, 0};
constexpr FactoryButton kVolumeDown{6, 0xEA, 0, 0};
constexpr FactoryButton kFire{27, 0x01, 5, 0};
constexpr FactoryButton kNone{1, 0, 0, 0};
// A vendor function code above 50 that the configuration program shows as "No function".
constexpr FactoryButton kVendorCode{0x40, 0, 0, 0};

// Factory functions per device button, chosen so that each button of the window's picture starts
// with the function its place suggests (the window shows UI button k for device button
// buttonMap[k]): on the Q-KAL10 the wheel arrows scroll (devices 15 and 14), the button behind the
// wheel cycles the levels (3) and the six thumb buttons are back, forward, DPI+, DPI-, profile
// switch and Ctrl+C (8 to 13); devices 4 to 7 are not shown.
constexpr std::array<FactoryButton, 16> kShort9Buttons = {
    kLeft, kRight,   kWheel, kDpiLoop, kScrollUp,      kScrollDown, kTiltLeft,   kTiltRight,
    kBack, kForward, kDpiUp, kDpiDown, kProfileSwitch, kCtrlC,      kScrollDown, kScrollUp};

constexpr std::array<FactoryButton, 16> kShort9VendorButtons = {
    kLeft, kRight,   kWheel, kDpiLoop, kScrollUp,      kScrollDown, kTiltLeft,   kTiltRight,
    kBack, kForward, kDpiUp, kDpiDown, kProfileSwitch, kCtrlC,      kVendorCode, kVendorCode};

// Q-KAL20: wheel tilt (22, 23), DPI up and down (8, 7), the mode button cycles the levels (3), the
// profile button (9), thumb back and forward (4, 5), the sniper button fires (6), the two edge
// buttons copy and paste (10, 11), the right flank sets the volume (12, 13), the wheel arrows
// scroll (14, 15); devices 16 to 21 are not shown.
constexpr std::array<FactoryButton, 24> kLong64Buttons = {
    kLeft,  kRight,         kWheel, kDpiLoop, kBack,     kForward,    kFire,       kDpiDown,
    kDpiUp, kProfileSwitch, kCtrlC, kCtrlV,   kVolumeUp, kVolumeDown, kScrollDown, kScrollUp,
    kNone,  kNone,          kNone,  kNone,    kNone,     kNone,       kTiltLeft,   kTiltRight};

constexpr std::array<SimModel, 5> kModels = {{
    {"short9", SimKind::Short9, 0x0E01, 0, 36, 1, 11, 64, 8192, 5, 4, kShort9Buttons},
    {"long64", SimKind::Long64, 0x0E03, 1, 12, 3, 11, 64, 8192, 5, 4, kLong64Buttons},
    // Old firmware (no run-mode string), model 12, a small memory, three levels and factory
    // entries with vendor function codes.
    {"short9_fw27_model12_4k", SimKind::Short9, 0x0E02, 0, 27, 2, 12, 70, 4096, 5, 3, kShort9VendorButtons},
    {"long64_rev2_model12_64k", SimKind::Long64, 0x0E04, 2, 14, 3, 12, 70, 65536, 5, 4, kLong64Buttons},
    {"long64_model13_2k", SimKind::Long64, 0x0E03, 1, 12, 4, 13, 48, 2048, 3, 2, kLong64Buttons},
}};

constexpr std::array<std::array<uint8_t, 3>, kProfiles> kColours = {
    {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}}};

}  // namespace

std::span<const SimModel> simModels() { return kModels; }

DeviceSetup setupOf(const SimModel& model) {
  DeviceSetup setup = defaultSetup(model.kind);
  setup.productId = model.productId;
  setup.protocolRevision = model.protocolRevision;
  setup.firmwareVersion = model.firmwareVersion;
  setup.firmwareVariant = model.firmwareVariant;
  setup.modelType = model.modelType;
  setup.maxDpiStep = model.maxDpiStep;
  setup.memoryBytes = model.memoryBytes;
  setup.memoryGiven = true;
  setup.profileCount = model.profileCount;
  setup.levelCount = model.levelCount;
  setup.factoryButtons = model.factoryButtons;
  return setup;
}

std::span<const FactoryButton> defaultFactoryButtons(SimKind kind) {
  if (kind == SimKind::Long64) return kLong64Buttons;
  return kShort9Buttons;
}

namespace {
std::span<const FactoryButton> buttonsOf(const DeviceSetup& setup) {
  auto buttons = setup.factoryButtons.empty() ? defaultFactoryButtons(setup.kind) : setup.factoryButtons;
  return buttons.first(std::min<size_t>(buttons.size(), layoutOf(setup.kind).buttons));
}
}  // namespace

std::array<uint8_t, kFactoryTableSize> factoryTable(const DeviceSetup& setup) {
  std::array<uint8_t, kFactoryTableSize> table{};
  table[0] = kFormatMarker;
  table[1] = 1;  // table layout version
  table[2] = static_cast<uint8_t>(setup.productId & 0xFF);
  table[3] = static_cast<uint8_t>(setup.productId >> 8);
  table[4] = static_cast<uint8_t>(setup.modelType);
  table[5] = static_cast<uint8_t>(setup.maxDpiStep);
  table[kFactoryProfileCountAt] = static_cast<uint8_t>(setup.profileCount);
  table[kFactoryLevelCountAt] = static_cast<uint8_t>(setup.levelCount);
  const auto buttons = buttonsOf(setup);
  for (size_t b = 0; b < buttons.size(); ++b) {
    const size_t at = kFactoryButtonsAt + 4 * b;
    table[at] = buttons[b].function;
    table[at + 1] = buttons[b].p1;
    table[at + 2] = buttons[b].p2;
    table[at + 3] = buttons[b].p3;
  }
  return table;
}

std::array<uint8_t, 4> factoryLevels(int modelType) {
  if (modelType == 11) return {20, 40, 60, 100};
  if (modelType == 12) return {16, 32, 48, 70};
  return {8, 16, 32, 48};
}

uint16_t factoryLift(const DeviceSetup& setup) {
  if (setup.kind == SimKind::Long64) return setup.modelType == 12 ? 0x12F5 : 0x5050;
  if (setup.modelType == 12) return 0xB6F5;
  if (setup.modelType == 13) return 0x1296;
  return 0x5050;
}

std::vector<uint8_t> factoryImage(const DeviceSetup& setup) {
  const MemoryLayout& m = layoutOf(setup.kind);
  const bool long64 = setup.kind == SimKind::Long64;
  std::vector<uint8_t> image(setup.memoryBytes, 0);
  image[0] = kFormatMarker;
  image[m.currentProfile] = 0;
  image[m.currentLevel] = 0;
  const auto levels = factoryLevels(setup.modelType);
  for (size_t i = 0; i < levels.size(); ++i) {
    image[m.levels + 2 * i] = levels[i];
    image[m.levels + 2 * i + 1] = levels[i];
  }
  const uint16_t lift = factoryLift(setup);
  image[m.lift] = static_cast<uint8_t>(lift & 0xFF);
  image[m.lift + 1] = static_cast<uint8_t>(lift >> 8);
  image[m.controlByte] = 0x10;  // report rate code 1 (500 Hz), no angle snapping, lift level 0
  image[m.enableFlags] = 0;

  const auto buttons = buttonsOf(setup);
  for (uint32_t p = 0; p < kProfiles; ++p) {
    const uint32_t block = m.profileBase + p * m.profileSize;
    const auto& rgb = kColours[p];
    if (long64) {
      image[block + 2] = 7;  // lighting
      image[block + m.colour] = rgb[0];
      image[block + m.colour + 1] = rgb[1];
      image[block + m.colour + 2] = rgb[2];
    } else {
      image[block] = kFormatMarker;
      image[block + 1] = kFormatMarker;
      image[block + m.colour] = static_cast<uint8_t>((rgb[0] >> 6) | (rgb[1] >> 6) << 2 | (rgb[2] >> 6) << 4);
    }
    const std::string name = "Profile " + std::to_string(p + 1);
    for (size_t k = 0; k < name.size() && k < m.nameUnits; ++k)
      image[block + m.name + 2 * k] = static_cast<uint8_t>(name[k]);
    for (size_t b = 0; b < buttons.size(); ++b) {
      // A vendor code is stored as 0 ("use the factory default") in the profiles.
      image[block + m.planes + b] = buttons[b].function > 50 ? 0 : buttons[b].function;
      image[block + m.planes + m.buttons + b] = buttons[b].p1;
      image[block + m.planes + 2 * m.buttons + b] = buttons[b].p2;
      image[block + m.planes + 3 * m.buttons + b] = buttons[b].p3;
    }
  }
  for (uint32_t s = 0; s < kMacroSlots; ++s) image[m.modeBytes + s] = kMacroModeOnce;
  image[image.size() - 1] = kFormatMarker;
  image[image.size() - 2] = kFormatMarker;
  return image;
}

}  // namespace qkal::sim
