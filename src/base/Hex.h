#pragma once
// Hex text for byte sequences: lower-case two-digit pairs separated by single blanks, the form
// the HID trace and the command line use.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkal {

std::string toHex(std::span<const uint8_t> bytes);

// Parses "0a ff 12", "0aff12" or a list of such words. Returns nothing on a malformed digit or
// an odd number of digits in one word.
std::optional<std::vector<uint8_t>> parseHex(std::string_view text);

// Parses a decimal or 0x-prefixed hexadecimal unsigned number; nothing on any other text or overflow.
std::optional<uint64_t> parseNumber(std::string_view text);

}  // namespace qkal
