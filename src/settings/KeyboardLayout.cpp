// The on-screen keyboard's layout file "keyboard.ini": a scale and origin in section "SET" and
// one section "KEY n" per key, n = 1 to 140 with gaps allowed.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/Utf.h"
#include "settings/Ini.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"

namespace qkal::settings {
namespace {

constexpr size_t kMaxLayoutText = 199;

// The leading floating-point number of a text ("0.87", "1", "-.5e1xyz"); 0 when there is none
// or it is not finite, as a C conversion of a text without a number gives 0.
double parseScale(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) break;
    ascii.push_back(static_cast<char>(c));
  }
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || ptr == first || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

int32_t clampToInt(double v) {
  if (!(v == v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

int32_t clampToInt(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::u16string withLineBreaks(std::u16string_view label) {
  std::u16string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == u'\\' && i + 1 < label.size() && label[i + 1] == u'n') {
      out.push_back(u'\n');
      ++i;
    } else {
      out.push_back(label[i]);
    }
  }
  return out;
}

}  // namespace

KeyboardLayout loadKeyboardLayout(const IniDocument& file, const StringTable& strings) {
  KeyboardLayout layout;
  layout.scale = parseScale(file.readString(u"SET", u"scale", kDefaultKeyboardScale, kMaxLayoutText));
  layout.originX = file.readInt(u"SET", u"x", 0);
  layout.originY = file.readInt(u"SET", u"y", 0);
  const double f = layout.scale;

  for (int n = 1; n <= kMaxKeyboardKeys; ++n) {
    const std::string name = "KEY " + std::to_string(n);
    const std::u16string section(name.begin(), name.end());
    const std::u16string label = file.readString(section, u"name", kNoString, kMaxLayoutText);
    const int32_t chwcode = file.readInt(section, u"chwcode", 0);
    if (label == kNoString && chwcode == 0) continue;  // no key in this section

    KeyboardKey key;
    key.pressed = false;
    key.modifiers = static_cast<uint32_t>(file.readInt(section, u"modify", 0));
    key.scanCode = static_cast<uint32_t>(file.readInt(section, u"code", 0));
    key.x = clampToInt(file.readInt(section, u"x", 0) * f);
    key.y = clampToInt(file.readInt(section, u"y", 0) * f);
    key.width = clampToInt(file.readInt(section, u"width", 0) * f);
    key.height = clampToInt(file.readInt(section, u"height", 0) * f);
    key.smallFont = file.readInt(section, u"small_font", 0) != 0;
    key.usage = file.readInt(section, u"hwcode", 0);
    key.label = withLineBreaks(label);

    if (chwcode != 0) {
      // A consumer key is labelled the way the function list names a consumer-key function:
      // the 16-bit usage's name, empty when the table has none.
      key.consumerUsage = chwcode & 0xFFFF;
      key.label = std::u16string(consumerKeyName(key.consumerUsage, strings).value_or(u""));
    } else if (key.usage == 0) {
      key.usage = usageFromScanCode(key.scanCode);
    }

    key.left = clampToInt(int64_t{key.x} + layout.originX);
    key.top = clampToInt(int64_t{key.y} + layout.originY);
    key.right = clampToInt(int64_t{key.x} + key.width + layout.originX - 5);
    key.bottom = clampToInt(int64_t{key.y} + key.height + layout.originY - 5);
    layout.keys.push_back(std::move(key));
  }
  return layout;
}

KeyboardLayout loadKeyboardLayout(const std::filesystem::path& file, const StringTable& strings) {
  return loadKeyboardLayout(IniDocument::loadOrEmpty(file), strings);
}

}  // namespace qkal::settings
