#pragma once
// The simulated mouse models, described as data: identity, memory size, factory table. Device
// tests run over every entry of simModels() (see sim/testing/AllModels.h for GoogleTest).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/DeviceSetup.h"

namespace qkal::sim {

struct SimModel {
  std::string_view name;  // identifier-safe: usable as a test name
  SimKind kind;
  uint16_t productId;
  int protocolRevision;
  int firmwareVersion;
  int firmwareVariant;
  int modelType;
  int maxDpiStep;
  uint32_t memoryBytes;
  int profileCount;
  int levelCount;
  std::span<const FactoryButton> factoryButtons;
};

// Every model, the default short9 and long64 first.
std::span<const SimModel> simModels();
DeviceSetup setupOf(const SimModel& model);

// The factory default buttons of a generation (16 on short9, 24 on long64).
std::span<const FactoryButton> defaultFactoryButtons(SimKind kind);

inline constexpr size_t kFactoryTableSize = 256;
inline constexpr size_t kFactoryButtonsAt = 72;
inline constexpr size_t kFactoryProfileCountAt = 12;
inline constexpr size_t kFactoryLevelCountAt = 13;

// The 256-byte factory table of a device: a small header, the profile and level counts at
// bytes 12 and 13, the default buttons from byte 72 on, zero elsewhere.
std::array<uint8_t, kFactoryTableSize> factoryTable(const DeviceSetup& setup);

// The level steps and lift value a fresh device holds, by generation and model type.
std::array<uint8_t, 4> factoryLevels(int modelType);
uint16_t factoryLift(const DeviceSetup& setup);

// A fresh configuration memory: format marker, five named and coloured profiles with the
// factory buttons, levels, report rate code 1, an empty macro directory (mode bytes 8), and
// the end-of-memory markers 0x12 at the two highest addresses.
std::vector<uint8_t> factoryImage(const DeviceSetup& setup);

}  // namespace qkal::sim
