#pragma once
// The text field of the framework-archive layout that macro files (".mf") and backup files
// (".bf") share: an optional FF FE FF marker (UTF-16LE units follow), a length prefix (one byte
// below 255, else FF + u16 below 0xFFFE, else FF FFFF + u32) and the characters. A text without
// the marker counts 8-bit characters, taken as Latin-1.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkal {

enum class ArchiveTextStatus : uint8_t {
  Ok,
  Truncated,      // the prefix or the characters run past the end of the bytes
  InvalidFormat,  // a 64-bit length prefix (never written)
};

// Appends a text in the marked UTF-16 form, the only form that is written.
void AppendArchiveText(std::vector<uint8_t>& out, std::u16string_view text);

// Reads one text at `pos` in either form and moves `pos` past it. On failure `pos` and `out`
// stay as they were.
ArchiveTextStatus ReadArchiveText(std::span<const uint8_t> bytes, size_t& pos, std::u16string& out);

}  // namespace qkal
