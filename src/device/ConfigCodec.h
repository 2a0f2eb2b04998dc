#pragma once
// The configuration block of the mouse's memory (0x400 bytes on a Short9, 0x800 on a Long64)
// and the model fields it holds, both ways and without any device I/O: levels, enable flags, the
// control byte, the lift value, each profile's colour, skip flag, name and button records, and
// the macro directory's entries and mode bytes. SettingsSync reads and writes the mouse; this is
// the part that only looks at bytes.
//
// The field encoders write one field into `block`, which is the configuration block or any image
// of the memory from address 0 that reaches past the field, and leave every other byte alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
// `factory`'s default for that button, as the model shows it; each profile's factoryButtons get
// those defaults. Macro names, data addresses and everything the block does not hold are left as
// they are.
bool DecodeConfiguration(std::span<const uint8_t> block, Generation g, int modelType, const FactoryTable& factory,
                         DeviceSettings& out);

// A name of UTF-16LE units as the mouse stores it: up to `units` units, ending at the first 0.
std::u16string DecodeStoredName(std::span<const uint8_t> bytes, size_t units);

// Bytes of a stored macro name that the load and the re-read decode.
inline constexpr size_t kMacroNameReadLimit = 100;

// Bytes of the macro directory from its base: the entries, then the mode bytes.
inline constexpr size_t kMacroDirectoryBytes = kMacroModeBytesOffset + kMacroSlotCount;
// Start, total length and mode of one directory entry (name and data address are not in the
// directory and stay empty). `directory` holds kMacroDirectoryBytes bytes.
MacroSlot DecodeDirectoryEntry(std::span<const uint8_t> directory, int slot);
// The record of `button` as stored in its profile's four byte planes; `planes` begins at the
// function plane (buttonAddress(map, profile, 0, 0)).
ButtonRecord DecodeButtonPlanes(std::span<const uint8_t> planes, Generation g, int button);
// The lift value as the model keeps it from its two stored bytes (low byte first).
uint16_t DecodeLiftBytes(std::span<const uint8_t, 2> bytes, int modelType);

// Writes the block's fields of `s` into `block` (at least configBlockSize(g) bytes; a shorter
// block is refused with false and left unchanged). Bytes that hold no field (the format marker,
// the stored selection, unused bits, the Long64 lighting byte) are kept, and so is every field
// whose bytes already decode to the model's value: a button stored as 0 (its factory default),
// a mode byte out of range, a name's padding after its 0. So encoding what a block decodes to
// leaves that block as it is. The lift value is written as the bytes of levels[4] when those
// decode to it (the model's copy of the stored bytes), else in its stored form.
bool EncodeConfiguration(const DeviceSettings& s, Generation g, int modelType, const FactoryTable& factory,
                         std::span<uint8_t> block);

// The stored form of a model lift value: the inverse of decodeLiftValue (on models that keep the
// value in the low byte, a value up to 255 gets the marker byte above it).
uint16_t EncodeLiftValue(uint16_t value, int modelType);
// The stored form of the model's lift value: the bytes of levels[4] when they decode to it (the
// model's copy of what the mouse holds), else EncodeLiftValue.
uint16_t StoredLiftOf(const DeviceSettings& s, int modelType);
// The two bytes of a stored 16-bit value, low byte first.
constexpr std::array<uint8_t, 2> storedBytes(uint16_t stored) {
  return {static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>(stored >> 8)};
}

void EncodeLevel(std::span<uint8_t> block, Generation g, int level, uint8_t x, uint8_t y);
// The lift value's two bytes in their stored form.
void EncodeStoredLift(std::span<uint8_t> block, Generation g, uint16_t stored);
// The control byte's settings; its unused bit 7 is kept.
void EncodeControl(std::span<uint8_t> block, Generation g, const ControlByte& control);
// The generation's enable-flag bits; the bits above them are kept.
void EncodeEnableFlags(std::span<uint8_t> block, Generation g, uint8_t flags);
// Short9 stores two bits per channel (a channel reads back as 0, 85, 170 or 255, and a value
// between is rounded down), keeping the packed byte's top two bits; Long64 three bytes.
void EncodeProfileColour(std::span<uint8_t> block, Generation g, int profile, const ProfileColour& colour);
// Skip flag 0 or not: Short9 marks a profile that is not skipped with two format markers at its
// start (a skipped one gets two zero bytes); Long64 sets bit 7 of the profile's first byte.
void EncodeProfileSkip(std::span<uint8_t> block, Generation g, int profile, int skip);
// The name in UTF-16LE, cut at the field's length; a shorter one ends with 0 and the rest of the
// field is cleared.
void EncodeProfileName(std::span<uint8_t> block, Generation g, int profile, std::u16string_view name);
// A record into its four byte planes; `planes` begins at the profile's function plane.
void EncodeButtonPlanes(std::span<uint8_t> planes, Generation g, int button, const ButtonRecord& record);
void EncodeButton(std::span<uint8_t> block, Generation g, int profile, int button, const ButtonRecord& record);
// One directory entry: start and total length (an empty entry is all zero).
constexpr std::array<uint8_t, kMacroDirectoryEntrySize> EncodeDirectoryEntry(uint16_t start, uint16_t totalLength) {
  return {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8),
          static_cast<uint8_t>(totalLength & 0xFF), static_cast<uint8_t>(totalLength >> 8)};
}
// A directory entry and its mode byte.
void EncodeMacroSlot(std::span<uint8_t> block, Generation g, int slot, const MacroSlot& entry);

}  // namespace qkal::device
