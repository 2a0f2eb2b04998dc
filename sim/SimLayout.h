#pragma once
// Where the simulated mouse keeps each setting in its configuration memory, per generation.
#include <cstdint>

#include "sim/DeviceSetup.h"

namespace qkal::sim {

struct MemoryLayout {
  uint32_t currentProfile;  // persisted profile index
  uint32_t currentLevel;    // level byte, bits 0..2 the level index
  uint32_t levels;          // level i: X at levels + 2i, Y at levels + 2i + 1
  uint32_t lift;            // u16, little-endian
  uint32_t controlByte;     // bit 0 angle snapping, bits 1..3 lift level, bits 4..6 report rate code
  uint32_t enableFlags;
  uint32_t profileBase;
  uint32_t profileSize;
  uint32_t colour;  // offset in the profile block
  uint32_t name;    // offset of the UTF-16LE name
  uint32_t nameUnits;
  uint32_t planes;         // offset of the function plane; the three parameter planes follow
  uint32_t buttons;        // buttons per plane (the plane stride)
  uint32_t directoryBase;  // macro directory: 80 entries of u16 start, u16 length
  uint32_t modeBytes;      // 80 macro mode bytes
  uint32_t macroAreaStart;
};

inline constexpr MemoryLayout kShort9Layout{.currentProfile = 0x0E,
                                            .currentLevel = 0x02,
                                            .levels = 0x04,
                                            .lift = 0x0C,
                                            .controlByte = 0x0F,
                                            .enableFlags = 0x03,
                                            .profileBase = 0x10,
                                            .profileSize = 0x60,
                                            .colour = 0x03,
                                            .name = 0x0E,
                                            .nameUnits = 9,
                                            .planes = 0x20,
                                            .buttons = 16,
                                            .directoryBase = 0x200,
                                            .modeBytes = 0x340,
                                            .macroAreaStart = 0x400};

inline constexpr MemoryLayout kLong64Layout{.currentProfile = 0x01,
                                            .currentLevel = 0x02,
                                            .levels = 0x03,
                                            .lift = 0x0B,
                                            .controlByte = 0x0E,
                                            .enableFlags = 0x0F,
                                            .profileBase = 0x20,
                                            .profileSize = 0x80,
                                            .colour = 0x03,
                                            .name = 0x06,
                                            .nameUnits = 13,
                                            .planes = 0x20,
                                            .buttons = 24,
                                            .directoryBase = 0x2A0,
                                            .modeBytes = 0x3E0,
                                            .macroAreaStart = 0x460};

inline constexpr uint32_t kProfiles = 5;
inline constexpr uint32_t kMacroSlots = 80;
inline constexpr uint8_t kFormatMarker = 0x12;
inline constexpr uint8_t kMacroModeOnce = 8;

static_assert(kShort9Layout.directoryBase + 4 * kMacroSlots == kShort9Layout.modeBytes);
static_assert(kLong64Layout.directoryBase + 4 * kMacroSlots == kLong64Layout.modeBytes);
static_assert(kShort9Layout.profileBase + kProfiles * kShort9Layout.profileSize <= kShort9Layout.directoryBase);
static_assert(kLong64Layout.profileBase + kProfiles * kLong64Layout.profileSize <= kLong64Layout.directoryBase);
static_assert(kShort9Layout.planes + 4 * kShort9Layout.buttons == kShort9Layout.profileSize);
static_assert(kLong64Layout.planes + 4 * kLong64Layout.buttons == kLong64Layout.profileSize);
static_assert(kLong64Layout.macroAreaStart < kMinMemoryBytes);

inline const MemoryLayout& layoutOf(SimKind kind) { return kind == SimKind::Long64 ? kLong64Layout : kShort9Layout; }

}  // namespace qkal::sim
