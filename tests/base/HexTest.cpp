#include <gtest/gtest.h>

#include "base/Hex.h"
#include "base/Utf.h"

namespace qkal {
namespace {

TEST(Hex, FormatsLowerCasePairsSeparatedByBlanks) {
  const uint8_t bytes[] = {0x00, 0x0a, 0xff, 0x12};
  EXPECT_EQ(toHex(bytes), "00 0a ff 12");
  EXPECT_EQ(toHex({}), "");
}

TEST(Hex, ParsesWordsAndRejectsMalformedDigits) {
  struct Case {
    const char* text;
    std::optional<std::vector<uint8_t>> expected;
  } cases[] = {
      {"0a ff 12", std::vector<uint8_t>{0x0a, 0xff, 0x12}},
      {"0AFF12", std::vector<uint8_t>{0x0a, 0xff, 0x12}},
      {"0x12,34", std::vector<uint8_t>{0x12, 0x34}},
      {"", std::vector<uint8_t>{}},
      {"1", std::nullopt},
      {"zz", std::nullopt},
      {"12 3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseHex(c.text), c.expected) << c.text;
}

TEST(Hex, ParsesDecimalAndHexNumbers) {
  EXPECT_EQ(parseNumber("42"), 42u);
  EXPECT_EQ(parseNumber("0x1fff"), 0x1fffu);
  EXPECT_EQ(parseNumber("0x"), std::nullopt);
  EXPECT_EQ(parseNumber("12a"), std::nullopt);
  EXPECT_EQ(parseNumber("99999999999999999999999"), std::nullopt);
}

TEST(Utf, RoundTripsAndReplacesLoneSurrogates) {
  EXPECT_EQ(toUtf8(u"Profile 1"), "Profile 1");
  EXPECT_EQ(toUtf16("設定"), u"設定");
  EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf16("\xff"), u"\uFFFD");
}

}  // namespace
}  // namespace qkal
