#pragma once
// Builds a small PE32 file whose only resource is a version resource with a translation pair
// and a FileDescription text, the shape resource compilers write.
#include <cstdint>
#include <string>
#include <vector>

namespace qkal::settings::testing {

inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// One version block: length, value length, type, key, padding, value, padding, children.
inline std::vector<uint8_t> versionBlock(std::u16string_view key, const std::vector<uint8_t>& value,
                                         uint16_t valueLength, bool text,
                                         const std::vector<std::vector<uint8_t>>& children = {}) {
  std::vector<uint8_t> b(6, 0);
  for (char16_t c : key) put16(b, b.size(), static_cast<uint16_t>(c));
  put16(b, b.size(), 0);
  while (b.size() % 4) b.push_back(0);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    while (b.size() % 4) b.push_back(0);
    b.insert(b.end(), child.begin(), child.end());
  }
  put16(b, 0, static_cast<uint16_t>(b.size()));
  put16(b, 2, valueLength);
  put16(b, 4, text ? 1 : 0);
  return b;
}

inline std::vector<uint8_t> utf16z(std::u16string_view s) {
  std::vector<uint8_t> b;
  for (char16_t c : s) put16(b, b.size(), static_cast<uint16_t>(c));
  put16(b, b.size(), 0);
  return b;
}

inline std::vector<uint8_t> versionInfo(std::u16string_view description, uint16_t language = 0x0409,
                                        uint16_t codePage = 0x04B0) {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  std::u16string table;
  for (uint16_t v : {language, codePage})
    for (int shift = 12; shift >= 0; shift -= 4) table.push_back(digits[(v >> shift) & 0xF]);
  const auto descriptionBlock =
      versionBlock(u"FileDescription", utf16z(description), static_cast<uint16_t>(description.size() + 1), true);
  const auto product = versionBlock(u"ProductName", utf16z(u"Other"), 6, true);
  const auto strings =
      versionBlock(u"StringFileInfo", {}, 0, true, {versionBlock(table, {}, 0, true, {product, descriptionBlock})});
  std::vector<uint8_t> pair;
  put16(pair, 0, language);
  put16(pair, 2, codePage);
  const auto vars = versionBlock(u"VarFileInfo", {}, 0, true, {versionBlock(u"Translation", pair, 4, false)});
  std::vector<uint8_t> fixed(52, 0);
  put32(fixed, 0, 0xFEEF04BD);
  return versionBlock(u"VS_VERSION_INFO", fixed, 52, false, {strings, vars});
}

// A PE32 image: headers, one section at RVA 0x1000 (file offset 0x200) holding the resource
// directory (type 16, name 1, language 0x409) and the version data.
inline std::vector<uint8_t> peWithVersion(std::u16string_view description) {
  std::vector<uint8_t> f(0x200, 0);
  f[0] = 'M';
  f[1] = 'Z';
  put32(f, 0x3C, 0x40);
  f[0x40] = 'P';
  f[0x41] = 'E';
  put16(f, 0x44, 0x014C);  // machine
  put16(f, 0x46, 1);       // one section
  put16(f, 0x54, 0xE0);    // optional header size
  const size_t opt = 0x58;
  put16(f, opt, 0x10B);
  put32(f, opt + 92, 16);  // data directories
  const auto version = versionInfo(description);
  std::vector<uint8_t> rsrc(0x60, 0);
  put16(rsrc, 14, 1);
  put32(rsrc, 16, 16);
  put32(rsrc, 20, 0x80000000u | 0x18);
  put16(rsrc, 0x18 + 14, 1);
  put32(rsrc, 0x18 + 16, 1);
  put32(rsrc, 0x18 + 20, 0x80000000u | 0x30);
  put16(rsrc, 0x30 + 14, 1);
  put32(rsrc, 0x30 + 16, 0x409);
  put32(rsrc, 0x30 + 20, 0x48);
  put32(rsrc, 0x48, 0x1000 + 0x60);
  put32(rsrc, 0x4C, static_cast<uint32_t>(version.size()));
  rsrc.insert(rsrc.end(), version.begin(), version.end());
  put32(f, opt + 96 + 8 * 2, 0x1000);
  put32(f, opt + 96 + 8 * 2 + 4, static_cast<uint32_t>(rsrc.size()));
  const size_t sec = opt + 0xE0;
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  for (size_t i = 0; i < 8; ++i) f[sec + i] = static_cast<uint8_t>(name[i]);
  put32(f, sec + 8, static_cast<uint32_t>(rsrc.size()));
  put32(f, sec + 12, 0x1000);
  put32(f, sec + 16, static_cast<uint32_t>(rsrc.size()));
  put32(f, sec + 20, 0x200);
  f.insert(f.end(), rsrc.begin(), rsrc.end());
  return f;
}

}  // namespace qkal::settings::testing
