#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "settings/Ini.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"

namespace qkal::settings {
namespace {

IniDocument iniOf(std::string_view text) { return IniDocument::parse(std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<uint8_t> utf16File(std::u16string_view text) {
  std::vector<uint8_t> out{0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

TEST(KeyNames, LookUpTheFirstRecordOfAUsage) {
  for (const KeyNameEntry& e : keyNameTable()) EXPECT_EQ(keyName(e.usage), e.name) << e.usage;
  EXPECT_EQ(keyNameTable().size(), 114u);
  EXPECT_EQ(keyName(0x88), u"カタカナ\nひらがな");
  EXPECT_EQ(keyName(0x89), u"\\");
  EXPECT_EQ(keyName(0x04), u"A");
  EXPECT_FALSE(keyName(0x64).has_value());
  EXPECT_FALSE(keyName(-1).has_value());
}

TEST(ConsumerKeys, NamesComeFromTheLanguageTable) {
  ASSERT_EQ(consumerKeyTable().size(), 14u);
  for (size_t i = 0; i < consumerKeyTable().size(); ++i) {
    EXPECT_EQ(consumerKeyIndex(consumerKeyTable()[i].usage), i);
    EXPECT_EQ(consumerKeyName(consumerKeyTable()[i].usage, defaultStrings()), consumerKeyTable()[i].name);
  }
  StringTable ja;
  ja.set(StringFamily::ConsumerKey, 6, u"音量 +");
  EXPECT_EQ(consumerKeyName(0xE9, ja), u"音量 +");
  EXPECT_FALSE(consumerKeyName(0x123, ja).has_value());
  EXPECT_FALSE(consumerKeyName(-1, ja).has_value());
}

TEST(ScanCodes, TranslateToUsages) {
  struct Case {
    uint32_t scan;
    uint8_t usage;
  } cases[] = {
      {0x1E, 4}, {0xE01C, 88}, {0xC5, 72}, {0x2B, 49}, {0, 0}, {0xFF, 0}, {0x7D, 0}, {0xE05B, 227}, {0x01, 41},
  };
  for (const auto& c : cases) EXPECT_EQ(usageFromScanCode(c.scan), c.usage) << std::hex << c.scan;
}

TEST(ScanCodes, EmbeddedTableRoundTrips) {
  const auto& table = scanCodeTable();
  int pairs = 0;
  for (uint32_t u = 0; u < 256; ++u) {
    if (table[u] == 0) continue;
    ++pairs;
    // Usage 50 shares its scan code with 49, and 255 is never returned.
    const uint8_t expected = u == 50 ? 49 : u == 255 ? 0 : static_cast<uint8_t>(u);
    EXPECT_EQ(usageFromScanCode(table[u]), expected) << u;
  }
  EXPECT_EQ(pairs, 109);  // the 110 pairs less 0 -> 0
  EXPECT_EQ(table[70], 0xE037u);
  EXPECT_EQ(table[255], 0xFFu);
}

TEST(ScanCodes, ParserSkipsMalformedLines) {
  const auto table =
      parseScanCodeTable(utf16File(u"4 30\r\n"
                                   u" 5 48\r\n"  // blank at position 0: skipped
                                   u"6\r\n"      // no blank: skipped
                                   u"300 1\r\n"  // usage out of range: skipped
                                   u"-1 2\r\n"
                                   u"7\t 32\r\n"  // the usage text is trimmed of tabs
                                   u"8  \t18\n"   // LF alone ends a line too; the code text is trimmed
                                   u"9 3\r3\r\n"  // a lone CR is dropped, not a line end: 33
                                   u"10 abc\r\n"  // no digits: 0
                                   u"11 34"));    // last line without a line end
  EXPECT_EQ(table[4], 30u);
  EXPECT_EQ(table[5], 0u);
  EXPECT_EQ(table[6], 0u);
  EXPECT_EQ(table[7], 32u);
  EXPECT_EQ(table[8], 18u);
  EXPECT_EQ(table[9], 33u);
  EXPECT_EQ(table[10], 0u);
  EXPECT_EQ(table[11], 34u);
  EXPECT_EQ(usageFromScanCode(table, 30), 4);
  EXPECT_EQ(parseScanCodeTable(std::vector<uint8_t>{0xFF}), (std::array<uint32_t, 256>{}));
}

TEST(KeyboardLayout, ScalesLabelsAndDerivesCodes) {
  const IniDocument file = iniOf(
      "[SET]\nx=10\ny=20\n"
      "[KEY 1]\nname=A\ncode=30\nx=100\ny=0\nwidth=50\nheight=47\n"
      "[KEY 3]\nname=Caps\\nLock\ncode=58\nsmall_font=1\nhwcode=100\n"
      "[KEY 5]\nname=Shift\ncode=42\nmodify=2\n"
      "[KEY 7]\nchwcode=233\nx=10\n"
      "[KEY 8]\nchwcode=65827\nname=ignored\n"  // 0x10123: the low 16 bits, a usage without a name
      "[KEY 9]\ncode=30\n"                      // neither name nor consumer usage: no key
      "[KEY 141]\nname=too far\n");
  StringTable strings;
  strings.set(StringFamily::ConsumerKey, 6, u"音量 +");
  const KeyboardLayout layout = loadKeyboardLayout(file, strings);
  EXPECT_DOUBLE_EQ(layout.scale, 0.87);
  ASSERT_EQ(layout.keys.size(), 5u);

  const KeyboardKey& a = layout.keys[0];
  EXPECT_EQ(a.label, u"A");
  EXPECT_EQ(a.usage, 4);
  EXPECT_EQ(a.x, 87);
  EXPECT_EQ(a.width, 43);
  EXPECT_EQ(a.height, 40);
  EXPECT_EQ(a.left, 97);
  EXPECT_EQ(a.right, 135);
  EXPECT_EQ(a.top, 20);
  EXPECT_EQ(a.bottom, 55);
  EXPECT_FALSE(a.pressed);

  EXPECT_EQ(layout.keys[1].label, u"Caps\nLock");
  EXPECT_TRUE(layout.keys[1].smallFont);
  EXPECT_EQ(layout.keys[1].usage, 100);  // given, not derived
  EXPECT_EQ(layout.keys[2].modifiers, 2u);
  EXPECT_EQ(layout.keys[2].usage, 225);
  EXPECT_EQ(layout.keys[3].label, u"音量 +");
  EXPECT_EQ(layout.keys[3].consumerUsage, 0xE9);
  EXPECT_EQ(layout.keys[3].usage, 0);
  EXPECT_EQ(layout.keys[4].label, u"");
  EXPECT_EQ(layout.keys[4].consumerUsage, 0x123);
}

TEST(KeyboardLayout, MissingFileAndAbsurdNumbers) {
  const KeyboardLayout none = loadKeyboardLayout(std::filesystem::path("/nonexistent/keyboard.ini"), defaultStrings());
  EXPECT_TRUE(none.keys.empty());
  EXPECT_DOUBLE_EQ(none.scale, 0.87);

  EXPECT_DOUBLE_EQ(loadKeyboardLayout(iniOf("[SET]\nscale=abc\n"), defaultStrings()).scale, 0.0);
  EXPECT_DOUBLE_EQ(loadKeyboardLayout(iniOf("[SET]\nscale= 1.5x\n"), defaultStrings()).scale, 1.5);
  const KeyboardLayout huge = loadKeyboardLayout(
      iniOf("[SET]\nscale=1e300\nx=2147483647\n[KEY 1]\nname=K\nx=2147483647\nwidth=-2147483648\n"), defaultStrings());
  ASSERT_EQ(huge.keys.size(), 1u);
  EXPECT_EQ(huge.keys[0].x, 2147483647);
  EXPECT_EQ(huge.keys[0].width, -2147483647 - 1);
  EXPECT_EQ(huge.keys[0].left, 2147483647);  // saturated, not wrapped
}

TEST(ShippedKeyboardLayout, IsAFullKeyboardWithAConsumerRow) {
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "keyboard.ini";
  const KeyboardLayout layout = loadKeyboardLayout(path, defaultStrings());
  ASSERT_EQ(layout.keys.size(), 123u);
  std::set<int32_t> usages;
  std::set<int32_t> consumers;
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    const KeyboardKey& k = layout.keys[i];
    const std::string where = "key " + std::to_string(i + 1) + " " + toUtf8(k.label);
    EXPECT_FALSE(k.label.empty()) << where;
    EXPECT_GE(k.x, 0) << where;
    EXPECT_GE(k.y, 0) << where;
    EXPECT_LE(k.x + k.width, 1000) << where;
    EXPECT_LE(k.y + k.height, 316) << where;
    if (k.consumerUsage != 0) {
      EXPECT_TRUE(consumers.insert(k.consumerUsage).second) << where;
    } else {
      EXPECT_NE(k.usage, 0) << where;
      EXPECT_TRUE(usages.insert(k.usage).second) << where;  // every key once
      const bool modifier = k.usage >= 0xE0 && k.usage <= 0xE7;
      EXPECT_EQ(k.modifiers, modifier ? 1u << (k.usage - 0xE0) : 0u) << where;
    }
    for (size_t j = 0; j < i; ++j) {
      const KeyboardKey& o = layout.keys[j];
      const bool overlap = k.x < o.x + o.width && o.x < k.x + k.width && k.y < o.y + o.height && o.y < k.y + k.height;
      EXPECT_FALSE(overlap) << where << " overlaps " << toUtf8(o.label);
    }
  }
  EXPECT_EQ(usages.size(), 109u);
  EXPECT_EQ(consumers.size(), consumerKeyTable().size());
  // Letters to keypad; a Japanese keyboard has no key of its own for 0x32 (its "]" key shares
  // scan code 0x2B with 0x31) and none for 0x64.
  for (int usage = 0x04; usage <= 0x63; ++usage) {
    if (usage == 0x32) continue;
    EXPECT_TRUE(usages.count(usage)) << usage;
  }
  for (int usage : {0x87, 0x88, 0x89, 0x8A, 0x8B, 0x65}) EXPECT_TRUE(usages.count(usage)) << usage;
}

}  // namespace
}  // namespace qkal::settings
