#pragma once
// The two microcontrollers the simulator can present in programming mode, as the boot loader
// sees them: program memory size, the part that can be written, what the checksum request
// covers, erase timing and option words. Shared by the simulated boot loader and the generator
// of synthetic test images, so that the two always agree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/DeviceSetup.h"

namespace qkal::sim {

inline constexpr uint16_t kIspVendorId = 0x0C45;

struct IspChipModel {
  std::string_view chip;        // "SN8F2288"
  uint16_t productId = 0;       // in programming mode
  size_t reportLength = 0;      // feature report length with the report ID: 9 or 65
  uint32_t identifier = 0;      // answered to the read-identifier request
  size_t programBytes = 0;      // program memory (the image body)
  size_t firstWritable = 0;     // bytes below this belong to the boot loader and stay erased
  size_t checksumBytes = 0;     // what the checksum request sums, from 0
  uint16_t blankChecksum = 0;   // what a blank chip answers to the checksum request
  uint32_t identifierWord = 0;  // word address of the identifier in an image body
  uint32_t optionWord = 0;      // word address of the option words in an image body
  uint8_t eraseParameter = 0;   // the erase request's parameter byte the chip accepts
  int eraseMs = 0;              // time the erase takes
  int optionWordCount = 0;      // 32-bit option words answered (sub-codes 0..n-1)
  int writableOptionWords = 0;  // option words the write request may set
  // Header fields 3 to 5 of the images made for this chip (hexadecimal texts).
  std::string_view headerFirstField;
  std::string_view headerFourthField;
  std::string_view headerFifthField;
};

const IspChipModel& ispChipOf(SimKind kind);  // Isp7500 or Isp7B00

// The ISP password of `chip` from "firmware.ini" beside the running program (the settings file
// the program itself reads); nothing when the file or the entry is missing.
std::optional<std::string> shippedIspPassword(std::string_view chip);

}  // namespace qkal::sim
