#pragma once
// Names and codes of keys in the three numbering schemes of the system: HID keyboard usages
// (what the mouse stores), HID consumer-page usages (media and launcher keys) and set-1 scan
// codes (what raw keyboard input and the on-screen keyboard's layout file use; E0 keys carry
// 0xE000). Also the on-screen keyboard's layout file "keyboard.ini".
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::settings {

class IniDocument;
class StringTable;

struct KeyNameEntry {
  int32_t usage;
  std::u16string_view name;  // may hold a line feed ("カタカナ\nひらがな")
};
// The key-name table in its order, without the terminating record (the names are not localised).
std::span<const KeyNameEntry> keyNameTable();
// The name of the first record with that HID keyboard usage; nothing when absent.
std::optional<std::u16string_view> keyName(int32_t usage);

struct ConsumerKeyEntry {
  int32_t usage;
  std::u16string_view name;  // the English name; consumer_key_str%d localises record i
};
// The consumer-key records before the terminator (14 records).
std::span<const ConsumerKeyEntry> consumerKeyTable();
inline constexpr size_t kConsumerKeyCapacity = 50;
// The record index of a consumer usage; nothing when absent.
std::optional<size_t> consumerKeyIndex(int32_t usage);
// The localised name of a consumer usage (entry i of consumer_key_str for record i).
std::optional<std::u16string_view> consumerKeyName(int32_t usage, const StringTable& strings);

// Scan codes by HID usage (0 to 255), 0 where the usage has none; read once from the embedded
// table.
const std::array<uint32_t, 256>& scanCodeTable();
// Parses a scan-code table text: UTF-16LE with a byte-order mark, one "usage scan" pair of
// decimal numbers per line. Lines without a blank after their first character and usages outside
// 0 to 255 are skipped; a missing byte-order mark or an odd byte count yields what can be read.
std::array<uint32_t, 256> parseScanCodeTable(std::span<const uint8_t> bytes);
// The HID usage of a scan code: the smallest usage 0 to 254 whose scan code it is; 0 when none.
uint8_t usageFromScanCode(uint32_t scanCode);
uint8_t usageFromScanCode(const std::array<uint32_t, 256>& table, uint32_t scanCode);

// One key of the on-screen keyboard, positions and sizes scaled.
struct KeyboardKey {
  std::u16string label;
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t scanCode = 0;
  bool pressed = false;
  bool smallFont = false;
  uint32_t modifiers = 0;                            // modifier mask handed on with the key
  int32_t usage = 0;                                 // HID keyboard usage (from the scan code when not given)
  int32_t consumerUsage = 0;                         // non-zero: a consumer key
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // hit rectangle, origin added
};

inline constexpr int kMaxKeyboardKeys = 140;
inline constexpr std::u16string_view kDefaultKeyboardScale = u"0.87";

struct KeyboardLayout {
  double scale = 0.87;
  int32_t originX = 0;
  int32_t originY = 0;
  std::vector<KeyboardKey> keys;  // at most kMaxKeyboardKeys
};

// Reads the layout from sections "SET" and "KEY 1" to "KEY 140". A missing file gives no keys and
// the scale 0.87. Consumer keys take their labels from `strings`.
KeyboardLayout loadKeyboardLayout(const IniDocument& file, const StringTable& strings);
KeyboardLayout loadKeyboardLayout(const std::filesystem::path& file, const StringTable& strings);

}  // namespace qkal::settings
