#include "base/ArchiveText.h"

namespace qkal {

namespace {

void appendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

bool readU8(std::span<const uint8_t> bytes, size_t& pos, uint8_t& v) {
  if (bytes.size() - pos < 1) return false;
  v = bytes[pos++];
  return true;
}
bool readU16(std::span<const uint8_t> bytes, size_t& pos, uint16_t& v) {
  if (bytes.size() - pos < 2) return false;
  v = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
  pos += 2;
  return true;
}
bool readU32(std::span<const uint8_t> bytes, size_t& pos, uint32_t& v) {
  if (bytes.size() - pos < 4) return false;
  v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[pos + static_cast<size_t>(i)];
  pos += 4;
  return true;
}

}  // namespace

void AppendArchiveText(std::vector<uint8_t>& out, std::u16string_view text) {
  out.insert(out.end(), {0xFF, 0xFE, 0xFF});
  const size_t n = text.size();
  if (n < 0xFF) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    out.push_back(0xFF);
    appendU16(out, static_cast<uint16_t>(n));
  } else {
    out.push_back(0xFF);
    appendU16(out, 0xFFFF);
    const auto d = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(d >> (8 * i)));
  }
  for (char16_t c : text) appendU16(out, static_cast<uint16_t>(c));
}

ArchiveTextStatus ReadArchiveText(std::span<const uint8_t> bytes, size_t& pos, std::u16string& out) {
  if (pos > bytes.size()) return ArchiveTextStatus::Truncated;
  size_t p = pos;
  size_t charSize = 1;
  uint64_t length = 0;
  uint8_t b = 0;
  uint16_t w = 0;
  if (!readU8(bytes, p, b)) return ArchiveTextStatus::Truncated;
  if (b < 0xFF) {
    length = b;
  } else {
    if (!readU16(bytes, p, w)) return ArchiveTextStatus::Truncated;
    if (w == 0xFFFE) {  // the UTF-16 marker; the real prefix follows
      charSize = 2;
      if (!readU8(bytes, p, b)) return ArchiveTextStatus::Truncated;
      if (b < 0xFF)
        length = b;
      else if (!readU16(bytes, p, w))
        return ArchiveTextStatus::Truncated;
    }
    if (b == 0xFF) {
      if (w < 0xFFFF) {
        length = w;
      } else {
        uint32_t d = 0;
        if (!readU32(bytes, p, d)) return ArchiveTextStatus::Truncated;
        if (d == 0xFFFFFFFFu) return ArchiveTextStatus::InvalidFormat;  // 64-bit lengths are never written
        length = d;
      }
    }
  }
  if (length > (bytes.size() - p) / charSize) return ArchiveTextStatus::Truncated;
  std::u16string text;
  text.reserve(static_cast<size_t>(length));
  for (size_t i = 0; i < length; ++i) {
    text.push_back(charSize == 2 ? static_cast<char16_t>(bytes[p + 2 * i] | bytes[p + 2 * i + 1] << 8)
                                 : static_cast<char16_t>(bytes[p + i]));
  }
  pos = p + static_cast<size_t>(length) * charSize;
  out = std::move(text);
  return ArchiveTextStatus::Ok;
}

}  // namespace qkal
