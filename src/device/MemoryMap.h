#pragma once
// Where each setting lives in the configuration memory of either generation. All multi-byte
// values are little-endian. Profiles 0..4, sensitivity levels 0..4, buttons from 0.
#include <cstdint>

#include "device/Generation.h"

namespace qkal::device {

inline constexpr int kProfileCount = 5;
inline constexpr int kLevelPairCount = 5;  // four levels plus the lift value's two bytes
inline constexpr uint8_t kFormatMarker = 0x12;
inline constexpr uint32_t kDefaultMemoryEnd = 0x1FFF;  // highest address when not probed

// Offsets inside one profile block.
struct ProfileBlockLayout {
  uint32_t size;
  uint32_t nameOffset;
  int nameUnits;            // UTF-16 units of the zero-padded name
  uint32_t colourOffset;    // Short9: one packed byte; Long64: R, G, B
  uint32_t lightingOffset;  // Long64 only (0 on Short9, unused)
  uint32_t buttonsOffset;   // function plane of the buttons
  uint32_t planeStride;     // distance between the four byte planes of the buttons
  int buttonCount;          // buttons per plane
};

struct MemoryMap {
  uint32_t formatMarker;
  uint32_t currentProfile;
  uint32_t currentLevel;
  uint32_t levelBase;  // X of level i at levelBase + 2i, Y at levelBase + 2i + 1
  uint32_t liftValue;  // u16
  uint32_t controlByte;
  uint32_t enableFlags;
  uint32_t profileBase;  // block p at profileBase + p * profile.size
  uint32_t directoryBase;
  uint32_t macroModeBytes;
  uint32_t macroModeBytesEnd;  // last mode byte
  uint32_t macroAreaStart;
  int enableFlagBits;
  ProfileBlockLayout profile;
};

inline constexpr MemoryMap kShort9Map{
    .formatMarker = 0x00,
    .currentProfile = 0x0E,
    .currentLevel = 0x02,
    .levelBase = 0x04,
    .liftValue = 0x0C,
    .controlByte = 0x0F,
    .enableFlags = 0x03,
    .profileBase = 0x10,
    .directoryBase = 0x200,
    .macroModeBytes = 0x340,
    .macroModeBytesEnd = 0x38F,
    .macroAreaStart = 0x400,
    .enableFlagBits = 4,
    .profile = {.size = 0x60,
                .nameOffset = 0x0E,
                .nameUnits = 9,
                .colourOffset = 0x03,
                .lightingOffset = 0,
                .buttonsOffset = 0x20,
                .planeStride = 0x10,
                .buttonCount = 16},
};

inline constexpr MemoryMap kLong64Map{
    .formatMarker = 0x00,
    .currentProfile = 0x01,
    .currentLevel = 0x02,
    .levelBase = 0x03,
    .liftValue = 0x0B,
    .controlByte = 0x0E,
    .enableFlags = 0x0F,
    .profileBase = 0x20,
    .directoryBase = 0x2A0,
    .macroModeBytes = 0x3E0,
    .macroModeBytesEnd = 0x42F,
    .macroAreaStart = 0x460,
    .enableFlagBits = 5,
    .profile = {.size = 0x80,
                .nameOffset = 0x06,
                .nameUnits = 13,
                .colourOffset = 0x03,
                .lightingOffset = 0x02,
                .buttonsOffset = 0x20,
                .planeStride = 0x18,
                .buttonCount = 24},
};

constexpr const MemoryMap& memoryMap(Generation g) { return g == Generation::Short9 ? kShort9Map : kLong64Map; }

inline constexpr int kMacroSlotCount = 80;
inline constexpr uint32_t kMacroDirectoryEntrySize = 4;   // u16 start, u16 total length
inline constexpr uint32_t kMacroModeBytesOffset = 0x140;  // from directoryBase

constexpr uint32_t profileAddress(const MemoryMap& m, int profile) {
  return m.profileBase + m.profile.size * static_cast<uint32_t>(profile);
}

// Address of one byte plane (0 function, 1..3 parameters) of button b in profile p.
constexpr uint32_t buttonAddress(const MemoryMap& m, int profile, int button, int plane) {
  return profileAddress(m, profile) + m.profile.buttonsOffset + m.profile.planeStride * static_cast<uint32_t>(plane) +
         static_cast<uint32_t>(button);
}

// X value of sensitivity level i; the index is clamped to 4, which addresses the lift value.
constexpr uint32_t levelAddress(const MemoryMap& m, int level) {
  const int clamped = level < 0 ? 0 : (level > 4 ? 4 : level);
  return m.levelBase + 2 * static_cast<uint32_t>(clamped);
}

static_assert(buttonAddress(kShort9Map, 1, 2, 0) == 0x30 + 0x60 + 2);
static_assert(buttonAddress(kShort9Map, 0, 0, 3) == 0x60);
static_assert(buttonAddress(kLong64Map, 1, 2, 0) == 0x40 + 0x80 + 2);
static_assert(buttonAddress(kLong64Map, 0, 0, 3) == 0x40 + 0x48);
static_assert(levelAddress(kShort9Map, 4) == kShort9Map.liftValue);
static_assert(levelAddress(kLong64Map, 7) == kLong64Map.liftValue);
static_assert(kShort9Map.directoryBase + kMacroModeBytesOffset == kShort9Map.macroModeBytes);
static_assert(kLong64Map.directoryBase + kMacroModeBytesOffset == kLong64Map.macroModeBytes);
static_assert(profileAddress(kShort9Map, kProfileCount) <= kShort9Map.directoryBase);
static_assert(profileAddress(kLong64Map, kProfileCount) <= kLong64Map.directoryBase);

// The settings packed into the control byte.
struct ControlByte {
  bool angleSnapping = false;  // bit 0
  uint8_t liftLevel = 0;       // bits 1..3
  uint8_t reportRateCode = 0;  // bits 4..6: rate = 1000 / (code + 1) Hz

  static constexpr ControlByte decode(uint8_t v) {
    return {.angleSnapping = (v & 0x01) != 0,
            .liftLevel = static_cast<uint8_t>((v >> 1) & 0x07),
            .reportRateCode = static_cast<uint8_t>((v >> 4) & 0x07)};
  }
  // Bit 7 is not part of any setting and is kept from `previous`.
  constexpr uint8_t encode(uint8_t previous = 0) const {
    return static_cast<uint8_t>((previous & 0x80) | (angleSnapping ? 1 : 0) | (liftLevel & 7) << 1 |
                                (reportRateCode & 7) << 4);
  }
  friend constexpr bool operator==(const ControlByte&, const ControlByte&) = default;
};

inline constexpr uint8_t kResetControlByte = 0x10;  // report rate code 1 (500 Hz)

constexpr int reportRateHz(int code) { return 1000 / (code + 1); }

}  // namespace qkal::device
