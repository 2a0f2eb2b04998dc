#include "device/ConfigCodec.h"

#include "device/MemoryMap.h"

namespace qkal::device {

namespace {

constexpr uint8_t kShort9ColourScale = 85;

uint16_t le16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::u16string DecodeStoredName(std::span<const uint8_t> bytes, size_t units) {
  std::u16string name;
  for (size_t k = 0; k < units && 2 * k + 1 < bytes.size(); ++k) {
    const char16_t c = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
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
  out.liftValue = decodeLiftValue(le16(block, map.liftValue), modelType);
  for (int p = 0; p < kProfileCount; ++p) {
    const uint32_t base = profileAddress(map, p);
    ProfileSettings& prof = out.profiles[static_cast<size_t>(p)];
    if (g == Generation::Short9) {
      const uint8_t packed = block[base + map.profile.colourOffset];
      prof.colour = {static_cast<uint8_t>((packed & 3) * kShort9ColourScale),
                     static_cast<uint8_t>(((packed >> 2) & 3) * kShort9ColourScale),
                     static_cast<uint8_t>(((packed >> 4) & 3) * kShort9ColourScale)};
      prof.profileSkip = (block[base] == kFormatMarker && block[base + 1] == kFormatMarker) ? 0 : 1;
    } else {
      const uint32_t c = base + map.profile.colourOffset;
      prof.colour = {block[c], block[c + 1], block[c + 2]};
      prof.profileSkip = (block[base] & 0x80) ? 1 : 0;
    }
    prof.name = DecodeStoredName(block.subspan(base + map.profile.nameOffset), static_cast<size_t>(map.profile.nameUnits));
  }

  for (int slot = 0; slot < kMacroSlotCount; ++slot) {
    const uint32_t entry = map.directoryBase + kMacroDirectoryEntrySize * static_cast<uint32_t>(slot);
    MacroSlot& ms = out.macroSlots[static_cast<size_t>(slot)];
    ms.start = le16(block, entry);
    ms.totalLength = le16(block, entry + 2);
    ms.mode = normaliseMacroMode(block[map.directoryBase + kMacroModeBytesOffset + static_cast<uint32_t>(slot)]);
  }

  for (int p = 0; p < kProfileCount; ++p) {
    out.levels[static_cast<size_t>(p)] = {block[levelAddress(map, p)], block[levelAddress(map, p) + 1], false};
    ProfileSettings& prof = out.profiles[static_cast<size_t>(p)];
    for (int b = 0; b < map.profile.buttonCount; ++b) {
      ButtonRecord stored;
      uint8_t* bytes[4] = {&stored.function, &stored.p1, &stored.p2, &stored.p3};
      for (int plane = 0; plane < 4; ++plane) *bytes[plane] = block[buttonAddress(map, p, b, plane)];
      const ButtonRecord def = factory.button(b, g);
      if (b < kFactoryButtons) prof.factoryButtons[static_cast<size_t>(b)] = def;
      prof.buttons[static_cast<size_t>(b)].record = stored.function == 0 ? def : stored;
    }
  }
  return true;
}

}  // namespace qkal::device
