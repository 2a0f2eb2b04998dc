#include "firmware/FirmwareImage.h"

#include <algorithm>

namespace qkal::firmware {

namespace {

constexpr size_t kChipField = 0;
constexpr size_t kVersionField = 16;
constexpr size_t kTextFieldSize = 16;
constexpr size_t kHexFields = 32;
constexpr size_t kHexFieldSize = 8;
constexpr size_t kZeroPart = kHexFields + kHeaderFieldCount * kHexFieldSize;  // 72
constexpr uint16_t kOptionMarker = 0xFA5A;

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The bytes [offset, offset + size) of `bytes`, shorter or empty where the input ends.
std::span<const uint8_t> slice(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  if (offset >= bytes.size()) return {};
  return bytes.subspan(offset, std::min(size, bytes.size() - offset));
}

std::optional<uint32_t> hexField(std::span<const uint8_t> field) {
  if (field.size() != kHexFieldSize) return std::nullopt;
  uint32_t value = 0;
  for (uint8_t c : field) {
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

bool printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

// "1.41:0006": digits, a dot, digits, a colon, four digits.
bool validVersion(std::string_view v) {
  const size_t dot = v.find('.');
  const size_t colon = v.find(':');
  if (dot == std::string_view::npos || colon == std::string_view::npos || dot == 0 || colon <= dot + 1) return false;
  const auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(v.substr(0, dot)) && digits(v.substr(dot + 1, colon - dot - 1)) && v.size() - colon - 1 == 4 &&
         digits(v.substr(colon + 1));
}

uint16_t byteSum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(sum);
}

bool markAt(std::span<const uint8_t> bytes, size_t offset) {
  return offset + kSyntheticMark.size() <= bytes.size() &&
         asText(bytes.subspan(offset, kSyntheticMark.size())) == kSyntheticMark;
}

uint16_t wordAt(std::span<const uint8_t> body, size_t offset) {
  if (offset + 2 > body.size()) return 0;
  return static_cast<uint16_t>(body[offset] | body[offset + 1] << 8);
}

}  // namespace

std::string_view describe(ImageStatus status) {
  switch (status) {
    case ImageStatus::Ok:
      return "ok";
    case ImageStatus::TooShort:
      return "too short: 256 bytes or less, no program memory";
    case ImageStatus::TooLong:
      return "too long for any chip";
    case ImageStatus::HeaderNotText:
      return "the header is not text with zero padding";
    case ImageStatus::NoChipName:
      return "the header names no chip";
    case ImageStatus::UnknownChip:
      return "the header names a chip that is not in the chip table";
    case ImageStatus::NoImageRule:
      return "no programming sequence for the header's chip";
    case ImageStatus::SizeMismatch:
      return "the length is not the image size of the header's chip";
    case ImageStatus::BadVersion:
      return "the version field is not major.minor:build";
    case ImageStatus::BadHexField:
      return "a header field is not 8 hexadecimal digits";
    case ImageStatus::WordCountMismatch:
      return "the header's word count is not the body length";
    case ImageStatus::OptionMarkerMissing:
      return "the option words lack their 0xFA5A marker";
    case ImageStatus::LastWordMismatch:
      return "the header does not carry the body's last word";
    case ImageStatus::ChecksumMismatch:
      return "the body's check word is not the sum of the programmed area";
  }
  return "unknown problem";
}

bool isSyntheticImage(std::span<const uint8_t> bytes) {
  if (markAt(bytes, kSyntheticMarkAt)) return true;
  // The body text repeats from the first writable byte, shifted by the image's seed: it shows
  // within the first 64 body bytes.
  const auto start = slice(bytes, kImageHeaderSize, 64 + kSyntheticMark.size());
  return asText(start).find(kSyntheticMark) != std::string_view::npos;
}

ImageHeader parseHeader(std::span<const uint8_t> bytes) {
  ImageHeader h;
  const auto printableOnly = [](std::span<const uint8_t> field) {
    std::string out;
    for (uint8_t c : field) out.push_back(printable(c) ? static_cast<char>(c) : ' ');
    return out;
  };
  h.chip = trimmed(printableOnly(slice(bytes, kChipField, kTextFieldSize)));
  h.version = trimmed(printableOnly(slice(bytes, kVersionField, kTextFieldSize)));
  for (size_t i = 0; i < kHeaderFieldCount; ++i)
    h.fields[i] = hexField(slice(bytes, kHexFields + i * kHexFieldSize, kHexFieldSize));
  return h;
}

ImageReport inspectImage(std::span<const uint8_t> bytes) {
  ImageReport r;
  r.length = bytes.size();
  r.header = parseHeader(bytes);
  const auto problem = [&r](ImageStatus s) {
    if (std::find(r.problems.begin(), r.problems.end(), s) == r.problems.end()) r.problems.push_back(s);
  };

  if (bytes.size() <= kImageHeaderSize) problem(ImageStatus::TooShort);
  if (bytes.size() > kMaxImageSize) problem(ImageStatus::TooLong);

  const auto header = slice(bytes, 0, kImageHeaderSize);
  const bool headerMark = markAt(header, kSyntheticMarkAt);
  r.synthetic = isSyntheticImage(bytes);
  for (size_t i = 0; i < header.size(); ++i) {
    if (headerMark && i >= kSyntheticMarkAt && i < kSyntheticMarkAt + kSyntheticMark.size()) continue;
    const bool text = i < kZeroPart;
    if (text ? !printable(header[i]) : header[i] != 0) {
      problem(ImageStatus::HeaderNotText);
      break;
    }
  }

  if (r.header.chip.empty()) {
    problem(ImageStatus::NoChipName);
  } else {
    r.family = chipFamily(r.header.chip);
    if (!r.family) problem(ImageStatus::UnknownChip);
  }
  const FamilyParams* params = r.family ? familyParams(*r.family) : nullptr;
  if (r.family && !params) problem(ImageStatus::NoImageRule);
  if (params && bytes.size() != params->imageSize) problem(ImageStatus::SizeMismatch);
  if (!validVersion(r.header.version)) problem(ImageStatus::BadVersion);
  for (const auto& f : r.header.fields)
    if (!f) problem(ImageStatus::BadHexField);

  if (bytes.size() > kImageHeaderSize) {
    const auto body = bytes.subspan(kImageHeaderSize, std::min(bytes.size(), kMaxImageSize) - kImageHeaderSize);
    r.bodyLength = body.size();
    r.bodySum = byteSum(body);
    if (params && body.size() >= params->checksumBytes) r.programSum = byteSum(body.first(params->checksumBytes));
    if (body.size() >= 8) {
      for (size_t i = 0; i < 4; ++i) r.optionWords[i] = wordAt(body, (body.size() & ~size_t{1}) - 8 + 2 * i);
      if (r.header.fields[2] && *r.header.fields[2] != body.size() / 2) problem(ImageStatus::WordCountMismatch);
      if (r.optionWords[2] != kOptionMarker) problem(ImageStatus::OptionMarkerMissing);
      if (r.header.fields[1] && (*r.header.fields[1] & 0xFFFF) != r.optionWords[3])
        problem(ImageStatus::LastWordMismatch);
      if (r.programSum && *r.programSum != r.optionWords[3]) problem(ImageStatus::ChecksumMismatch);
    }
  }

  std::sort(r.problems.begin(), r.problems.end());
  r.status = r.problems.empty() ? ImageStatus::Ok : r.problems.front();
  return r;
}

uint16_t PreparedImage::word(size_t wordAddress) const {
  const size_t offset = wordAddress * 2;
  if (offset + 2 > body.size()) return 0;
  return static_cast<uint16_t>(body[offset] | body[offset + 1] << 8);
}

uint32_t PreparedImage::dword(size_t wordAddress) const {
  return word(wordAddress) | static_cast<uint32_t>(word(wordAddress + 1)) << 16;
}

uint16_t PreparedImage::sum(size_t count) const { return byteSum(std::span(body).first(std::min(count, body.size()))); }

IspStatus prepareImage(std::span<const uint8_t> bytes, std::string_view chip, PreparedImage& out) {
  if (bytes.size() <= kImageHeaderSize) return IspStatus::NoImage;
  if (bytes.size() > kMaxImageSize) bytes = bytes.first(kMaxImageSize);
  const auto family = chipFamily(chip);
  if (!family) return IspStatus::UnknownChip;
  const FamilyParams* params = familyParams(*family);
  if (!params) return IspStatus::NoImage;
  std::string name(chip);
  if (name.back() != ' ') name.push_back(' ');
  if (asText(bytes.first(kImageHeaderSize)).find(name) == std::string_view::npos || bytes.size() != params->imageSize)
    return IspStatus::ImageMismatch;
  const ImageReport report = inspectImage(bytes);
  if (!report.ok() || report.family != family) return IspStatus::ImageMismatch;
  PreparedImage image;
  image.synthetic = report.synthetic;
  image.body.assign(bytes.begin() + kImageHeaderSize, bytes.end());
  image.checksum = byteSum(image.body);
  for (size_t i = 0; i < 4; ++i) image.optionWords[i] = wordAt(image.body, image.body.size() - 8 + 2 * i);
  out = std::move(image);
  return IspStatus::Ok;
}

IspStatus checkImageFor(std::span<const uint8_t> bytes, std::string_view chip, bool simulatedTarget,
                        PreparedImage& out) {
  PreparedImage image;
  if (const IspStatus s = prepareImage(bytes, chip, image); s != IspStatus::Ok) return s;
  if (image.synthetic && !simulatedTarget) return IspStatus::SyntheticImage;
  out = std::move(image);
  return IspStatus::Ok;
}

}  // namespace qkal::firmware
