#pragma once
// Firmware images of the mouse's microcontroller: a 256-byte ASCII header naming the target chip
// and a version, then the chip's whole program memory as little-endian 16-bit words, of which
// the last four are the option words.
//
//   header offset  0, 16 bytes  chip name, right-aligned in blanks, then one blank
//                 16, 16 bytes  version ("1.41:0006"), right-aligned in blanks, then one blank
//                 32..71        five 8-digit hexadecimal fields; the second is "0006" and the
//                               body's last word, the third the program size in words
//                 72..255       zero
//
// Two readers: inspectImage() checks everything that can be checked (for `qkalctl firmware
// info` and the fuzz target); prepareImage() applies exactly the checks the programming job
// needs and hands out the body. Neither reads a byte beyond the length it was given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/IspChips.h"

namespace qkal::firmware {

inline constexpr size_t kImageHeaderSize = 256;
inline constexpr size_t kMaxImageSize = 0x8400;  // longer images are cut to this length
inline constexpr size_t kHeaderFieldCount = 5;

// Synthetic test images (the ones the test tools write) carry this text at kSyntheticMarkAt of
// the header's zero part, and their body is this text repeated. They are refused for any device
// but a simulated boot loader.
inline constexpr std::string_view kSyntheticMark = "SYNTHETIC TEST IMAGE - NOT FIRMWARE";
inline constexpr size_t kSyntheticMarkAt = 128;

enum class ImageStatus {
  Ok,
  TooShort,             // 256 bytes or less: no body
  TooLong,              // longer than 0x8400 bytes
  HeaderNotText,        // a byte outside printable ASCII in the text part, or junk in the zero part
  NoChipName,           // the chip field is blank
  UnknownChip,          // the chip field names no chip of the chip table
  NoImageRule,          // a known chip the program has no programming sequence for
  SizeMismatch,         // the length is not the chip family's image size
  BadVersion,           // the version field is not "major.minor:build"
  BadHexField,          // a header field is not 8 hexadecimal digits
  WordCountMismatch,    // the third field is not the body length in words
  OptionMarkerMissing,  // the last-but-one word is not 0xFA5A
  LastWordMismatch,     // the second field does not carry the body's last word
  ChecksumMismatch,     // the body's last word is not the sum of the programmed area
};

std::string_view describe(ImageStatus status);

struct ImageHeader {
  std::string chip;                                               // blanks removed
  std::string version;                                            // blanks removed
  std::array<std::optional<uint32_t>, kHeaderFieldCount> fields;  // nothing: not 8 hex digits
};

// What inspectImage() found. `header` is filled as far as the bytes allow.
struct ImageReport {
  ImageStatus status = ImageStatus::Ok;  // the first problem, in the order of the enum
  std::vector<ImageStatus> problems;     // every problem found, in that order
  size_t length = 0;
  ImageHeader header;
  std::optional<int> family;
  size_t bodyLength = 0;
  uint16_t bodySum = 0;                   // 16-bit sum of all body bytes
  std::optional<uint16_t> programSum;     // sum over the bytes the chip's final checksum covers
  std::array<uint16_t, 4> optionWords{};  // the body's last four words
  bool synthetic = false;                 // a synthetic test image (isSyntheticImage)
  bool ok() const { return status == ImageStatus::Ok; }
};

// Reads the header fields of the first 256 bytes (fewer when the input is shorter).
ImageHeader parseHeader(std::span<const uint8_t> bytes);

// Whether `bytes` is a synthetic test image: the mark in its header, or the mark's text at the
// start of its body (images written before the header carried the mark).
bool isSyntheticImage(std::span<const uint8_t> bytes);

// Checks an image as a whole: header text, chip, size, fields and option words. The header's
// zero part may hold the synthetic mark and nothing else.
ImageReport inspectImage(std::span<const uint8_t> bytes);

// An image accepted for one chip: the body the job writes and what it checks against.
struct PreparedImage {
  std::vector<uint8_t> body;
  uint16_t checksum = 0;  // 16-bit sum of all body bytes
  std::array<uint16_t, 4> optionWords{};
  bool synthetic = false;  // a synthetic test image

  uint16_t word(size_t wordAddress) const;   // 0 beyond the body
  uint32_t dword(size_t wordAddress) const;  // two words, low word first
  uint16_t sum(size_t count) const;          // 16-bit sum of the first `count` body bytes
};

// The checks of the programming job, in its order: 256 bytes or less -> NoImage (a longer
// input is cut at 0x8400 bytes); no family or a family without a sequence -> UnknownChip /
// NoImage; the header must contain "<chip> " (the blank is part of it) and the length must be
// the family's image size, otherwise ImageMismatch. An image that passes those but not every
// check of inspectImage() (or whose chip field names another family) is ImageMismatch too, so
// nothing is programmed that `firmware info` rejects. On Ok `out` holds the body.
IspStatus prepareImage(std::span<const uint8_t> bytes, std::string_view chip, PreparedImage& out);

// prepareImage() and then the refusal of a synthetic test image for a device that is not a
// simulated boot loader (SyntheticImage). Every front end checks an image with this before it
// touches a device.
IspStatus checkImageFor(std::span<const uint8_t> bytes, std::string_view chip, bool simulatedTarget,
                        PreparedImage& out);

}  // namespace qkal::firmware
