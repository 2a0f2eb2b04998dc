#pragma once
// Synthetic firmware images for tests, benchmarks and the simulated boot loader: the right size,
// header and option words for one simulated chip, and a body that is plainly not firmware (the
// text "SYNTHETIC TEST IMAGE - NOT FIRMWARE " repeated). The boot loader's own first bytes of a
// chip (below IspChipModel::firstWritable) stay erased (0xFF) in the image, as on the chip, so
// the chip's final checksum matches the image's. The header's zero part carries the text
// "SYNTHETIC TEST IMAGE - NOT FIRMWARE" at offset 128, the mark by which the program refuses to
// program such an image into anything but a simulated boot loader. No real firmware is used.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DeviceSetup.h"

namespace qkal::sim {

// The firmware a simulated mouse runs once an image was programmed into its boot loader is read
// from a record in the image body at kVersionRecordAt: kVersionRecordTag, then the firmware version
// number and the variant, one byte each. makeSyntheticImage() writes it: the version number is the
// minor number of the header's version text ("1.41:0001" gives 41), the variant is the options'.
inline constexpr std::string_view kVersionRecordTag = "QKAL-SIM-FW";
inline constexpr size_t kVersionRecordAt = 0x200;  // clear of the body text the mark check reads

struct SimFirmwareVersion {
  int version = 0;
  int variant = 0;
};
// The record in a chip's program memory (or an image body); nothing when it is not there.
std::optional<SimFirmwareVersion> findVersionRecord(std::span<const uint8_t> program);

struct SyntheticImageOptions {
  std::string version = "1.41:0001";  // header version text
  int variant = 0;                    // of the version record; 0: the chip's first model (1 or 3)
  uint32_t seed = 0;                  // varies the body text's offset, for distinct images
  bool identifierGiven = false;       // default: the simulated chip's identifier
  uint32_t identifier = 0;
  // Without the mark and with a body of counting bytes: an image the checks cannot tell from
  // firmware, for the tests that show a synthetic one is refused where this one is not.
  bool unmarked = false;
};

// A whole image (256-byte header and body) for the chip of `kind` (Isp7500 or Isp7B00).
std::vector<uint8_t> makeSyntheticImage(SimKind kind, const SyntheticImageOptions& options = {});

}  // namespace qkal::sim
