#pragma once
// Backup files (".bf"): a byte-for-byte image of the mouse's configuration memory and the five
// per-application profile entries, in the framework-archive layout:
//
//   text "_@_BF6E_" | i32 L | L image bytes | 5 x (text name, text path, i32 enabled)
//
// The older "_@_BF6_" files end after the image (no entries); they are read, never written.
// Texts are FF FE FF, a length prefix (one byte below 255, else FF + u16 below 0xFFFE, else
// FF FFFF + u32) and UTF-16LE units; a text without the FF FE marker counts 8-bit characters
// (taken as Latin-1). Integers are little-endian.
//
// The reader takes the file as untrusted and checks it whole before anything uses it: a file
// that ends early, or announces more than it holds, is refused and changes nothing. The writer
// writes a temporary file beside the target and renames it over the target.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CalendarDate.h"
#include "settings/SettingsFile.h"
#include "settings/Strings.h"

namespace qkal::settings {

inline constexpr std::u16string_view kBackupTag = u"_@_BF6E_";
inline constexpr std::u16string_view kBackupTagOld = u"_@_BF6_";
inline constexpr std::string_view kBackupExtension = ".bf";
// The largest image a file may announce: the 24-bit address space of the older generation.
inline constexpr int32_t kMaxBackupImage = 1 << 24;
// Files larger than this are refused without being read.
inline constexpr uintmax_t kMaxBackupFileSize = 64u * 1024u * 1024u;
// msg_str entry of "invalid format !!".
inline constexpr size_t kInvalidFormatMessage = 20;

enum class BackupFileStatus : uint8_t {
  Ok,
  OpenFailed,     // the file could not be opened or read
  InvalidFormat,  // the tag is neither "_@_BF6E_" nor "_@_BF6_", or a length prefix is malformed
  EmptyImage,     // the image length is zero or negative
  Truncated,      // the file ends before a field it announces
  TooLarge,       // the image length or the file is beyond what a mouse can hold
  WriteFailed,    // the temporary file could not be written or renamed over the target
};

// Short English description, for the command line and logs.
std::string_view describe(BackupFileStatus status);
// The message the user sees: "invalid format !!" (localised) for a file that is not a backup or
// is damaged, and a short English text for the other failures.
std::u16string BackupFileMessage(BackupFileStatus status, const StringTable& strings = defaultStrings());

struct BackupData {
  bool hasEntries = true;  // tag "_@_BF6E_"; false for "_@_BF6_"
  std::vector<uint8_t> image;
  AppEntries entries{};  // all empty and disabled for "_@_BF6_"
};

// Reads a whole file. `out` is changed only when the result is Ok. Bytes after the last field
// are ignored.
BackupFileStatus ParseBackupFile(std::span<const uint8_t> file, BackupData& out);
// The bytes of a "_@_BF6E_" file.
std::vector<uint8_t> SerializeBackupFile(std::span<const uint8_t> image, const AppEntries& entries);

BackupFileStatus ReadBackupFile(const std::filesystem::path& path, BackupData& out);
// Atomic: on failure an existing file at `path` is left as it was.
BackupFileStatus WriteBackupFile(const std::filesystem::path& path, std::span<const uint8_t> image,
                                 const AppEntries& entries);

// Reads one archive text at `pos` in either form and moves `pos` past it. Truncated when it runs
// past the end, InvalidFormat for a malformed length prefix; `pos` and `out` then stay as they
// were. (Texts are written by AppendArchiveText in base/ArchiveText.h.)
BackupFileStatus ReadArchiveText(std::span<const uint8_t> bytes, size_t& pos, std::u16string& out);

// "mouse_2024-05-31": the file name proposed for a backup made on that day.
std::u16string BackupFileName(const CalendarDate& date);

}  // namespace qkal::settings
