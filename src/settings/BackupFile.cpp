#include "settings/BackupFile.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "base/ArchiveText.h"
#include "base/AtomicFile.h"
#include "base/RegularFile.h"
#include "base/Utf.h"

namespace qkal::settings {

namespace fs = std::filesystem;

namespace {

bool readU32(std::span<const uint8_t> b, size_t& pos, uint32_t& v) {
  if (pos > b.size() || b.size() - pos < 4) return false;
  v = static_cast<uint32_t>(b[pos]) | static_cast<uint32_t>(b[pos + 1]) << 8 | static_cast<uint32_t>(b[pos + 2]) << 16 |
      static_cast<uint32_t>(b[pos + 3]) << 24;
  pos += 4;
  return true;
}

void appendI32(std::vector<uint8_t>& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string_view describe(BackupFileStatus status) {
  switch (status) {
    case BackupFileStatus::Ok:
      return "ok";
    case BackupFileStatus::OpenFailed:
      return "the file could not be read";
    case BackupFileStatus::InvalidFormat:
      return "not a backup file";
    case BackupFileStatus::EmptyImage:
      return "the file holds no memory image";
    case BackupFileStatus::Truncated:
      return "the file ends before the data it announces";
    case BackupFileStatus::TooLarge:
      return "the file is larger than any mouse memory";
    case BackupFileStatus::WriteFailed:
      return "the file could not be written";
  }
  return "unknown";
}

std::u16string BackupFileMessage(BackupFileStatus status, const StringTable& strings) {
  switch (status) {
    case BackupFileStatus::InvalidFormat:
    case BackupFileStatus::Truncated:
    case BackupFileStatus::TooLarge:
    case BackupFileStatus::EmptyImage:
      return std::u16string(strings.text(StringFamily::Msg, kInvalidFormatMessage));
    default:
      return toUtf16(describe(status));
  }
}

BackupFileStatus ReadArchiveText(std::span<const uint8_t> bytes, size_t& pos, std::u16string& out) {
  switch (qkal::ReadArchiveText(bytes, pos, out)) {
    case ArchiveTextStatus::Ok:
      return BackupFileStatus::Ok;
    case ArchiveTextStatus::Truncated:
      return BackupFileStatus::Truncated;
    case ArchiveTextStatus::InvalidFormat:
      break;
  }
  return BackupFileStatus::InvalidFormat;
}

BackupFileStatus ParseBackupFile(std::span<const uint8_t> file, BackupData& out) {
  size_t pos = 0;
  std::u16string tag;
  // A file whose tag cannot be read is no backup file.
  if (ReadArchiveText(file, pos, tag) != BackupFileStatus::Ok) return BackupFileStatus::InvalidFormat;
  BackupData data;
  if (tag == kBackupTag)
    data.hasEntries = true;
  else if (tag == kBackupTagOld)
    data.hasEntries = false;
  else
    return BackupFileStatus::InvalidFormat;

  uint32_t rawLength = 0;
  if (!readU32(file, pos, rawLength)) return BackupFileStatus::Truncated;
  const auto length = static_cast<int32_t>(rawLength);
  if (length <= 0) return BackupFileStatus::EmptyImage;
  if (length > kMaxBackupImage) return BackupFileStatus::TooLarge;
  if (static_cast<size_t>(length) > file.size() - pos) return BackupFileStatus::Truncated;
  data.image.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                    file.begin() + static_cast<std::ptrdiff_t>(pos) + length);
  pos += static_cast<size_t>(length);

  if (data.hasEntries) {
    for (AppEntry& e : data.entries) {
      if (const auto s = ReadArchiveText(file, pos, e.name); s != BackupFileStatus::Ok) return s;
      if (const auto s = ReadArchiveText(file, pos, e.path); s != BackupFileStatus::Ok) return s;
      uint32_t enabled = 0;
      if (!readU32(file, pos, enabled)) return BackupFileStatus::Truncated;
      e.enabled = static_cast<int32_t>(enabled);
    }
  }
  out = std::move(data);
  return BackupFileStatus::Ok;
}

std::vector<uint8_t> SerializeBackupFile(std::span<const uint8_t> image, const AppEntries& entries) {
  std::vector<uint8_t> file;
  file.reserve(image.size() + 512);
  AppendArchiveText(file, kBackupTag);
  appendI32(file, static_cast<int32_t>(image.size()));
  file.insert(file.end(), image.begin(), image.end());
  for (const AppEntry& e : entries) {
    AppendArchiveText(file, e.name);
    AppendArchiveText(file, e.path);
    appendI32(file, e.enabled);
  }
  return file;
}

BackupFileStatus ReadBackupFile(const fs::path& path, BackupData& out) {
  std::vector<uint8_t> bytes;
  switch (ReadRegularFile(path, static_cast<size_t>(kMaxBackupFileSize), bytes)) {
    case ReadFileStatus::Ok:
      return ParseBackupFile(bytes, out);
    case ReadFileStatus::TooLarge:
      return BackupFileStatus::TooLarge;
    case ReadFileStatus::Missing:
    case ReadFileStatus::NotRegular:
    case ReadFileStatus::Failed:
      break;
  }
  return BackupFileStatus::OpenFailed;
}

BackupFileStatus WriteBackupFile(const fs::path& path, std::span<const uint8_t> image, const AppEntries& entries) {
  if (image.empty() || image.size() > static_cast<size_t>(kMaxBackupImage)) return BackupFileStatus::TooLarge;
  const std::vector<uint8_t> bytes = SerializeBackupFile(image, entries);
  // A symbolic link at `path` keeps pointing where it did: the file it names is replaced.
  return WriteFileAtomically(path, bytes) ? BackupFileStatus::WriteFailed : BackupFileStatus::Ok;
}

std::u16string BackupFileName(const CalendarDate& date) { return u"mouse_" + FormatDate(date); }

}  // namespace qkal::settings
