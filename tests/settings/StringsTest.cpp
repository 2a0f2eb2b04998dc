#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "settings/Ini.h"
#include "settings/Strings.h"

namespace qkal::settings {
namespace {

IniDocument iniOf(std::string_view text) { return IniDocument::parse(std::vector<uint8_t>(text.begin(), text.end())); }

std::filesystem::path shippedFile(const char* name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

TEST(StringKeys, EveryEntryHasOneKeyThatLeadsBackToIt) {
  size_t keys = 0;
  for (const FamilyInfo& f : stringFamilies()) {
    for (size_t i = 0; i < f.size; ++i) {
      const std::u16string key = keyName(f.family, i);
      if (i >= f.loadedCount) {
        EXPECT_TRUE(key.empty());
        continue;
      }
      ++keys;
      EXPECT_EQ(findStringKey(key), (StringKey{f.family, i})) << toUtf8(key);
    }
  }
  EXPECT_EQ(keys, 342u);
  EXPECT_EQ(keyName(StringFamily::Msg, 10), u"msg_str10");
  EXPECT_EQ(keyName(StringFamily::RecordMove, 0), u"record_move_str1");
  EXPECT_EQ(keyName(StringFamily::AdjustLift, 9), u"adjust_lift_str9");
  EXPECT_EQ(findStringKey(u"MSG_STR10"), (StringKey{StringFamily::Msg, 10}));
  for (const char16_t* notAKey : {u"msg_str010", u"msg_str40", u"msg_str", u"msg_str-1", u"record_move_str0",
                                  u"cap_input_str4", u"hotkey_str0", u"unknown"})
    EXPECT_FALSE(findStringKey(notAKey).has_value()) << toUtf8(notAKey);
}

TEST(StringTable, AppliesRulesEscapesAndTheLengthCut) {
  const std::string longValue(1200, 'x');
  const IniDocument file = iniOf(
      "[1041]\n"
      "msg_str10=\n"
      "msg_str11=@_NOSTR_\n"
      "msg_str14=a\\r\\nb\n"
      "hotkey_str=\n"
      "hotkey_tip_str=New tip\n"
      "macro_edit_bt_str=@_NOSTR_\n"
      "upgrade_str3=one\\r\\ntwo\n"
      "button_str0=a\\nb\\rc\n"
      "button_tip_str14=tip\\n2\n"
      "profile_str=Profil\n"
      "record_move_str2=300ms\n"
      "record_option_str=\n"
      "cap_input_str4=ignored\n"
      "type_str0=" +
      longValue +
      "\n"
      "[1033]\n"
      "msg_str10=English\n");
  const StringTable t = StringTable::load(1041, file);
  struct Case {
    StringFamily family;
    size_t index;
    std::u16string expected;
  } cases[] = {
      {StringFamily::Msg, 10, u""},                                         // rule A: an empty value empties the entry
      {StringFamily::Msg, 11, u"All setting will be reset !!  continue?"},  // the sentinel keeps the default
      {StringFamily::Msg, 14, u"a\\r\\nb"},  // no escapes outside the families that have them
      {StringFamily::Hotkey, 0, u"Hotkey"},  // rule C: empty keeps the default
      {StringFamily::HotkeyTip, 0, u"New tip"},
      {StringFamily::MacroEditBt, 0, u"Macro Editor"},
      {StringFamily::Upgrade, 3, u"one\r\ntwo"},
      {StringFamily::Button, 0, u"a\nb\\rc"},  // only \n for button texts
      {StringFamily::ButtonTip, 14, u"tip\n2"},
      {StringFamily::Profile, 0, u"Profile"},
      {StringFamily::RecordMove, 0, u"50ms"},
      {StringFamily::RecordMove, 1, u"300ms"},
      {StringFamily::RecordOption, 0, u""},  // rule B takes what the file says
      {StringFamily::RecordKeyTip, 0, u"Waitting for keyboard or mouse event."},
      {StringFamily::CapInput, 4, u"New macro - enter macro name"},
      {StringFamily::AdjustLift, 5, u"マウスを浮かせることなく、マウスパッド上をくまなく動かしてください。"},
      {StringFamily::Type, 0, std::u16string(999, u'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(t.text(c.family, c.index), c.expected) << toUtf8(keyName(c.family, c.index));
  EXPECT_EQ(StringTable::load(1033, file).text(StringFamily::Msg, 10), u"English");
  EXPECT_EQ(t.text(StringFamily::Msg, 40), u"");  // out of range reads as empty, not out of bounds
  EXPECT_EQ(t.text(static_cast<StringFamily>(200), 0), u"");
}

TEST(StringTable, MissingFileOrSectionGivesEveryDefault) {
  const StringTable missingFile = StringTable::load(1041, std::filesystem::path("/nonexistent/language.ini"));
  const StringTable otherLanguage = StringTable::load(1031, iniOf("[1041]\nmsg_str10=x\n"));
  for (const FamilyInfo& f : stringFamilies()) {
    for (size_t i = 0; i < f.size; ++i) {
      EXPECT_EQ(missingFile.text(f.family, i), defaultText(f.family, i));
      EXPECT_EQ(otherLanguage.text(f.family, i), defaultText(f.family, i));
      EXPECT_EQ(defaultStrings().text(f.family, i), defaultText(f.family, i));
    }
  }
  EXPECT_EQ(defaultText(StringFamily::Type, 4), u"Mouse ");
  EXPECT_EQ(defaultText(StringFamily::ConsumerKey, 13), u"Fast Forward");
  EXPECT_EQ(defaultText(StringFamily::Upgrade, 0),
            u"New firmware available, need to upgrade now.\r\nCAUTION!! Don't plugin more than one mouse.");
}

// The conversions of a template, in order: a translation must keep the fields of the original.
std::u16string fieldsOf(std::u16string_view t) {
  std::u16string fields;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != u'%') continue;
    size_t j = i + 1;
    while (j < t.size() && (t[j] == u'0' || t[j] == u'-' || (t[j] >= u'1' && t[j] <= u'9'))) ++j;
    if (j < t.size()) fields.push_back(t[j]);
    i = j;
  }
  return fields;
}

TEST(ShippedLanguageFile, BothSectionsHoldEveryKeyAndOnlyKnownKeys) {
  const IniDocument file = IniDocument::loadOrEmpty(shippedFile("language.ini"));
  ASSERT_EQ(file.sectionNames(), (std::vector<std::u16string>{u"1033", u"1041"}));
  for (const char16_t* section : {u"1033", u"1041"}) {
    for (const FamilyInfo& f : stringFamilies())
      for (size_t i = 0; i < f.loadedCount; ++i)
        EXPECT_TRUE(file.hasKey(section, keyName(f.family, i)))
            << toUtf8(section) << " " << toUtf8(keyName(f.family, i));
    for (const auto& key : file.keyNames(section))
      EXPECT_TRUE(findStringKey(key).has_value()) << toUtf8(section) << " " << toUtf8(key);
  }
}

TEST(ShippedLanguageFile, EnglishSectionRestatesTheDefaults) {
  // Only the entries whose built-in default is not English get English texts.
  const StringTable en = StringTable::load(1033, shippedFile("language.ini"));
  for (const FamilyInfo& f : stringFamilies()) {
    for (size_t i = 0; i < f.size; ++i) {
      const bool translated = (f.family == StringFamily::Type && (i == 7 || i == 11)) ||
                              (f.family == StringFamily::AdjustLift && (i == 5 || i == 7));
      if (translated) {
        EXPECT_NE(en.text(f.family, i), defaultText(f.family, i));
        for (char16_t c : en.text(f.family, i)) EXPECT_LT(c, 0x80);
      } else {
        EXPECT_EQ(en.text(f.family, i), defaultText(f.family, i)) << toUtf8(keyName(f.family, i));
      }
    }
  }
}

TEST(ShippedLanguageFile, JapaneseTextsKeepFieldsAndTranslateEveryEntry) {
  const StringTable ja = StringTable::load(1041, shippedFile("language.ini"));
  // Texts that read the same in a Japanese interface.
  const std::vector<std::u16string_view> neutral = {u"DPI+", u"DPI-", u"DPI", u"G1",   u"G2",   u"G3",    u"B4",
                                                    u"B5",   u"OK",   u"Hz",  u"%dms", u"50ms", u"200ms", u"Profile"};
  for (const FamilyInfo& f : stringFamilies()) {
    for (size_t i = 0; i < f.loadedCount; ++i) {
      const std::u16string_view en = defaultText(f.family, i);
      const std::u16string_view text = ja.text(f.family, i);
      const std::string where = toUtf8(keyName(f.family, i));
      EXPECT_EQ(fieldsOf(text), fieldsOf(en)) << where;
      EXPECT_EQ(text.empty(), en.empty()) << where;
      bool japanese = false;
      for (char16_t c : text) japanese = japanese || (c >= 0x3040 && c <= 0x9FFF);
      const bool isNeutral = std::find(neutral.begin(), neutral.end(), text) != neutral.end();
      EXPECT_TRUE(text.empty() || japanese || isNeutral) << where;
    }
  }
  EXPECT_NE(ja.text(StringFamily::Upgrade, 0).find(u"\r\n"), std::u16string_view::npos);
  EXPECT_EQ(ja.text(StringFamily::Profile), u"Profile");
}

}  // namespace
}  // namespace qkal::settings
