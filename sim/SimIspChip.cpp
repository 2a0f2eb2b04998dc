#include "sim/SimIspChip.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace qkal::sim {

namespace {

constexpr IspChipModel kSn8f2288{
    .chip = "SN8F2288",
    .productId = 0x7500,
    .reportLength = 9,
    .identifier = 0x00280300,
    .programBytes = 0x6000,
    .firstWritable = 16,
    .checksumBytes = 0x5000,
    .blankChecksum = 0xA138,
    .identifierWord = 0x288C,
    .optionWord = 0x2FFC,
    .eraseParameter = 0x50,
    .eraseMs = 2000,
    .optionWordCount = 2,
    .writableOptionWords = 2,
    .headerFirstField = "00002FF8",
    .headerFourthField = "00060001",
    .headerFifthField = "00022700",
};

constexpr IspChipModel kSn8f22e88b{
    .chip = "SN8F22E88B",
    .productId = 0x7B00,
    .reportLength = 65,
    .identifier = 0x00000A00,
    .programBytes = 0x8000,
    .firstWritable = 0,
    .checksumBytes = 0x7600,
    .blankChecksum = 0x7ACC,
    .identifierWord = 0x3C10,
    .optionWord = 0x3FFC,
    .eraseParameter = 0x3A,
    .eraseMs = 1500,
    .optionWordCount = 4,
    .writableOptionWords = 2,
    .headerFirstField = "00003F00",
    .headerFourthField = "00060001",
    .headerFifthField = "00022840",
};

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const IspChipModel& ispChipOf(SimKind kind) { return kind == SimKind::Isp7B00 ? kSn8f22e88b : kSn8f2288; }

std::optional<std::string> shippedIspPassword(std::string_view chip) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  std::ifstream in(exe.parent_path() / "firmware.ini");
  if (!in) return std::nullopt;
  // The settings file is plain INI: "[CHIP]" sections with a "password=" key.
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      inSection = line.back() == ']' && sameText(trim(line.substr(1, line.size() - 2)), chip);
      continue;
    }
    const size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && sameText(trim(line.substr(0, eq)), "password"))
      return trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace qkal::sim
