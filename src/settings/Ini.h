#pragma once
// INI files with the private-profile rules the program's files were written for: sections and
// keys compared without regard to (ASCII) case, the first section and the first key of a name
// win, a value runs to the end of its line with the blanks around it and one pair of matching
// quotes removed. A file that begins with the UTF-16LE byte-order mark is UTF-16, any other file
// UTF-8 (a UTF-8 byte-order mark is skipped and kept).
//
// Writing changes only the line of the key written (or appends the key to its section, or the
// section to the file) and keeps every other byte and the encoding of the file. Names and values
// that would change the file's structure when written (line breaks, NUL, "=" in a key, "]" in a
// section name) are refused instead of written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::settings {

// The default passed for text keys that may be absent; a value equal to it means "no such key".
inline constexpr std::u16string_view kNoString = u"@_NOSTR_";

// Files larger than this are not read (ReadFailed): the largest INI file the program ships or
// writes is a few hundred kilobytes.
inline constexpr size_t kMaxIniFileSize = size_t{16} << 20;

enum class IniEncoding { Utf8, Utf16Le };

enum class IniStatus {
  Ok,
  FileMissing,       // load: the file does not exist (the document is empty)
  ReadFailed,        // load: the file exists but could not be read, is no regular file or is too large
  InvalidSection,    // set: empty section name, or one holding a line break, NUL or "]"
  InvalidKey,        // set: empty key, or one holding a line break, NUL or "=", or starting with "["
  InvalidValue,      // set: value holding a line break or NUL
  WriteFailed,       // save: the temporary file could not be written or renamed
  LinkLeavesFolder,  // checkLinkStaysInFolder: a symbolic link to a file outside the link's folder
};

// A short English description of a status, for messages.
std::string_view describe(IniStatus status);

class IniDocument {
 public:
  IniDocument() = default;  // empty UTF-8 document

  // Parses the bytes of a file. Never fails: lines that are neither a section nor a key are kept
  // but ignored, keys before the first section are ignored.
  static IniDocument parse(std::span<const uint8_t> bytes);
  // Reads a file. A missing or unreadable file leaves `out` empty (every key absent) and says so.
  static IniStatus load(const std::filesystem::path& path, IniDocument& out);
  // Convenience: the document of the file, empty when it cannot be read.
  static IniDocument loadOrEmpty(const std::filesystem::path& path);

  IniEncoding encoding() const { return encoding_; }

  // The value of the first `key` in the first section named `section`, or `fallback` when the
  // section or key is absent. At most `maxChars` UTF-16 units are returned (a surrogate pair is
  // never split); the reader of a 1000-unit buffer passes 999.
  std::u16string readString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view fallback = kNoString, size_t maxChars = std::u16string::npos) const;
  // The leading decimal digits of the value with an optional sign (0 when there are none,
  // saturated to the 32-bit range), or `fallback` when the key is absent.
  int32_t readInt(std::u16string_view section, std::u16string_view key, int32_t fallback) const;
  bool hasKey(std::u16string_view section, std::u16string_view key) const;

  // Section names in file order, each name once (its first spelling).
  std::vector<std::u16string> sectionNames() const;
  // Key names of the first section of that name, in file order, each name once.
  std::vector<std::u16string> keyNames(std::u16string_view section) const;

  // Sets one key in memory: replaces the line of the key that readString finds, or appends the
  // key to the end of that section, or appends the section to the document. A value that would
  // not read back unchanged (blanks at either end, or a matching pair of quotes around it) is
  // written inside double quotes. On a refused name or value nothing changes.
  IniStatus set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  IniStatus setInt(std::u16string_view section, std::u16string_view key, int32_t value);

  // The file's bytes: the original bytes with the edited lines replaced.
  std::vector<uint8_t> serialize() const;
  // Writes serialize() to `path` atomically: a temporary file in the same folder, then a rename.
  IniStatus save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::vector<uint8_t> raw;  // the line's bytes without its terminator
    std::vector<uint8_t> end;  // its terminator bytes (CR LF, LF, CR, or none on the last line)
  };
  struct Entry {
    std::u16string key;  // as spelt
    size_t line = 0;
  };
  struct Section {
    std::u16string name;  // as spelt
    size_t line = 0;      // the header line
    size_t lastLine = 0;  // the last line that belongs to the section
    std::vector<Entry> entries;
  };

  void index();
  std::u16string decode(const std::vector<uint8_t>& raw) const;
  std::vector<uint8_t> encode(std::u16string_view text) const;
  std::vector<uint8_t> lineBreak() const;
  const Section* findSection(std::u16string_view name) const;
  const Entry* findEntry(const Section& s, std::u16string_view key) const;

  IniEncoding encoding_ = IniEncoding::Utf8;
  std::vector<uint8_t> bom_;  // the byte-order mark the file began with, if any
  std::vector<Line> lines_;
  std::vector<uint8_t> tail_;  // an odd last byte of a UTF-16 file, kept as it was
  std::vector<Section> sections_;
};

// Reads one file and writes one key back into it, keeping everything else of the file.
IniStatus writeIniString(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                         std::u16string_view value);
IniStatus writeIniInt(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                      int32_t value);

// Files of the user's folder (set.ini) are read and written through a symbolic link only when the
// file it names lies in the link's own folder or below it: Ok for such a link and for anything
// that is not a link, LinkLeavesFolder otherwise. Checked before the file is read, so a program
// run by another user (root) neither copies nor replaces a file the link leads to.
IniStatus checkLinkStaysInFolder(const std::filesystem::path& path);

// ASCII case-insensitive comparison of INI names.
bool iniNameEquals(std::u16string_view a, std::u16string_view b);

}  // namespace qkal::settings
