#include "settings/KeyTables.h"

#include <algorithm>

#include "settings/Strings.h"

namespace qkal::settings {
namespace resources {
// The scan-code table text, embedded at build time from resources/scancodes.txt.
extern const unsigned char kScanCodeText[];
extern const std::size_t kScanCodeTextSize;
}  // namespace resources

namespace {

constexpr KeyNameEntry kKeyNames[] = {
    {0x04, u"A"},
    {0x05, u"B"},
    {0x06, u"C"},
    {0x07, u"D"},
    {0x08, u"E"},
    {0x09, u"F"},
    {0x0A, u"G"},
    {0x0B, u"H"},
    {0x0C, u"I"},
    {0x0D, u"J"},
    {0x0E, u"K"},
    {0x0F, u"L"},
    {0x10, u"M"},
    {0x11, u"N"},
    {0x12, u"O"},
    {0x13, u"P"},
    {0x14, u"Q"},
    {0x15, u"R"},
    {0x16, u"S"},
    {0x17, u"T"},
    {0x18, u"U"},
    {0x19, u"V"},
    {0x1A, u"W"},
    {0x1B, u"X"},
    {0x1C, u"Y"},
    {0x1D, u"Z"},
    {0x1E, u"1"},
    {0x1F, u"2"},
    {0x20, u"3"},
    {0x21, u"4"},
    {0x22, u"5"},
    {0x23, u"6"},
    {0x24, u"7"},
    {0x25, u"8"},
    {0x26, u"9"},
    {0x27, u"0"},
    {0x28, u"Enter"},
    {0x29, u"Esc"},
    {0x2A, u"Backspace"},
    {0x2B, u"Tab"},
    {0x2C, u"Space"},
    {0x2D, u"-"},
    {0x2E, u"^"},
    {0x2F, u"@"},
    {0x30, u"["},
    {0x31, u"]"},
    {0x32, u"#"},
    {0x33, u";"},
    {0x34, u":"},
    {0x35, u"半角/全角"},
    {0x36, u","},
    {0x37, u"."},
    {0x38, u"/"},
    {0x39, u"Caps Lock"},
    {0x3A, u"F1"},
    {0x3B, u"F2"},
    {0x3C, u"F3"},
    {0x3D, u"F4"},
    {0x3E, u"F5"},
    {0x3F, u"F6"},
    {0x40, u"F7"},
    {0x41, u"F8"},
    {0x42, u"F9"},
    {0x43, u"F10"},
    {0x44, u"F11"},
    {0x45, u"F12"},
    {0x46, u"PrintScreen"},
    {0x47, u"Scroll Lock"},
    {0x48, u"Pause"},
    {0x49, u"Insert"},
    {0x4A, u"Home"},
    {0x4B, u"PageUp"},
    {0x4C, u"Delete"},
    {0x4D, u"End"},
    {0x4E, u"PageDown"},
    {0x4F, u"→"},
    {0x50, u"←"},
    {0x51, u"↓"},
    {0x52, u"↑"},
    {0x53, u"Num Lock"},
    {0x54, u"Keypad /"},
    {0x55, u"Keypad *"},
    {0x56, u"Keypad -"},
    {0x57, u"Keypad +"},
    {0x58, u"Keypad Enter"},
    {0x59, u"Keypad 1"},
    {0x5A, u"Keypad 2"},
    {0x5B, u"Keypad 3"},
    {0x5C, u"Keypad 4"},
    {0x5D, u"Keypad 5"},
    {0x5E, u"Keypad 6"},
    {0x5F, u"Keypad 7"},
    {0x60, u"Keypad 8"},
    {0x61, u"Keypad 9"},
    {0x62, u"Keypad 0"},
    {0x63, u"Keypad ."},
    {0x65, u"Application"},
    {0x66, u"Power"},
    {0x67, u"Keypad ="},
    {0x8A, u"変換"},
    {0x8B, u"無変換"},
    {0x90, u"한/잉"},
    {0x91, u"한자"},
    {0xE0, u"Left Control"},
    {0xE1, u"Left Shift"},
    {0xE2, u"Left Alt"},
    {0xE3, u"Left Win"},
    {0xE4, u"Right Control"},
    {0xE5, u"Right Shift"},
    {0xE6, u"Right Alt"},
    {0xE7, u"Right Win"},
    {0x88, u"カタカナ\nひらがな"},
    {0x87, u"∖"},
    {0x89, u"\\"},
};
// The table has room for 200 records including its terminator.
static_assert(std::size(kKeyNames) < 200);

constexpr ConsumerKeyEntry kConsumerKeys[] = {
    {0x223, u"Web Browser"}, {0x194, u"My Computer"}, {0x192, u"Calculator"}, {0x183, u"Media Player"},
    {0xE2, u"Mute"},         {0xEA, u"Volume -"},     {0xE9, u"Volume +"},    {0xCD, u"Play/Pause"},
    {0xB0, u"Play"},         {0xB1, u"Pause"},        {0xB5, u"Next Track"},  {0xB6, u"Previous Track"},
    {0xB7, u"Stop"},         {0xB3, u"Fast Forward"},
};
static_assert(std::size(kConsumerKeys) < kConsumerKeyCapacity);

}  // namespace

std::span<const KeyNameEntry> keyNameTable() { return kKeyNames; }

std::optional<std::u16string_view> keyName(int32_t usage) {
  for (const KeyNameEntry& e : kKeyNames)
    if (e.usage == usage) return e.name;
  return std::nullopt;
}

std::span<const ConsumerKeyEntry> consumerKeyTable() { return kConsumerKeys; }

std::optional<size_t> consumerKeyIndex(int32_t usage) {
  for (size_t i = 0; i < std::size(kConsumerKeys); ++i)
    if (kConsumerKeys[i].usage == usage) return i;
  return std::nullopt;
}

std::optional<std::u16string_view> consumerKeyName(int32_t usage, const StringTable& strings) {
  const std::optional<size_t> i = consumerKeyIndex(usage);
  if (!i) return std::nullopt;
  return strings.text(StringFamily::ConsumerKey, *i);
}

namespace {

constexpr bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The leading decimal number of a text (optional sign), saturated; nothing without digits.
std::optional<int64_t> leadingNumber(std::u16string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return std::nullopt;
  int64_t n = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) n = std::min<int64_t>(n * 10 + (s[i] - u'0'), 1LL << 40);
  return negative ? -n : n;
}

}  // namespace

std::array<uint32_t, 256> parseScanCodeTable(std::span<const uint8_t> bytes) {
  std::array<uint32_t, 256> table{};
  if (bytes.size() < 2) return table;
  std::u16string text;
  // Lines end with LF; carriage returns are dropped wherever they stand.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto c = char16_t(bytes[i] | (bytes[i + 1] << 8));
    if (c != u'\r') text.push_back(c);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    const size_t blank = line.find(u' ');
    if (blank == std::u16string_view::npos || blank == 0) continue;
    const auto usage = leadingNumber(trimmed(line.substr(0, blank)));
    const auto code = leadingNumber(trimmed(line.substr(blank + 1)));
    if (!usage || *usage < 0 || *usage > 255) continue;
    table[static_cast<size_t>(*usage)] = code ? static_cast<uint32_t>(*code) : 0;
  }
  return table;
}

const std::array<uint32_t, 256>& scanCodeTable() {
  static const std::array<uint32_t, 256> table =
      parseScanCodeTable(std::span<const uint8_t>(resources::kScanCodeText, resources::kScanCodeTextSize));
  return table;
}

uint8_t usageFromScanCode(const std::array<uint32_t, 256>& table, uint32_t scanCode) {
  for (size_t u = 0; u < 255; ++u)
    if (table[u] != 0 && table[u] == scanCode) return static_cast<uint8_t>(u);
  return 0;
}

uint8_t usageFromScanCode(uint32_t scanCode) { return usageFromScanCode(scanCodeTable(), scanCode); }

}  // namespace qkal::settings
