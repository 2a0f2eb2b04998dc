#pragma once
// The configuration block of the mouse's memory (0x400 bytes on a Short9, 0x800 on a Long64)
// and the model fields it holds, decoded without any device I/O: levels, enable flags, the
// control byte, the lift value, each profile's colour, skip flag, name and button records, and
// the macro directory's entries and mode bytes. SettingsSync reads the block and the macro
// names from the mouse; this is the part that only looks at bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "device/DeviceRecord.h"
#include "device/DeviceSettings.h"
#include "device/Generation.h"
#include "device/MemoryMap.h"

namespace qkal::device {

inline constexpr uint32_t kShort9ConfigBlock = 0x400;
inline constexpr uint32_t kLong64ConfigBlock = 0x800;
constexpr uint32_t configBlockSize(Generation g) {
  return g == Generation::Short9 ? kShort9ConfigBlock : kLong64ConfigBlock;
}

// Fills the block's fields of `out` from `block` (at least configBlockSize(g) bytes; a shorter
// block is refused with false and `out` unchanged). A stored button function 0 is kept as
// `factory`'s default for that button, as the model shows it. Macro names, data addresses and
// everything the block does not hold are left as they are.
bool DecodeConfiguration(std::span<const uint8_t> block, Generation g, int modelType, const FactoryTable& factory,
                         DeviceSettings& out);

// A name of UTF-16LE units as the mouse stores it: up to `units` units, ending at the first 0.
std::u16string DecodeStoredName(std::span<const uint8_t> bytes, size_t units);

}  // namespace qkal::device
