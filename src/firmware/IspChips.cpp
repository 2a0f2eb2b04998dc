#include "firmware/IspChips.h"

#include <array>
#include <string>

namespace qkal::firmware {

namespace {

struct ChipEntry {
  std::string_view name;  // with its trailing blank: the blank is part of every comparison
  int family;
};

constexpr std::array<ChipEntry, 33> kChips = {{
    {"SN8F2251 ", 0},    {"SN8F22511 ", 0},   {"SN8F22521 ", 0},   {"SN8F2253 ", 0},   {"SN8F22531 ", 0},
    {"SN8F2255 ", 0},    {"SN8F2271 ", 1},    {"SN8F22721 ", 1},   {"SN8F2277 ", 1},   {"SN8F2283 ", 2},
    {"SN8F22831 ", 2},   {"SN8F2288 ", 2},    {"SN8F2251B ", 3},   {"SN8F22511B ", 3}, {"SN8F22521B ", 3},
    {"SN8F2253B ", 3},   {"SN8F22531B ", 3},  {"SN8F2255B ", 3},   {"SN8F2271B ", 4},  {"SN8F22711B ", 4},
    {"SN8F22721B ", 4},  {"SN8F2277B ", 4},   {"SN8F2288B ", 5},   {"SN8F22E93 ", 6},  {"SN8F2270C ", 7},
    {"SN8F2267D ", 8},   {"SN32F24x ", 9},    {"SN32F23x ", 10},   {"SN32F22x ", 11},  {"SN8F22E88B ", 12},
    {"SN8F22E84B ", 12}, {"SN8F22E83B ", 12}, {"SN8F22E87B ", 12},
}};

constexpr FamilyParams kFamily2{
    .family = 2,
    .identifier = 0x0300,
    .imageSize = 24832,
    .identifierWord = 0x288C,
    .eraseAddress = 0,
    .eraseParameter = 0x50,
    .blankChecksum = 0xA138,
    .pieceCount = 2558,
    .pieceSize = 8,
    .pieceOffset = 16,
    .checksumBytes = 0x5000,
    .optionWord = 0x2FFC,
    .optionMask = 2,
    .eraseStepWaitMs = 30,
    .pieceWaitMs = 0,
    .optionWordCount = 2,
};

constexpr FamilyParams kFamily12{
    .family = 12,
    .identifier = 0x0A00,
    .imageSize = 33024,
    .identifierWord = 0x3C10,
    .eraseAddress = 0,
    .eraseParameter = 0x3A,
    .blankChecksum = 0x7ACC,
    .pieceCount = 472,
    .pieceSize = 64,
    .pieceOffset = 0,
    .checksumBytes = 0x7600,
    .optionWord = 0x3FFC,
    .optionMask = 2,
    .eraseStepWaitMs = 17,
    .pieceWaitMs = 0,
    .optionWordCount = 4,
};

const ChipEntry* findEntry(std::string_view name) {
  std::string key(name);
  if (key.empty() || key.back() != ' ') key.push_back(' ');
  for (const auto& entry : kChips)
    if (entry.name.starts_with(key)) return &entry;
  return nullptr;
}

}  // namespace

std::optional<int> chipFamily(std::string_view name) {
  const ChipEntry* entry = findEntry(name);
  if (!entry) return std::nullopt;
  return entry->family;
}

std::optional<std::string_view> chipTableName(std::string_view name) {
  const ChipEntry* entry = findEntry(name);
  if (!entry) return std::nullopt;
  return entry->name.substr(0, entry->name.size() - 1);
}

const FamilyParams* familyParams(int family) {
  if (family == kFamilySn8f2288) return &kFamily2;
  if (family == kFamilySn8f22e88b) return &kFamily12;
  return nullptr;
}

std::optional<uint16_t> ispProductId(int family) {
  if (family == kFamilySn8f2288) return 0x7500;
  if (family == kFamilySn8f22e88b) return 0x7B00;
  return std::nullopt;
}

std::string_view describe(IspStatus status) {
  switch (status) {
    case IspStatus::Ok:
      return "no error";
    case IspStatus::PasswordInvalid:
      return "password missing, not 8 characters, or not all digits";
    case IspStatus::VendorIdZero:
      return "vendor ID is 0";
    case IspStatus::ProductIdZero:
      return "product ID is 0";
    case IspStatus::UnknownChip:
      return "chip name not in the chip table";
    case IspStatus::NoImage:
      return "no valid firmware image";
    case IspStatus::ImageMismatch:
      return "firmware image does not belong to the selected chip";
    case IspStatus::NoDevice:
      return "no device in programming mode found";
    case IspStatus::EnterIspFailed:
      return "the enter-ISP command could not be sent";
    case IspStatus::IdentifierUnreadable:
      return "the chip identifier could not be read";
    case IspStatus::IdentifierFamily:
      return "the chip identifier does not belong to the selected chip family";
    case IspStatus::IdentifierImage:
      return "the chip identifier does not match the image";
    case IspStatus::Protected:
      return "the chip is protected";
    case IspStatus::PasswordRejected:
      return "password rejected";
    case IspStatus::PrepareFailed:
      return "preparation command failed";
    case IspStatus::EraseFailed:
      return "erase command failed";
    case IspStatus::ErasePollFailed:
      return "erase did not complete";
    case IspStatus::NotBlank:
      return "chip not blank after erase";
    case IspStatus::ProgramStartFailed:
      return "program-start command failed";
    case IspStatus::PieceFailed:
      return "a piece of the image could not be sent";
    case IspStatus::OptionWordsFailed:
      return "option words could not be read or written";
    case IspStatus::OptionWordsDiffer:
      return "option words read back differ from the image";
    case IspStatus::OptionMaskNotSet:
      return "option words left as they are (option mask not set)";
    case IspStatus::ChecksumUnreadable:
      return "final checksum could not be read or differs from the image";
    case IspStatus::ChecksumDiffers:
      return "final checksum differs from the image";
    case IspStatus::ExitFailed:
      return "exit command failed";
    case IspStatus::OptionWordsUnreadable:
      return "option words could not be read after programming";
    case IspStatus::Stopped:
      return "stopped before it finished";
    case IspStatus::SyntheticImage:
      return "a synthetic test image, not firmware: it is programmed only into a simulated boot loader";
  }
  return "unknown status";
}

}  // namespace qkal::firmware
