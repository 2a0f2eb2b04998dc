#include "settings/VersionResource.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qkal::settings {

namespace {

constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr int kMaxBlockDepth = 8;

// Little-endian reads that fail instead of reading past the end.
struct Bytes {
  std::span<const uint8_t> data;
  bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
  bool u16(size_t at, uint16_t& v) const {
    if (!has(at, 2)) return false;
    v = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    return true;
  }
  bool u32(size_t at, uint32_t& v) const {
    if (!has(at, 4)) return false;
    v = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
        static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    return true;
  }
};

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
};

// The resource directory's file offset and the sections that map addresses to file offsets.
struct Image {
  Bytes bytes;
  std::vector<Section> sections;
  bool fileOffset(uint32_t rva, size_t& out) const {
    for (const Section& s : sections) {
      const uint32_t size = s.rawSize < s.virtualSize || s.virtualSize == 0 ? s.rawSize : s.virtualSize;
      if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
        out = static_cast<size_t>(s.rawOffset) + (rva - s.virtualAddress);
        return true;
      }
    }
    return false;
  }
};

bool readImage(Bytes b, Image& image, uint32_t& resourceRva) {
  uint32_t peOffset = 0;
  if (!b.has(0, 2) || b.data[0] != 'M' || b.data[1] != 'Z' || !b.u32(0x3C, peOffset)) return false;
  if (!b.has(peOffset, 24) || b.data[peOffset] != 'P' || b.data[peOffset + 1] != 'E' || b.data[peOffset + 2] != 0 ||
      b.data[peOffset + 3] != 0)
    return false;
  uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
  if (!b.u16(peOffset + 6, sectionCount) || !b.u16(peOffset + 20, optionalSize)) return false;
  const size_t optional = static_cast<size_t>(peOffset) + 24;
  if (!b.u16(optional, magic)) return false;
  size_t countAt = 0;
  if (magic == 0x10B)
    countAt = 92;
  else if (magic == 0x20B)
    countAt = 108;
  else
    return false;
  uint32_t directoryCount = 0;
  if (countAt + 4 > optionalSize || !b.u32(optional + countAt, directoryCount)) return false;
  if (directoryCount <= kResourceDirectoryIndex) return false;
  const size_t resourceEntry = optional + countAt + 4 + 8 * kResourceDirectoryIndex;
  if (resourceEntry + 8 > optional + optionalSize || !b.u32(resourceEntry, resourceRva) || resourceRva == 0)
    return false;
  const size_t table = optional + optionalSize;
  for (size_t i = 0; i < sectionCount; ++i) {
    const size_t at = table + 40 * i;
    Section s;
    if (!b.u32(at + 8, s.virtualSize) || !b.u32(at + 12, s.virtualAddress) || !b.u32(at + 16, s.rawSize) ||
        !b.u32(at + 20, s.rawOffset))
      return false;
    image.sections.push_back(s);
  }
  image.bytes = b;
  return true;
}

// The entry of one directory level: the entry with `id` (any id when `id` is empty); returns
// its offset field.
bool directoryEntry(const Bytes& b, size_t directory, std::optional<uint32_t> id, uint32_t& target) {
  uint16_t named = 0, ids = 0;
  if (!b.u16(directory + 12, named) || !b.u16(directory + 14, ids)) return false;
  const size_t count = static_cast<size_t>(named) + ids;
  for (size_t i = 0; i < count; ++i) {
    uint32_t name = 0, offset = 0;
    if (!b.u32(directory + 16 + 8 * i, name) || !b.u32(directory + 20 + 8 * i, offset)) return false;
    if (id && ((name & kSubdirectoryBit) != 0 || name != *id)) continue;
    target = offset;
    return true;
  }
  return false;
}

// The bytes of the first version resource.
bool versionResource(const Image& image, uint32_t resourceRva, std::span<const uint8_t>& out) {
  size_t base = 0;
  if (!image.fileOffset(resourceRva, base)) return false;
  const Bytes& b = image.bytes;
  uint32_t entry = 0;
  if (!directoryEntry(b, base, kVersionResourceType, entry) || !(entry & kSubdirectoryBit)) return false;
  if (!directoryEntry(b, base + (entry & ~kSubdirectoryBit), std::nullopt, entry) || !(entry & kSubdirectoryBit))
    return false;
  if (!directoryEntry(b, base + (entry & ~kSubdirectoryBit), std::nullopt, entry) || (entry & kSubdirectoryBit))
    return false;
  uint32_t dataRva = 0, size = 0;
  size_t data = 0;
  const size_t leaf = base + entry;
  if (!b.u32(leaf, dataRva) || !b.u32(leaf + 4, size) || !image.fileOffset(dataRva, data) || !b.has(data, size))
    return false;
  out = b.data.subspan(data, size);
  return true;
}

constexpr size_t align4(size_t v) { return (v + 3) & ~size_t{3}; }

// One block of the version tree: length, value length, type, key, value, children.
struct Block {
  std::u16string key;
  std::span<const uint8_t> value;
  size_t childrenAt = 0;
  size_t end = 0;
};

bool readBlock(const Bytes& b, size_t at, size_t limit, Block& out) {
  uint16_t length = 0, valueLength = 0, type = 0;
  if (!b.u16(at, length) || !b.u16(at + 2, valueLength) || !b.u16(at + 4, type)) return false;
  if (length < 6 || at + length > limit) return false;
  out.end = at + length;
  out.key.clear();
  size_t p = at + 6;
  for (;; p += 2) {
    uint16_t c = 0;
    if (p + 2 > out.end || !b.u16(p, c)) return false;
    if (c == 0) break;
    out.key.push_back(static_cast<char16_t>(c));
  }
  const size_t valueAt = align4(p + 2);
  size_t valueBytes = type == 1 ? static_cast<size_t>(valueLength) * 2 : valueLength;
  if (valueAt > out.end) {
    out.value = {};
    out.childrenAt = out.end;
    return true;
  }
  // Some writers count a text value in bytes instead of characters: keep it inside the block.
  valueBytes = std::min(valueBytes, out.end - valueAt);
  out.value = b.data.subspan(valueAt, valueBytes);
  out.childrenAt = std::min(align4(valueAt + valueBytes), out.end);
  return true;
}

bool keyEquals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Follows `path` (keys below the root) from the root block; the value of the last block.
bool query(const Bytes& b, std::initializer_list<std::u16string_view> path, std::span<const uint8_t>& value) {
  Block block;
  if (!readBlock(b, 0, b.data.size(), block)) return false;
  int depth = 0;
  for (std::u16string_view key : path) {
    if (++depth > kMaxBlockDepth) return false;
    bool found = false;
    for (size_t at = block.childrenAt; at < block.end;) {
      Block child;
      if (!readBlock(b, at, block.end, child)) return false;
      if (keyEquals(child.key, key)) {
        block = child;
        found = true;
        break;
      }
      at = align4(child.end);
    }
    if (!found) return false;
  }
  value = block.value;
  return true;
}

std::u16string hex4(uint16_t v) {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  std::u16string s;
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 0xF]);
  return s;
}

}  // namespace

std::optional<std::u16string> FileDescriptionOf(std::span<const uint8_t> file) {
  Image image;
  uint32_t resourceRva = 0;
  if (!readImage(Bytes{file}, image, resourceRva)) return std::nullopt;
  std::span<const uint8_t> resource;
  if (!versionResource(image, resourceRva, resource)) return std::nullopt;
  const Bytes version{resource};
  std::span<const uint8_t> translation;
  if (!query(version, {u"VarFileInfo", u"Translation"}, translation) || translation.size() < 4) return std::nullopt;
  const uint16_t language = static_cast<uint16_t>(translation[0] | translation[1] << 8);
  const uint16_t codePage = static_cast<uint16_t>(translation[2] | translation[3] << 8);
  const std::u16string table = hex4(language) + hex4(codePage);
  std::span<const uint8_t> text;
  if (!query(version, {u"StringFileInfo", table, u"FileDescription"}, text)) return std::nullopt;
  std::u16string description;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto c = static_cast<char16_t>(text[i] | text[i + 1] << 8);
    if (c == 0) break;
    description.push_back(c);
  }
  if (description.empty()) return std::nullopt;
  return description;
}

std::optional<std::u16string> FileDescriptionOf(const std::filesystem::path& path) {
  // Mapped, not read: only the pages of the headers and the resource are touched, however large
  // the program is.
  struct Mapping {
    int fd = -1;
    void* data = MAP_FAILED;
    size_t size = 0;
    ~Mapping() {
      if (data != MAP_FAILED) ::munmap(data, size);
      if (fd >= 0) ::close(fd);
    }
  } m;
  m.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO never blocks the open
  struct stat st {};
  if (m.fd < 0 || ::fstat(m.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return std::nullopt;
  if (static_cast<uintmax_t>(st.st_size) > kMaxVersionFileSize) return std::nullopt;
  m.size = static_cast<size_t>(st.st_size);
  m.data = ::mmap(nullptr, m.size, PROT_READ, MAP_PRIVATE, m.fd, 0);
  if (m.data == MAP_FAILED) return std::nullopt;
  return FileDescriptionOf(std::span<const uint8_t>(static_cast<const uint8_t*>(m.data), m.size));
}

}  // namespace qkal::settings
