#pragma once
// One instruction of the mouse's macro byte code, the length rule of the instruction set, the
// cutting of a stored byte stream into instructions and the choice of wait instruction.
//
// The bytes are the mouse's own: the same bytes live in the editor's list, in macro files and in
// the mouse's macro memory. Operands of two bytes are little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "device/ButtonFunctions.h"

namespace qkal::macro {

// Opcodes (code[0]) that the application builds or treats specially. Ranges: 0x20..0x3F press
// mouse buttons, 0x40..0x5F release them, 0x60..0x7F wheel, 0xC1..0xCF system command.
enum MacroOpcode : uint8_t {
  kOpEnd = 0x00,
  kOpStop = 0x01,
  kOpModeOneTime = 0x04,
  kOpModeLoop = 0x05,
  kOpModeFirekey = 0x06,
  kOpJump = 0x08,
  kOpLoopJump = 0x10,
  kOpSetCounter = 0x18,
  kOpButtonPress = 0x20,
  kOpButtonRelease = 0x40,
  kOpWheel = 0x60,
  kOpMove = 0x80,
  kOpKey2Press = 0x81,
  kOpKey2Release = 0x82,
  kOpKeyPress = 0x83,
  kOpKeyRelease = 0x84,
  kOpConsumer = 0x85,
  kOpWaitShort = 0x88,
  kOpWaitLong = 0x89,
  kOpMoveToUnsigned = 0xA0,
  kOpMoveToSigned = 0xC0,
  kOpSystemFirst = 0xC1,
  kOpSystemLast = 0xCF,
};

// Button bits of opcodes 0x20..0x5F, as in the HID mouse report.
inline constexpr uint8_t kMacroButtonLeft = 0x01;
inline constexpr uint8_t kMacroButtonRight = 0x02;
inline constexpr uint8_t kMacroButtonMiddle = 0x04;
inline constexpr uint8_t kMacroButtonB4 = 0x08;
inline constexpr uint8_t kMacroButtonB5 = 0x10;

// The run mode of a whole macro is the button function that runs it (device/ButtonFunctions.h).
using device::MacroRunMode;
using device::RunModeFromByte;

// One instruction. `length` is the number of meaningful bytes of `code` (1..5), 0 for a byte that
// is no instruction; bytes of `code` beyond `length` are zero. `stamp` is the editor's time
// stamp (0 for recorded items) and is never stored in a file or on the device.
struct MacroItem {
  int32_t length = 0;
  std::array<uint8_t, 5> code{};
  uint32_t stamp = 0;

  std::span<const uint8_t> bytes() const {
    return std::span<const uint8_t>(code).first(static_cast<size_t>(length < 0 ? 0 : length > 5 ? 5 : length));
  }
  friend bool operator==(const MacroItem&, const MacroItem&) = default;
};
using _MACRO_ITEM_ = MacroItem;

// Length in bytes of the instruction with opcode `op`: 1, 2, 3 or 5, or 0 when it is no
// instruction. A function of the opcode alone.
constexpr int MacroOpcodeLength(uint8_t op) {
  switch (op) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x06:
      return 1;
    case 0x08:
    case 0x10:
    case 0x18:
      return 3;
    case 0x80:
      return 5;
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
      return 2;
    case 0x85:
      return 3;
    case 0x88:
      return 2;
    case 0x89:
      return 3;
    case 0xA0:
    case 0xC0:
      return 5;
    default:
      break;
  }
  if (op >= 0x20 && op <= 0x7F) return 1;
  if (op >= 0xC1 && op <= 0xCF) return 1;
  return 0;
}

// Results of MacroItemLength.
inline constexpr int kMacroInstruction = 0;
inline constexpr int kMacroRunModeInstruction = 2;
inline constexpr int kMacroNoInstruction = -1;

// Copies up to five bytes of `code` into `item.code` (missing bytes read as zero), sets
// `item.length` from the opcode and zeroes the bytes beyond it. Returns kMacroInstruction,
// kMacroRunModeInstruction (0x04..0x06) or kMacroNoInstruction (length 0). An empty `code`
// gives kMacroNoInstruction. The stamp is left as it is.
int MacroItemLength(std::span<const uint8_t> code, MacroItem& item);

// Builds an item from its bytes (MacroItemLength applied).
MacroItem MakeMacroItem(std::initializer_list<uint8_t> code);

// Signed count of a wheel opcode (0x60..0x7F): low five bits, two's complement, -16..15.
constexpr int WheelCount(uint8_t op) {
  const int v = op & 0x1F;
  return v > 15 ? v - 32 : v;
}
constexpr uint16_t ReadU16(const MacroItem& item, size_t at) {
  return static_cast<uint16_t>(item.code[at] | (item.code[at + 1] << 8));
}
constexpr int16_t ReadS16(const MacroItem& item, size_t at) { return static_cast<int16_t>(ReadU16(item, at)); }

// Why cutting a stream stopped.
enum class MacroStreamEnd {
  EndByte,        // a 0x00 end byte (not appended)
  EndOfData,      // the given bytes ran out exactly after an instruction
  NoInstruction,  // a byte that is no instruction (not appended)
  Truncated,      // the last instruction needs more bytes than remain (not appended)
};

struct MacroStream {
  std::vector<MacroItem> items;
  size_t consumed = 0;  // bytes taken by `items`; the offset at which cutting stopped
  MacroStreamEnd end = MacroStreamEnd::EndOfData;
};

// Cuts `bytes` into instructions from the first byte: stops at a 0x00 end byte, at a byte that is
// no instruction, at an instruction cut off by the end of the bytes, or at the end. Never reads
// outside `bytes`; every step advances by at least one byte.
MacroStream CutMacroStream(std::span<const uint8_t> bytes);

// Instructions for a delay of `ms` milliseconds: none for 0; 0x88 with one byte for 1..255;
// 0x89 with a 16-bit value above that. A delay longer than 65535 ms, which one instruction cannot
// hold, becomes several waits that add up to it.
std::vector<MacroItem> WaitItems(uint32_t ms);

// Size the editor compares with free macro memory: the item lengths plus 34 (the 33-byte header
// of a stored macro and its end byte).
size_t MacroSize(std::span<const MacroItem> items);

}  // namespace qkal::macro
