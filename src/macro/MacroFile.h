#pragma once
// Macro files (".mf"): one macro's name, run mode and instruction bytes in the framework-archive
// layout the program has always written.
//
//   text "_@_MF6.2_" | text reserved (empty) | i64 saved time | text name | i32 mode |
//   u32 byteCount | byteCount instruction bytes (no end byte)
//
// Version 6.1 ("_@_MF6.1_") has no reserved text. Texts are FF FE FF, a length prefix (one byte
// below 255, else FF + u16 below 0xFFFE, else FF FFFF + u32) and UTF-16LE units; a text without
// the marker counts 8-bit characters. The button settings dialog reads and writes the same layout
// with a one-byte mode. Integers are little-endian.
//
// Readers take the file's bytes as untrusted: every length is checked against what is left, and
// a file that ends early is refused whole ("invalid format !!"), never loaded in part. Writers
// write a temporary file beside the target and rename it over the target.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ArchiveText.h"
#include "base/CalendarDate.h"
#include "macro/MacroItem.h"
#include "macro/MacroListItem.h"
#include "settings/Strings.h"

namespace qkal::macro {

inline constexpr std::u16string_view kMacroFileMagic61 = u"_@_MF6.1_";
inline constexpr std::u16string_view kMacroFileMagic62 = u"_@_MF6.2_";
inline constexpr std::u16string_view kMacroFileExtension = u".mf";

// A file shorter than this is no macro file (skipped without a message).
inline constexpr size_t kMacroFileMinSize = 10;
// Instruction bytes a written file may hold.
inline constexpr size_t kMacroFileMaxBytes = 65536;
// Files larger than this are refused without being read (a macro file is a few KB at most).
inline constexpr uintmax_t kMacroFileMaxFileSize = 16u * 1024u * 1024u;

enum class MacroFileVersion : uint8_t { V61, V62 };

// Width of field 5: 32 bits in every file except those of the button settings dialog.
enum class ModeField : uint8_t { Dword, Byte };

enum class MacroFileStatus : uint8_t {
  Ok,
  NotMacroFile,   // the path does not end in ".mf" (any case); nothing was read
  OpenFailed,     // the file could not be opened or read
  TooShort,       // shorter than 10 bytes
  InvalidFormat,  // the magic is neither version, or a length prefix is malformed
  Truncated,      // a field or the instruction bytes run past the end of the file
  TooLarge,       // writing: more than 65536 instruction bytes; reading: file over 16 MB
  WriteFailed,    // the temporary file could not be written or renamed over the target
};

// Short English description, for the command line and logs.
std::string_view describe(MacroFileStatus status);

// The message the user sees for a failed read: "invalid format !!" (localised) for a file that
// is not in the format, nothing for the failures that stay silent (not ".mf", cannot open,
// shorter than 10 bytes).
std::u16string MacroFileMessage(MacroFileStatus status,
                                const settings::StringTable& strings = settings::defaultStrings());

// Fields 1 to 6 of a file.
struct MacroFileHeader {
  MacroFileVersion version = MacroFileVersion::V62;
  int64_t savedTime = 0;  // seconds since 1970-01-01 00:00 UTC
  std::u16string name;
  int32_t mode = 8;  // as stored (8 one time, 9 loop, 10 firekey)
  uint32_t byteCount = 0;

  // The size the library lists show: byteCount plus twice the name's length in UTF-16 units.
  int32_t listSize() const;
  MacroRunMode runMode() const { return RunModeFromByte(static_cast<uint8_t>(mode >= 0 && mode <= 0xFF ? mode : 0)); }
};

// A whole file: the header, the instruction bytes as stored, and the instructions cut from them
// (stopping at a 0x00 byte, a byte that is no instruction, or an instruction cut off by the end
// of the bytes; what follows is ignored).
struct MacroFileData {
  MacroFileHeader header;
  std::vector<uint8_t> bytes;
  std::vector<MacroItem> items;
};

// ---- over bytes (no file system) ---------------------------------------------------------

// Reads fields 1 to 6. Also refuses a byteCount larger than the bytes that follow.
MacroFileStatus ParseMacroHeader(std::span<const uint8_t> file, MacroFileHeader& out,
                                 ModeField modeField = ModeField::Dword);
// Reads a whole file. `out` is changed only when the result is Ok.
MacroFileStatus ParseMacroFile(std::span<const uint8_t> file, MacroFileData& out,
                               ModeField modeField = ModeField::Dword);
// The bytes of a 6.2 file: magic, empty reserved text, `savedTime`, `name`, `mode`, then the
// first `length` bytes of every item (items of length 0 write nothing). Fails only with TooLarge.
MacroFileStatus SerializeMacroFile(std::u16string_view name, int32_t mode, std::span<const MacroItem> items,
                                   int64_t savedTime, std::vector<uint8_t>& out,
                                   ModeField modeField = ModeField::Dword);
// The same over raw instruction bytes (kept as they are).
MacroFileStatus SerializeMacroFile(std::u16string_view name, int32_t mode, std::span<const uint8_t> bytes,
                                   int64_t savedTime, std::vector<uint8_t>& out,
                                   ModeField modeField = ModeField::Dword);

// Archive text fields are shared with the backup files (base/ArchiveText.h).
using qkal::AppendArchiveText;

// ---- files -----------------------------------------------------------------------------

// True when the path ends in ".mf", compared without regard to case.
bool HasMacroFileExtension(const std::filesystem::path& path);

// Reads fields 1 to 6 of a file, reading no more of it than they need.
MacroFileStatus ReadMacroHeader(const std::filesystem::path& path, MacroFileHeader& out,
                                ModeField modeField = ModeField::Dword);
// The same into a library node: kind MacroFile, path, name, mode, size (byteCount + 2 x name
// length), saved time, selected flag cleared. The node is changed only when the result is Ok.
MacroFileStatus ReadMacroHeader(const std::filesystem::path& path, MacroListItem& item);

// Loads a whole file for the editor: the path must end in ".mf". `out` is changed only on Ok.
MacroFileStatus LoadMacroFile(const std::filesystem::path& path, MacroFileData& out,
                              ModeField modeField = ModeField::Dword);

// Writes a 6.2 file with the current time as its saved time (or `savedTime`), through a
// temporary file in the same folder renamed over `path`: on failure the old file is untouched.
MacroFileStatus SaveMacroFile(const std::filesystem::path& path, std::u16string_view name, int32_t mode,
                              std::span<const MacroItem> items, ModeField modeField = ModeField::Dword);
MacroFileStatus SaveMacroFile(const std::filesystem::path& path, std::u16string_view name, int32_t mode,
                              std::span<const MacroItem> items, int64_t savedTime,
                              ModeField modeField = ModeField::Dword);

// Rewrites a ".mf" file (either version) as 6.2 with `newName`, the current time and its old
// mode and instruction bytes; the file name on disk stays. (Folders are renamed by
// RenameMacroEntry of the library.)
MacroFileStatus RenameMacroFile(const std::filesystem::path& path, std::u16string_view newName);
MacroFileStatus RenameMacroFile(const std::filesystem::path& path, std::u16string_view newName, int64_t savedTime);

// Seconds since 1970 now.
int64_t CurrentFileTime();

// ---- file names --------------------------------------------------------------------------

// Dated names (base/CalendarDate.h).
using qkal::CalendarDate;
using qkal::FormatDate;
using qkal::Today;

// Replaces each of \ / " : < > | ? * by an underscore.
std::u16string ReplaceUnsafeNameChars(std::u16string_view name);

// The name proposed when the editor exports: "Jump_2014-05-06" for "Jump" on 6 May 2014.
std::u16string ExportFileName(std::u16string_view macroName, const CalendarDate& date);
// The name the button settings dialog proposes: "macro_2014-05-06".
std::u16string ButtonDialogFileName(const CalendarDate& date);
// A macro saved into a library folder: folder / "<seconds>.mf", the low 32 bits of the time as a
// signed decimal.
std::filesystem::path LibraryMacroFileName(const std::filesystem::path& folder, int64_t seconds);

}  // namespace qkal::macro
