#include "sim/SyntheticFirmware.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "sim/SimIspChip.h"

namespace qkal::sim {

namespace {

constexpr std::string_view kBodyText = "SYNTHETIC TEST IMAGE - NOT FIRMWARE ";

void putText(std::vector<uint8_t>& out, size_t offset, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) out[offset + i] = static_cast<uint8_t>(text[i]);
}

// `text` right-aligned in 15 blanks, then one blank: a 16-byte header field.
std::string rightAligned(std::string_view text) {
  std::string field(16, ' ');
  const size_t n = std::min<size_t>(text.size(), 15);
  field.replace(15 - n, n, text.substr(0, n));
  return field;
}

void putWord(std::vector<uint8_t>& body, size_t word, uint16_t value) {
  body[2 * word] = static_cast<uint8_t>(value);
  body[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

std::string hex8(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

// The minor number of a version text "major.minor:build"; 0 when there is none.
int minorNumber(std::string_view version) {
  const size_t dot = version.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = dot + 1; i < version.size() && version[i] >= '0' && version[i] <= '9' && n < 1000; ++i)
    n = n * 10 + (version[i] - '0');
  return std::min(n, 255);
}

}  // namespace

std::optional<SimFirmwareVersion> findVersionRecord(std::span<const uint8_t> program) {
  const size_t at = kVersionRecordAt;
  if (program.size() < at + kVersionRecordTag.size() + 2) return std::nullopt;
  if (!std::equal(kVersionRecordTag.begin(), kVersionRecordTag.end(), program.begin() + at)) return std::nullopt;
  const size_t end = at + kVersionRecordTag.size();
  return SimFirmwareVersion{program[end], program[end + 1]};
}

std::vector<uint8_t> makeSyntheticImage(SimKind kind, const SyntheticImageOptions& options) {
  const IspChipModel& chip = ispChipOf(kind);
  std::vector<uint8_t> body(chip.programBytes, 0xFF);
  for (size_t i = chip.firstWritable; i < chip.checksumBytes; ++i)
    body[i] = options.unmarked ? static_cast<uint8_t>(i * 7 + options.seed)
                               : static_cast<uint8_t>(kBodyText[(i + options.seed) % kBodyText.size()]);
  putText(body, kVersionRecordAt, kVersionRecordTag);
  body[kVersionRecordAt + kVersionRecordTag.size()] = static_cast<uint8_t>(minorNumber(options.version));
  body[kVersionRecordAt + kVersionRecordTag.size() + 1] = static_cast<uint8_t>(options.variant != 0 ? options.variant
                                                                               : kind == SimKind::Isp7B00 ? 3
                                                                                                          : 1);
  const uint32_t id = options.identifierGiven ? options.identifier : chip.identifier;
  putWord(body, chip.identifierWord, static_cast<uint16_t>(id));
  putWord(body, chip.identifierWord + 1, static_cast<uint16_t>(id >> 16));
  // Option words: the option mask bit in the first, the 0xFA5A marker, then a check word (the
  // 16-bit sum of the checked area) that the header's second field repeats.
  uint32_t sum = 0;
  for (size_t i = 0; i < chip.checksumBytes; ++i) sum += body[i];
  const uint16_t lastWord = static_cast<uint16_t>(sum);
  putWord(body, chip.optionWord, 0x0002);
  putWord(body, chip.optionWord + 1, 0x0000);
  putWord(body, chip.optionWord + 2, 0xFA5A);
  putWord(body, chip.optionWord + 3, lastWord);

  std::vector<uint8_t> image(256, 0);
  putText(image, 0, rightAligned(chip.chip));
  putText(image, 16, rightAligned(options.version));
  putText(image, 32, chip.headerFirstField);
  putText(image, 40, hex8(0x00060000u | lastWord));
  putText(image, 48, hex8(static_cast<uint32_t>(chip.programBytes / 2)));
  putText(image, 56, chip.headerFourthField);
  putText(image, 64, chip.headerFifthField);
  if (!options.unmarked) putText(image, 128, "SYNTHETIC TEST IMAGE - NOT FIRMWARE");  // refused on real chips
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

}  // namespace qkal::sim
