#include "device/ConfigCodec.h"

#include <algorithm>

#include "device/MemoryMap.h"
#include "device/Models.h"

namespace qkal::device {

namespace {

constexpr uint8_t kShort9ColourScale = 85;
constexpr uint8_t kLong64SkipBit = 0x80;

uint16_t le16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void put(std::span<uint8_t> block, uint32_t at, std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), block.begin() + at);
}

std::span<const uint8_t> planesOf(std::span<const uint8_t> block, const MemoryMap& map, int profile) {
  return block.subspan(buttonAddress(map, profile, 0, 0));
}

std::u16string decodeProfileName(std::span<const uint8_t> block, const MemoryMap& map, int profile) {
  return DecodeStoredName(block.subspan(profileAddress(map, profile) + map.profile.nameOffset),
                          static_cast<size_t>(map.profile.nameUnits));
}

int decodeProfileSkip(std::span<const uint8_t> block, Generation g, int profile) {
  const uint32_t base = profileAddress(memoryMap(g), profile);
  if (g == Generation::Short9) return (block[base] == kFormatMarker && block[base + 1] == kFormatMarker) ? 0 : 1;
  return (block[base] & kLong64SkipBit) ? 1 : 0;
}

// The model record of a stored one: function 0 stands for the button's factory default.
ButtonRecord modelRecordOf(const ButtonRecord& stored, const ButtonRecord& factoryDefault) {
  return stored.function == 0 ? factoryDefault : stored;
}

}  // namespace

// ---- decoding ----------------------------------------------------------------------------------

std::u16string DecodeStoredName(std::span<const uint8_t> bytes, size_t units) {
  std::u16string name;
  for (size_t k = 0; k < units && 2 * k + 1 < bytes.size(); ++k) {
    const char16_t c = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

MacroSlot DecodeDirectoryEntry(std::span<const uint8_t> directory, int slot) {
  const uint32_t at = kMacroDirectoryEntrySize * static_cast<uint32_t>(slot);
  MacroSlot entry;
  entry.start = le16(directory, at);
  entry.totalLength = le16(directory, at + 2);
  entry.mode = normaliseMacroMode(directory[kMacroModeBytesOffset + static_cast<uint32_t>(slot)]);
  return entry;
}

ButtonRecord DecodeButtonPlanes(std::span<const uint8_t> planes, Generation g, int button) {
  const uint32_t stride = memoryMap(g).profile.planeStride;
  const auto at = [&](uint32_t plane) { return planes[stride * plane + static_cast<uint32_t>(button)]; };
  return {at(0), at(1), at(2), at(3)};
}

uint16_t DecodeLiftBytes(std::span<const uint8_t, 2> bytes, int modelType) {
  return decodeLiftValue(static_cast<uint16_t>(bytes[0] | bytes[1] << 8), modelType);
}

bool DecodeConfiguration(std::span<const uint8_t> block, Generation g, int modelType, const FactoryTable& factory,
                         DeviceSettings& out) {
  if (block.size() < configBlockSize(g)) return false;
  const MemoryMap& map = memoryMap(g);

  out.enableFlags = static_cast<uint8_t>(block[map.enableFlags] & ((1u << map.enableFlagBits) - 1));
  const ControlByte control = ControlByte::decode(block[map.controlByte]);
  out.angleSnapping = control.angleSnapping;
  out.liftLevel = control.liftLevel;
  out.reportRateCode = control.reportRateCode;
  out.liftValue = DecodeLiftBytes(block.subspan(map.liftValue).first<2>(), modelType);
  for (int p = 0; p < kProfileCount; ++p) {
    const uint32_t base = profileAddress(map, p);
    ProfileSettings& prof = out.profiles[static_cast<size_t>(p)];
    if (g == Generation::Short9) {
      const uint8_t packed = block[base + map.profile.colourOffset];
      prof.colour = {static_cast<uint8_t>((packed & 3) * kShort9ColourScale),
                     static_cast<uint8_t>(((packed >> 2) & 3) * kShort9ColourScale),
                     static_cast<uint8_t>(((packed >> 4) & 3) * kShort9ColourScale)};
    } else {
      const uint32_t c = base + map.profile.colourOffset;
      prof.colour = {block[c], block[c + 1], block[c + 2]};
    }
    prof.profileSkip = decodeProfileSkip(block, g, p);
    prof.name = decodeProfileName(block, map, p);
  }

  const std::span<const uint8_t> directory = block.subspan(map.directoryBase, kMacroDirectoryBytes);
  for (int slot = 0; slot < kMacroSlotCount; ++slot) {
    const MacroSlot entry = DecodeDirectoryEntry(directory, slot);
    MacroSlot& ms = out.macroSlots[static_cast<size_t>(slot)];
    ms.start = entry.start;
    ms.totalLength = entry.totalLength;
    ms.mode = entry.mode;
  }

  for (int p = 0; p < kProfileCount; ++p) {
    out.levels[static_cast<size_t>(p)] = {block[levelAddress(map, p)], block[levelAddress(map, p) + 1], false};
    ProfileSettings& prof = out.profiles[static_cast<size_t>(p)];
    for (int b = 0; b < map.profile.buttonCount; ++b) {
      const ButtonRecord def = factory.button(b, g);
      prof.factoryButtons[static_cast<size_t>(b)] = def;
      prof.buttons[static_cast<size_t>(b)].record =
          modelRecordOf(DecodeButtonPlanes(planesOf(block, map, p), g, b), def);
    }
  }
  return true;
}

// ---- encoding ----------------------------------------------------------------------------------

uint16_t EncodeLiftValue(uint16_t value, int modelType) {
  if (modelTraits(modelType).liftInLowByte && value <= 0xFF) return static_cast<uint16_t>(kLiftMarker << 8 | value);
  return value;
}

uint16_t StoredLiftOf(const DeviceSettings& s, int modelType) {
  const LevelPair& mirror = s.levels[kLevelPairCount - 1];
  const uint8_t bytes[2] = {mirror.x, mirror.y};
  if (DecodeLiftBytes(bytes, modelType) == s.liftValue) return static_cast<uint16_t>(mirror.x | mirror.y << 8);
  return EncodeLiftValue(s.liftValue, modelType);
}

void EncodeLevel(std::span<uint8_t> block, Generation g, int level, uint8_t x, uint8_t y) {
  const uint32_t at = levelAddress(memoryMap(g), level);
  block[at] = x;
  block[at + 1] = y;
}

void EncodeStoredLift(std::span<uint8_t> block, Generation g, uint16_t stored) {
  put(block, memoryMap(g).liftValue, storedBytes(stored));
}

void EncodeControl(std::span<uint8_t> block, Generation g, const ControlByte& control) {
  uint8_t& byte = block[memoryMap(g).controlByte];
  byte = control.encode(byte);
}

void EncodeEnableFlags(std::span<uint8_t> block, Generation g, uint8_t flags) {
  const MemoryMap& map = memoryMap(g);
  const auto mask = static_cast<uint8_t>((1u << map.enableFlagBits) - 1);
  uint8_t& byte = block[map.enableFlags];
  byte = static_cast<uint8_t>((byte & ~mask) | (flags & mask));
}

void EncodeProfileColour(std::span<uint8_t> block, Generation g, int profile, const ProfileColour& colour) {
  const MemoryMap& map = memoryMap(g);
  const uint32_t at = profileAddress(map, profile) + map.profile.colourOffset;
  if (g == Generation::Short9) {
    const auto bits = [](uint8_t c) { return static_cast<uint8_t>(c / kShort9ColourScale); };
    block[at] = static_cast<uint8_t>((block[at] & 0xC0) | bits(colour.r) | bits(colour.g) << 2 | bits(colour.b) << 4);
  } else {
    const uint8_t rgb[3] = {colour.r, colour.g, colour.b};
    put(block, at, rgb);
  }
}

void EncodeProfileSkip(std::span<uint8_t> block, Generation g, int profile, int skip) {
  const uint32_t base = profileAddress(memoryMap(g), profile);
  if (g == Generation::Short9) {
    const uint8_t marker = skip == 0 ? kFormatMarker : 0;
    block[base] = marker;
    block[base + 1] = marker;
  } else {
    block[base] = static_cast<uint8_t>(skip == 0 ? block[base] & ~kLong64SkipBit : block[base] | kLong64SkipBit);
  }
}

void EncodeProfileName(std::span<uint8_t> block, Generation g, int profile, std::u16string_view name) {
  const MemoryMap& map = memoryMap(g);
  const uint32_t at = profileAddress(map, profile) + map.profile.nameOffset;
  const size_t units = static_cast<size_t>(map.profile.nameUnits);
  for (size_t k = 0; k < units; ++k) {
    const char16_t c = k < name.size() ? name[k] : u'\0';
    block[at + 2 * k] = static_cast<uint8_t>(c & 0xFF);
    block[at + 2 * k + 1] = static_cast<uint8_t>(c >> 8);
  }
}

void EncodeButtonPlanes(std::span<uint8_t> planes, Generation g, int button, const ButtonRecord& record) {
  const uint32_t stride = memoryMap(g).profile.planeStride;
  const auto bytes = record.bytes();
  for (uint32_t plane = 0; plane < bytes.size(); ++plane)
    planes[stride * plane + static_cast<uint32_t>(button)] = bytes[plane];
}

void EncodeButton(std::span<uint8_t> block, Generation g, int profile, int button, const ButtonRecord& record) {
  EncodeButtonPlanes(block.subspan(buttonAddress(memoryMap(g), profile, 0, 0)), g, button, record);
}

void EncodeMacroSlot(std::span<uint8_t> block, Generation g, int slot, const MacroSlot& entry) {
  const MemoryMap& map = memoryMap(g);
  put(block, map.directoryBase + kMacroDirectoryEntrySize * static_cast<uint32_t>(slot),
      EncodeDirectoryEntry(entry.start, entry.totalLength));
  block[map.macroModeBytes + static_cast<uint32_t>(slot)] = entry.mode;
}

bool EncodeConfiguration(const DeviceSettings& s, Generation g, int modelType, const FactoryTable& factory,
                         std::span<uint8_t> block) {
  if (block.size() < configBlockSize(g)) return false;
  const MemoryMap& map = memoryMap(g);

  EncodeEnableFlags(block, g, s.enableFlags);
  EncodeControl(block, g,
                ControlByte{.angleSnapping = s.angleSnapping,
                            .liftLevel = static_cast<uint8_t>(s.liftLevel & 7),
                            .reportRateCode = static_cast<uint8_t>(s.reportRateCode & 7)});
  for (int i = 0; i < kMaxLevels; ++i) {
    const LevelPair& pair = s.levels[static_cast<size_t>(i)];
    EncodeLevel(block, g, i, pair.x, pair.y);
  }
  EncodeStoredLift(block, g, StoredLiftOf(s, modelType));

  for (int p = 0; p < kProfileCount; ++p) {
    const ProfileSettings& prof = s.profiles[static_cast<size_t>(p)];
    EncodeProfileColour(block, g, p, prof.colour);
    if (decodeProfileSkip(block, g, p) != (prof.profileSkip != 0 ? 1 : 0))
      EncodeProfileSkip(block, g, p, prof.profileSkip);
    if (decodeProfileName(block, map, p) != prof.name) EncodeProfileName(block, g, p, prof.name);
    const std::span<uint8_t> planes = block.subspan(buttonAddress(map, p, 0, 0));
    for (int b = 0; b < map.profile.buttonCount; ++b) {
      const ButtonRecord& record = prof.buttons[static_cast<size_t>(b)].record;
      const ButtonRecord def = factory.button(b, g);
      if (modelRecordOf(DecodeButtonPlanes(planes, g, b), def) != record) EncodeButtonPlanes(planes, g, b, record);
    }
  }

  const std::span<const uint8_t> directory = block.subspan(map.directoryBase, kMacroDirectoryBytes);
  for (int slot = 0; slot < kMacroSlotCount; ++slot) {
    const MacroSlot& entry = s.macroSlots[static_cast<size_t>(slot)];
    const uint8_t storedMode = DecodeDirectoryEntry(directory, slot).mode;
    MacroSlot stored = entry;
    if (storedMode == normaliseMacroMode(entry.mode))
      stored.mode = block[map.macroModeBytes + static_cast<uint32_t>(slot)];
    EncodeMacroSlot(block, g, slot, stored);
  }
  return true;
}

}  // namespace qkal::device
