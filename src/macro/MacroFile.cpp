#include "macro/MacroFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "base/AtomicFile.h"

namespace qkal::macro {

namespace {

namespace fs = std::filesystem;

// Sequential little-endian reader over untrusted bytes: every read checks what is left and a
// failed read leaves the reader failed for good.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return status_ == MacroFileStatus::Ok; }
  MacroFileStatus status() const { return status_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  size_t position() const { return pos_; }

  bool u8(uint8_t& v) {
    if (!take(1)) return false;
    v = bytes_[pos_ - 1];
    return true;
  }
  bool u16(uint16_t& v) {
    if (!take(2)) return false;
    v = static_cast<uint16_t>(bytes_[pos_ - 2] | (bytes_[pos_ - 1] << 8));
    return true;
  }
  bool u32(uint32_t& v) {
    if (!take(4)) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ - 4 + static_cast<size_t>(i)];
    return true;
  }
  bool i64(int64_t& v) {
    if (!take(8)) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | bytes_[pos_ - 8 + static_cast<size_t>(i)];
    v = static_cast<int64_t>(u);
    return true;
  }
  bool raw(size_t n, std::span<const uint8_t>& out) {
    if (!take(n)) return false;
    out = bytes_.subspan(pos_ - n, n);
    return true;
  }

  // A text field in either form (base/ArchiveText.h).
  bool text(std::u16string& out) {
    if (!ok()) return false;
    switch (ReadArchiveText(bytes_, pos_, out)) {
      case ArchiveTextStatus::Ok:
        return true;
      case ArchiveTextStatus::Truncated:
        return fail(MacroFileStatus::Truncated);
      case ArchiveTextStatus::InvalidFormat:
        break;
    }
    return fail(MacroFileStatus::InvalidFormat);
  }

  bool fail(MacroFileStatus status) {
    if (ok()) status_ = status;
    return false;
  }

 private:
  bool take(size_t n) {
    if (!ok()) return false;
    if (n > remaining()) return fail(MacroFileStatus::Truncated);
    pos_ += n;
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  MacroFileStatus status_ = MacroFileStatus::Ok;
};

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void appendI64(std::vector<uint8_t>& out, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Reads fields 1 to 6 from `in`, which holds the first bytes of a file of `fileSize` bytes, and
// checks byteCount against what the file holds after them.
MacroFileStatus parseHeader(ArchiveReader& in, MacroFileHeader& out, ModeField modeField, uintmax_t fileSize) {
  if (fileSize < kMacroFileMinSize) return MacroFileStatus::TooShort;
  std::u16string magic;
  if (!in.text(magic)) {
    // A file that is not ours often fails inside the "magic": that is a wrong magic, not a
    // macro file cut short.
    return MacroFileStatus::InvalidFormat;
  }
  MacroFileHeader h;
  if (magic == kMacroFileMagic62) {
    h.version = MacroFileVersion::V62;
    std::u16string reserved;
    in.text(reserved);
  } else if (magic == kMacroFileMagic61) {
    h.version = MacroFileVersion::V61;
  } else {
    return MacroFileStatus::InvalidFormat;
  }
  in.i64(h.savedTime);
  in.text(h.name);
  if (modeField == ModeField::Byte) {
    uint8_t m = 0;
    in.u8(m);
    h.mode = m;
  } else {
    uint32_t m = 0;
    in.u32(m);
    h.mode = static_cast<int32_t>(m);
  }
  in.u32(h.byteCount);
  if (!in.ok()) return in.status();
  if (h.byteCount > fileSize - in.position()) return MacroFileStatus::Truncated;
  out = std::move(h);
  return MacroFileStatus::Ok;
}

// Reads at most `limit` bytes from the start of a regular file and reports its whole size: one
// open, one fstat and as few reads as the bytes need (the library reads thousands of headers).
// A file larger than `refuseAbove` is not read at all (`out` empty, `fileSize` set).
bool readPrefix(const fs::path& path, size_t limit, std::vector<uint8_t>& out, uintmax_t& fileSize,
                uintmax_t refuseAbove = UINTMAX_MAX) {
  // Without O_NONBLOCK a FIFO given as a macro file would wait here for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fileSize = static_cast<uintmax_t>(st.st_size);
  if (fileSize > refuseAbove) {
    out.clear();
    return true;
  }
  out.resize(static_cast<size_t>(std::min<uintmax_t>(fileSize, limit)));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;  // the file shrank since fstat
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

MacroFileStatus readWhole(const fs::path& path, std::vector<uint8_t>& out) {
  uintmax_t size = 0;
  if (!readPrefix(path, static_cast<size_t>(kMacroFileMaxFileSize), out, size, kMacroFileMaxFileSize))
    return MacroFileStatus::OpenFailed;
  if (size > kMacroFileMaxFileSize) {
    out.clear();
    return MacroFileStatus::TooLarge;
  }
  return MacroFileStatus::Ok;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`. A link in the library is
// replaced, never followed, so a save cannot write outside the Favorite tree.
MacroFileStatus writeAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
  return WriteFileAtomically(path, bytes, SymlinkPolicy::ReplaceLink) ? MacroFileStatus::WriteFailed
                                                                      : MacroFileStatus::Ok;
}

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

std::string_view describe(MacroFileStatus status) {
  switch (status) {
    case MacroFileStatus::Ok:
      return "ok";
    case MacroFileStatus::NotMacroFile:
      return "not a .mf file";
    case MacroFileStatus::OpenFailed:
      return "cannot open the file";
    case MacroFileStatus::TooShort:
      return "file shorter than 10 bytes";
    case MacroFileStatus::InvalidFormat:
      return "not a macro file (unknown magic or malformed text)";
    case MacroFileStatus::Truncated:
      return "the file ends before its fields or instruction bytes";
    case MacroFileStatus::TooLarge:
      return "too large for a macro file";
    case MacroFileStatus::WriteFailed:
      return "cannot write the file";
  }
  return "unknown status";
}

std::u16string MacroFileMessage(MacroFileStatus status, const settings::StringTable& strings) {
  switch (status) {
    case MacroFileStatus::InvalidFormat:
    case MacroFileStatus::Truncated:
    case MacroFileStatus::TooLarge:
      return std::u16string(strings.text(settings::StringFamily::Msg, 20));
    default:
      return {};
  }
}

int32_t MacroFileHeader::listSize() const {
  const uint64_t size = uint64_t{byteCount} + 2 * uint64_t{name.size()};
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
}

MacroFileStatus ParseMacroHeader(std::span<const uint8_t> file, MacroFileHeader& out, ModeField modeField) {
  ArchiveReader in(file);
  return parseHeader(in, out, modeField, file.size());
}

MacroFileStatus ParseMacroFile(std::span<const uint8_t> file, MacroFileData& out, ModeField modeField) {
  ArchiveReader in(file);
  MacroFileData data;
  const MacroFileStatus status = parseHeader(in, data.header, modeField, file.size());
  if (status != MacroFileStatus::Ok) return status;
  std::span<const uint8_t> bytes;
  if (!in.raw(data.header.byteCount, bytes)) return in.status();
  data.bytes.assign(bytes.begin(), bytes.end());
  data.items = CutMacroStream(bytes).items;
  out = std::move(data);
  return MacroFileStatus::Ok;
}

MacroFileStatus SerializeMacroFile(std::u16string_view name, int32_t mode, std::span<const uint8_t> bytes,
                                   int64_t savedTime, std::vector<uint8_t>& out, ModeField modeField) {
  if (bytes.size() > kMacroFileMaxBytes || name.size() >= 0xFFFFFFFFu) return MacroFileStatus::TooLarge;
  std::vector<uint8_t> file;
  file.reserve(64 + 2 * name.size() + bytes.size());
  AppendArchiveText(file, kMacroFileMagic62);
  AppendArchiveText(file, u"");
  appendI64(file, savedTime);
  AppendArchiveText(file, name);
  if (modeField == ModeField::Byte) {
    file.push_back(static_cast<uint8_t>(mode));
  } else {
    appendU32(file, static_cast<uint32_t>(mode));
  }
  appendU32(file, static_cast<uint32_t>(bytes.size()));
  file.insert(file.end(), bytes.begin(), bytes.end());
  out = std::move(file);
  return MacroFileStatus::Ok;
}

MacroFileStatus SerializeMacroFile(std::u16string_view name, int32_t mode, std::span<const MacroItem> items,
                                   int64_t savedTime, std::vector<uint8_t>& out, ModeField modeField) {
  std::vector<uint8_t> bytes;
  for (const MacroItem& item : items) {
    const auto b = item.bytes();
    if (bytes.size() + b.size() > kMacroFileMaxBytes) return MacroFileStatus::TooLarge;
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return SerializeMacroFile(name, mode, std::span<const uint8_t>(bytes), savedTime, out, modeField);
}

bool HasMacroFileExtension(const fs::path& path) {
  const std::u16string name = path.filename().u16string();
  if (name.size() < kMacroFileExtension.size()) return false;
  const std::u16string_view tail = std::u16string_view(name).substr(name.size() - kMacroFileExtension.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (lowerAscii(tail[i]) != kMacroFileExtension[i]) return false;
  }
  return true;
}

MacroFileStatus ReadMacroHeader(const fs::path& path, MacroFileHeader& out, ModeField modeField) {
  // Most headers fit in the first KB; a longer name needs a second read of the whole file.
  constexpr size_t kFirstRead = 1024;
  std::vector<uint8_t> bytes;
  uintmax_t size = 0;
  if (!readPrefix(path, kFirstRead, bytes, size)) return MacroFileStatus::OpenFailed;
  if (bytes.size() < kMacroFileMinSize) return MacroFileStatus::TooShort;
  ArchiveReader in(bytes);
  MacroFileStatus status = parseHeader(in, out, modeField, size);
  if (status == MacroFileStatus::Truncated && bytes.size() < size) {
    if (size > kMacroFileMaxFileSize) return MacroFileStatus::TooLarge;
    if (!readPrefix(path, static_cast<size_t>(size), bytes, size)) return MacroFileStatus::OpenFailed;
    ArchiveReader whole(bytes);
    status = parseHeader(whole, out, modeField, bytes.size());
  }
  return status;
}

MacroFileStatus ReadMacroHeader(const fs::path& path, MacroListItem& item) {
  MacroFileHeader header;
  const MacroFileStatus status = ReadMacroHeader(path, header);
  if (status != MacroFileStatus::Ok) return status;
  item.kind = MacroNodeKind::MacroFile;
  item.path = path;
  item.name = std::move(header.name);
  item.mode = header.mode;
  item.size = static_cast<int32_t>(std::min<uint64_t>(0x7FFFFFFF, uint64_t{header.byteCount} + 2 * item.name.size()));
  item.savedTime = header.savedTime;
  item.selected = false;
  return MacroFileStatus::Ok;
}

MacroFileStatus LoadMacroFile(const fs::path& path, MacroFileData& out, ModeField modeField) {
  if (!HasMacroFileExtension(path)) return MacroFileStatus::NotMacroFile;
  std::vector<uint8_t> bytes;
  const MacroFileStatus read = readWhole(path, bytes);
  if (read != MacroFileStatus::Ok) return read;
  return ParseMacroFile(bytes, out, modeField);
}

MacroFileStatus SaveMacroFile(const fs::path& path, std::u16string_view name, int32_t mode,
                              std::span<const MacroItem> items, int64_t savedTime, ModeField modeField) {
  std::vector<uint8_t> bytes;
  const MacroFileStatus status = SerializeMacroFile(name, mode, items, savedTime, bytes, modeField);
  if (status != MacroFileStatus::Ok) return status;
  return writeAtomically(path, bytes);
}

MacroFileStatus SaveMacroFile(const fs::path& path, std::u16string_view name, int32_t mode,
                              std::span<const MacroItem> items, ModeField modeField) {
  return SaveMacroFile(path, name, mode, items, CurrentFileTime(), modeField);
}

MacroFileStatus RenameMacroFile(const fs::path& path, std::u16string_view newName, int64_t savedTime) {
  MacroFileData data;
  const MacroFileStatus loaded = LoadMacroFile(path, data);
  if (loaded != MacroFileStatus::Ok) return loaded;
  std::vector<uint8_t> bytes;
  const MacroFileStatus status =
      SerializeMacroFile(newName, data.header.mode, std::span<const uint8_t>(data.bytes), savedTime, bytes);
  if (status != MacroFileStatus::Ok) return status;
  return writeAtomically(path, bytes);
}

MacroFileStatus RenameMacroFile(const fs::path& path, std::u16string_view newName) {
  return RenameMacroFile(path, newName, CurrentFileTime());
}

int64_t CurrentFileTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::u16string ReplaceUnsafeNameChars(std::u16string_view name) {
  static constexpr std::u16string_view kUnsafe = u"\\/\":<>|?*";
  std::u16string out(name);
  for (char16_t& c : out) {
    if (kUnsafe.find(c) != std::u16string_view::npos) c = u'_';
  }
  return out;
}

std::u16string ExportFileName(std::u16string_view macroName, const CalendarDate& date) {
  return ReplaceUnsafeNameChars(macroName) + u"_" + FormatDate(date);
}

std::u16string ButtonDialogFileName(const CalendarDate& date) { return u"macro_" + FormatDate(date); }

fs::path LibraryMacroFileName(const fs::path& folder, int64_t seconds) {
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu));
  return folder / (std::to_string(low) + ".mf");
}

}  // namespace qkal::macro
