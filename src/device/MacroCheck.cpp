#include "device/MacroCheck.h"

#include <array>
#include <cstdio>
#include <span>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/MemoryMap.h"

namespace qkal::device {

namespace {

constexpr uint8_t kNameFieldSize = 0x20;
constexpr uint8_t kEndByte = 0x00;
constexpr uint32_t kSmallestImage = 34;  // size byte, 32-byte name field, end byte

bool runsMacro(const ButtonRecord& r) {
  return r.function >= kFnMacroOneTime && r.function <= kFnMacroFirekey && r.p3 == 0;
}

}  // namespace

std::string describe(const MacroFinding& f) {
  const std::string slot = "slot " + std::to_string(f.slot + 1);
  switch (f.kind) {
    case MacroFinding::Kind::EntryOutsideArea:
      return slot + ": the entry lies outside the macro memory";
    case MacroFinding::Kind::ImageDamaged:
      return slot + ": the image is incomplete (no header or no end byte)";
    case MacroFinding::Kind::EntriesOverlap:
      return slot + " and slot " + std::to_string(f.other + 1) + ": the images overlap";
    case MacroFinding::Kind::ButtonWithoutMacro: {
      char address[8];
      std::snprintf(address, sizeof address, "0x%04x", f.address);
      return "profile " + std::to_string(f.profile + 1) + " device button " + std::to_string(f.button + 1) +
             ": runs the macro at " + address + ", where no macro is stored";
    }
  }
  return "?";
}

Status CheckMacroMemory(DeviceLink& link, const DeviceSettings& s, bool useCache, std::vector<MacroFinding>& out) {
  const MemoryMap& map = memoryMap(s.generation());
  const uint32_t usableEnd = s.macroAreaEnd >= 2 ? s.macroAreaEnd - 2 : 0;
  std::array<bool, kMacroSlotCount> sound{};
  for (int i = 0; i < kMacroSlotCount; ++i) {
    const MacroSlot& m = s.macroSlots[static_cast<size_t>(i)];
    if (m.start == 0) continue;
    const uint32_t last = static_cast<uint32_t>(m.start) + m.totalLength - 1;
    if (m.start < map.macroAreaStart || m.totalLength < kSmallestImage || last > usableEnd) {
      out.push_back({.kind = MacroFinding::Kind::EntryOutsideArea, .slot = i});
      continue;
    }
    uint8_t first = 0, end = 0;
    if (Status st = ReadMemory(link, m.start, std::span(&first, 1), useCache, s.currentDevicePath); !ok(st)) return st;
    if (Status st = ReadMemory(link, last, std::span(&end, 1), useCache, s.currentDevicePath); !ok(st)) return st;
    if (first != kNameFieldSize || end != kEndByte) {
      out.push_back({.kind = MacroFinding::Kind::ImageDamaged, .slot = i});
      continue;
    }
    sound[static_cast<size_t>(i)] = true;
  }
  for (int i = 0; i < kMacroSlotCount; ++i) {
    if (!sound[static_cast<size_t>(i)]) continue;
    const MacroSlot& a = s.macroSlots[static_cast<size_t>(i)];
    for (int k = i + 1; k < kMacroSlotCount; ++k) {
      if (!sound[static_cast<size_t>(k)]) continue;
      const MacroSlot& b = s.macroSlots[static_cast<size_t>(k)];
      if (a.start < b.start + b.totalLength && b.start < a.start + a.totalLength)
        out.push_back({.kind = MacroFinding::Kind::EntriesOverlap, .slot = i, .other = k});
    }
  }
  const int buttons = map.profile.buttonCount;
  for (int p = 0; p < kProfileCount; ++p) {
    for (int b = 0; b < buttons; ++b) {
      const ButtonRecord& r = s.profiles[static_cast<size_t>(p)].buttons[static_cast<size_t>(b)].record;
      if (!runsMacro(r)) continue;
      const uint16_t address = static_cast<uint16_t>(r.p1 | r.p2 << 8);
      bool live = false;
      for (int i = 0; i < kMacroSlotCount && !live; ++i)
        live = sound[static_cast<size_t>(i)] && s.macroSlots[static_cast<size_t>(i)].dataAddress == address;
      if (!live)
        out.push_back({.kind = MacroFinding::Kind::ButtonWithoutMacro, .profile = p, .button = b, .address = address});
    }
  }
  return Status::Ok;
}

void DropBrokenEntries(DeviceSettings& settings, const std::vector<MacroFinding>& findings) {
  for (const MacroFinding& f : findings) {
    if (f.kind != MacroFinding::Kind::EntryOutsideArea && f.kind != MacroFinding::Kind::ImageDamaged) continue;
    MacroSlot& m = settings.macroSlots[static_cast<size_t>(f.slot)];
    m.name.clear();
    m.start = m.dataAddress = m.totalLength = 0;
  }
}

}  // namespace qkal::device
