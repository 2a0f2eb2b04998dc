#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "macro/MacroItem.h"
#include "macro/MacroText.h"
#include "settings/Ini.h"
#include "settings/Strings.h"

namespace qkal::macro {
namespace {

MacroItem item(std::vector<uint8_t> bytes) {
  MacroItem it;
  MacroItemLength(bytes, it);
  return it;
}

TEST(MacroItemText, EveryInstructionKindInEnglish) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::u16string_view text;
  } const cases[] = {
      {{0x00}, u"Stop"},
      {{0x01}, u"Stop"},
      {{0x04}, u"Execute one time"},
      {{0x05}, u"Loop mode"},
      {{0x06}, u"Firekey mode"},
      {{0x08, 0x10, 0x27}, u"Jump to address 10000"},
      {{0x10, 0xFF, 0xFF}, u"Set ACC=ACC-1, if ACC!=0 then jump to address 65535"},  // unsigned
      {{0x18, 0x05, 0x00}, u"Set ACC=5"},
      {{0x20}, u"Press & hold mouse button "},  // no button bit: empty list
      {{0x40}, u"Release mouse button "},
      {{0x21}, u"Press & hold mouse button  Left "},
      {{0x43}, u"Release mouse button  Left  Right "},
      {{0x3F}, u"Press & hold mouse button  Left  Right  Middle  B4  B5 "},
      {{0x70}, u"Wheel Scrolling  -16 count(unit)"},
      {{0x6F}, u"Wheel Scrolling  15 count(unit)"},
      {{0x60}, u"Wheel Scrolling  0 count(unit)"},
      {{0x80, 0xFF, 0xFF, 0x01, 0x00}, u"Mouse Movement (-1 , 1)"},
      {{0xA0, 0xFF, 0xFF, 0x01, 0x00}, u"Mouse Move to (65535 , 1)"},
      {{0xC0, 0xFF, 0xFF, 0x01, 0x00}, u"Mouse Move to (-1 , 1)"},
      {{0x81, 0x04}, u"Unknown"},
      {{0x82, 0x04}, u"Unknown"},
      {{0x83, 0x04}, u"Press & hold Keyboard  A"},
      {{0x84, 0x2C}, u"Release Keyboard  Space"},
      {{0x83, 0x64}, u"Press & hold Keyboard  "},  // a usage without a name
      {{0x85, 0x00, 0x00}, u"Release Consumer-key"},
      {{0x85, 0x23, 0x01}, u"Press & hold Consumer-key  Unknown"},
      {{0x85, 0x23, 0x02}, u"Press & hold Consumer-key  WWW Home"},
      {{0x88, 0xFF}, u"Wait 255 ms"},
      {{0x89, 0x00, 0x01}, u"256 ms"},
      {{0xC1}, u"System command"},
      {{0xCF}, u"System command"},
      {{0xD0}, u"Unknown"},
      {{0x02}, u"Unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toUtf8(MacroItemText(item(c.bytes))), toUtf8(c.text)) << std::hex << int(c.bytes[0]);
}

TEST(MacroItemText, UsesTheLanguageSectionAndSurvivesHostileTemplates) {
  const char ini[] =
      "[1041]\n"
      "macro_str5=%d ミリ秒待つ\n"
      "macro_str13=マウスボタン%sを押す\n"
      "macro_bt_str0=左\n"
      "macro_str11=%s%s%n%x%d%d%d%d\n"  // fields that do not match the arguments
      "macro_str3=%99999999d%s\n";      // an absurd width
  const auto doc = settings::IniDocument::parse(std::span(reinterpret_cast<const uint8_t*>(ini), sizeof ini - 1));
  const auto strings = settings::StringTable::load(1041, doc);
  EXPECT_EQ(MacroItemText(item({0x88, 20}), strings), u"20 ミリ秒待つ");
  EXPECT_EQ(MacroItemText(item({0x21}), strings), u"マウスボタン 左 を押す");
  // Hostile templates still give text and read nothing they were not given.
  const std::u16string move = MacroItemText(item({0x80, 0xFF, 0xFF, 0x01, 0x00}), strings);
  EXPECT_NE(move.find(u"-1"), std::u16string::npos);
  EXPECT_LT(move.size(), 100u);
  EXPECT_LT(MacroItemText(item({0x83, 0x04}), strings).size(), 1000u);
  // "Stop", "%d ms" and "Unknown" are never replaced.
  EXPECT_EQ(MacroItemText(item({0x89, 0x00, 0x02}), strings), u"512 ms");
  // A section the file does not have: English.
  EXPECT_EQ(MacroItemText(item({0x88, 20}), settings::StringTable::load(1033, doc)), u"Wait 20 ms");
}

TEST(KeyText, ModifierWordsInFixedOrderAndTheDanglingPlusIsCut) {
  struct Case {
    int32_t usage;
    uint8_t modifiers;
    std::u16string_view text;
  } const cases[] = {
      {0x04, 0x00, u"A"},
      {0x04, 0x12, u"Ctrl + Shift + A"},  // right Ctrl, left Shift
      {0x2C, 0xFF, u"Ctrl + Shift + Alt + Win + Space"},
      {0x3D, 0x40, u"Alt + F4"},  // right Alt
      {0x64, 0x01, u"Ctrl"},      // no name
      {0x64, 0x00, u""},
      {0x00, 0xCC, u"Alt + Win"},
      {0x88, 0x00, u"カタカナ\nひらがな"},
      {-1, 0x00, u""},  // the table's terminator is no key
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf8(KeyText(c.usage, c.modifiers)), toUtf8(c.text)) << c.usage;
}

TEST(ConsumerKeyName, WholeTableRoundTripsAndOthersAreUnknown) {
  std::set<uint16_t> usages;
  for (const auto& e : MacroConsumerNames()) {
    EXPECT_TRUE(usages.insert(e.usage).second) << e.usage;
    EXPECT_EQ(ConsumerKeyName(e.usage), e.name);
    EXPECT_NE(e.name, kTextUnknown);
  }
  EXPECT_EQ(usages.size(), 21u);
  EXPECT_EQ(ConsumerKeyName(0xB5), u"Scan Next Track");
  EXPECT_EQ(ConsumerKeyName(0x22A), u"Bookmarks");
  EXPECT_EQ(ConsumerKeyName(0x123), u"Unknown");
  EXPECT_EQ(ConsumerKeyName(0), u"Unknown");
}

TEST(RunModeName, LabelsOfTheThreeModes) {
  EXPECT_EQ(RunModeName(MacroRunMode::OneTime), u"One time mode");
  EXPECT_EQ(RunModeName(MacroRunMode::Loop), u"Loop mode");
  EXPECT_EQ(RunModeName(MacroRunMode::Firekey), u"Firekey mode");
}

}  // namespace
}  // namespace qkal::macro
