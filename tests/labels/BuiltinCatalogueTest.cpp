// The shipped built-in catalogue "bulitin.ini": read as the library reads it, it must hold every
// function the button settings dialog offers, in sections the reader will find, with names that
// agree with the records' own texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "device/ButtonFunctions.h"
#include "labels/ButtonText.h"
#include "settings/Ini.h"

namespace qkal::labels {
namespace {

using namespace device;

constexpr std::u16string_view kTags[] = {u"Advanced", u"Mouse", u"Keyboard", u"Consumer"};

std::filesystem::path cataloguePath() {
  if (std::filesystem::exists("bulitin.ini")) return "bulitin.ini";
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bulitin.ini";
}

struct Item {
  std::u16string section;
  std::u16string name;
  ButtonRecord record;
};

// The reading rule of the library: sections tag + index 0..99; an item without "name" does not
// exist.
std::vector<Item> readItems(const settings::IniDocument& doc) {
  std::vector<Item> items;
  for (auto tag : kTags) {
    for (int i = 0; i < 100; ++i) {
      const std::u16string section = std::u16string(tag) + toUtf16(std::to_string(i));
      const std::u16string name = doc.readString(section, u"name");
      if (name == settings::kNoString) continue;
      const auto byte = [&](std::u16string_view key) {
        const int32_t v = doc.readInt(section, key, 0);
        EXPECT_TRUE(v >= 0 && v <= 255) << toUtf8(section) << " " << toUtf8(key);
        return static_cast<uint8_t>(v);
      };
      items.push_back({section, name, {byte(u"type"), byte(u"op1"), byte(u"op2"), byte(u"op3")}});
    }
  }
  return items;
}

class BuiltinCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(settings::IniDocument::load(cataloguePath(), doc), settings::IniStatus::Ok) << cataloguePath();
    items = readItems(doc);
  }
  settings::IniDocument doc;
  std::vector<Item> items;
};

TEST_F(BuiltinCatalogue, EverySectionAndKeyIsOneTheReaderLooksFor) {
  size_t sections = 0;
  for (const auto& section : doc.sectionNames()) {
    ++sections;
    bool known = false;
    for (auto tag : kTags) {
      if (section.size() <= tag.size() || !section.starts_with(tag)) continue;
      const std::u16string digits = section.substr(tag.size());
      const bool decimal = std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
      known = decimal && digits.size() <= 2 && (digits.size() == 1 || digits[0] != u'0');
    }
    EXPECT_TRUE(known) << toUtf8(section);
    for (const auto& key : doc.keyNames(section)) {
      const bool itemKey = key == u"name" || key == u"path" || key == u"desc" || key == u"type" || key == u"op1" ||
                           key == u"op2" || key == u"op3";
      EXPECT_TRUE(itemKey) << toUtf8(section) << " " << toUtf8(key);
    }
  }
  EXPECT_EQ(items.size(), sections);  // every section is an item the reader finds
  for (auto tag : kTags) {
    const bool used =
        std::any_of(items.begin(), items.end(), [tag](const Item& i) { return i.section.starts_with(tag); });
    EXPECT_TRUE(used) << toUtf8(tag);
  }
}

TEST_F(BuiltinCatalogue, HoldsEveryFunctionTheButtonDialogOffers) {
  const ButtonRecord offered[] = {
      // Mouse button
      MouseButtons(kMouseRight),
      MouseButtons(kMouseLeft),
      MouseButtons(kMouseBackward),
      MouseButtons(kMouseForward),
      MouseButtons(kMouseWheelClick),
      FireButton(kMouseLeft, 5, 0),
      // Scroll
      ScrollUp(),
      ScrollDown(),
      TiltLeft(),
      TiltRight(),
      // DPI
      SimpleFunction(kFnAdjustDpi),
      DpiFirekey(8, 8),
      LockYAxis(),
      LockXAxis(),
      SimpleFunction(kFnDpiUp),
      SimpleFunction(kFnDpiDown),
      SimpleFunction(kFnDpiLoop),
      // Volume, Media
      ConsumerKey(0xE9),
      ConsumerKey(0xEA),
      ConsumerKey(0xE2),
      ConsumerKey(0xB0),
      ConsumerKey(0xCD),
      ConsumerKey(0xB3),
      ConsumerKey(0xB5),
      ConsumerKey(0xB6),
      // Other
      LaunchSetting(),
      ConsumerKey(0x223),
      ConsumerKey(0x194),
      ConsumerKey(0x192),
      ConsumerKey(0x183),
      // Profile
      SimpleFunction(kFnProfileSwitch),
      SelectProfile(0),
      SelectProfile(1),
      SelectProfile(2),
      SelectProfile(3),
      SelectProfile(4),
      // the rest of the library
      SimpleFunction(kFnAdjustLift),
      NoFunction(),
      SimpleFunction(kFnAngleSnapping),
  };
  for (const auto& r : offered) {
    const bool found = std::any_of(items.begin(), items.end(), [&r](const Item& i) { return i.record == r; });
    EXPECT_TRUE(found) << toUtf8(ButtonText(r));
  }
}

TEST_F(BuiltinCatalogue, ItemNamesAgreeWithTheTextsOfTheirRecords) {
  for (const auto& item : items) {
    const std::u16string text = ButtonText(item.record);
    // The name is the text, or one of its lines ("DPI firekey" of "DPI firekey\n[X:400 , Y:400]").
    const bool agrees = text == item.name || text.starts_with(item.name + u"\n") ||
                        text.find(u"\n" + item.name) != std::u16string::npos;
    EXPECT_TRUE(agrees) << toUtf8(item.section) << ": name '" << toUtf8(item.name) << "' text '" << toUtf8(text) << "'";
    // No unnamed function code slips in.
    EXPECT_FALSE(DecodeButton(item.record).kind == ButtonKind::Simple && FunctionName(item.record.function).empty())
        << toUtf8(item.section);
  }
}

}  // namespace
}  // namespace qkal::labels
