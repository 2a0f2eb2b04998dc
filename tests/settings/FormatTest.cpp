#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "settings/Format.h"

namespace qkal::settings {
namespace {

TEST(Format, FillsFieldsFromTypedArguments) {
  struct Case {
    const char16_t* pattern;
    std::vector<FormatArg> args;
    std::u16string expected;
  } cases[] = {
      {u"Wait %d ms", {int64_t{20}}, u"Wait 20 ms"},
      {u"Mouse Movement (%d , %d)", {int64_t{-3}, int64_t{4}}, u"Mouse Movement (-3 , 4)"},
      {u"Delete macro '%s' ?", {u"連射"}, u"Delete macro '連射' ?"},
      {u"%02d:%02d", {int64_t{5}, int64_t{7}}, u"05:07"},
      {u"[%4d]", {int64_t{7}}, u"[   7]"},
      {u"[%-4d]", {int64_t{7}}, u"[7   ]"},
      {u"[%04d]", {int64_t{-7}}, u"[-007]"},
      {u"[%+d]", {int64_t{7}}, u"[+7]"},
      {u"[%5s|%-5s]", {u"ab", u"cd"}, u"[   ab|cd   ]"},
      {u"[%.2s]", {u"abcdef"}, u"[ab]"},
      {u"[%.3d]", {int64_t{5}}, u"[005]"},
      {u"%x %X %#x %o", {int64_t{255}, int64_t{255}, int64_t{255}, int64_t{8}}, u"ff FF 0xff 10"},
      {u"%u", {int64_t{-1}}, u"4294967295"},
      {u"%ld %lld %hd", {int64_t{1}, int64_t{2}, int64_t{3}}, u"1 2 3"},
      {u"%c%c", {int64_t{u'O'}, u"K"}, u"OK"},
      {u"100%% done", {}, u"100% done"},
      {u"%d", {std::numeric_limits<int64_t>::min()}, u"-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.expected) << toUtf8(c.pattern);
  EXPECT_EQ(formatTemplate(u"DPI firekey [X:%d , Y:%d]", 1000, uint16_t{1500}), u"DPI firekey [X:1000 , Y:1500]");
  EXPECT_EQ(formatTemplate(u"%s %d", std::u16string(u"Profile"), 3), u"Profile 3");
}

// Templates come from a file anyone can edit: wrong ones still give text and never read past
// the arguments.
TEST(Format, SurvivesMissingExtraAndMismatchedFields) {
  struct Case {
    const char16_t* pattern;
    std::vector<FormatArg> args;
    std::u16string expected;
  } cases[] = {
      {u"Wait %d ms and %s", {int64_t{5}}, u"Wait 5 ms and "},
      {u"%s%s%s%s%n%p", {}, u"%n%p"},
      {u"only text", {int64_t{1}, u"x"}, u"only text"},
      {u"%d ms", {u"abc"}, u"abc ms"},
      {u"%s!", {int64_t{42}}, u"42!"},
      {u"%*d|%.*s", {int64_t{3}, int64_t{4}}, u"%*d|%.*s"},
      {u"%y %", {int64_t{1}}, u"%y %"},
      {u"%", {}, u"%"},
      {u"%5", {int64_t{1}}, u"%5"},
      {u"%l", {int64_t{1}}, u"%l"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.expected) << toUtf8(c.pattern);
  // A huge width is capped instead of allocating what the template asks for.
  EXPECT_EQ(formatText(u"%999999999999999999999d", {int64_t{1}}).size(), 255u);
  EXPECT_EQ(formatText(u"%.999999999s", {u"ab"}), u"ab");
}

}  // namespace
}  // namespace qkal::settings
