// The ".bf" layout: exact bytes of a small file, both text forms and both count forms, the
// older tag, and refusal of every damaged or cut file.
#include "settings/BackupFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qkal::settings {
namespace {

std::vector<uint8_t> utf16Text(std::u16string_view s) {
  std::vector<uint8_t> b{0xFF, 0xFE, 0xFF, static_cast<uint8_t>(s.size())};
  for (char16_t c : s) b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  return b;
}
void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& b) { to.insert(to.end(), b.begin(), b.end()); }

AppEntries sampleEntries() {
  AppEntries e = DefaultAppEntries();
  e[1] = {1, u"/usr/bin/game", u"Game"};
  return e;
}

TEST(BackupFile, GoldenBytes) {
  const std::vector<uint8_t> image{0x12, 0x01, 0x02, 0x03, 0x00, 0xFF, 0x12, 0x12};
  const auto file = SerializeBackupFile(image, sampleEntries());

  std::vector<uint8_t> expected = utf16Text(u"_@_BF6E_");
  ASSERT_EQ(expected.size(), 20u);
  append(expected, {0x08, 0x00, 0x00, 0x00});
  append(expected, image);
  for (int i = 0; i < 5; ++i) {
    if (i == 1) {
      append(expected, utf16Text(u"Game"));
      append(expected, utf16Text(u"/usr/bin/game"));
      append(expected, {1, 0, 0, 0});
    } else {
      append(expected, utf16Text(u"Profile " + std::u16string(1, static_cast<char16_t>(u'1' + i))));
      append(expected, utf16Text(u""));
      append(expected, {0, 0, 0, 0});
    }
  }
  EXPECT_EQ(file, expected);

  BackupData back;
  ASSERT_EQ(ParseBackupFile(file, back), BackupFileStatus::Ok);
  EXPECT_TRUE(back.hasEntries);
  EXPECT_EQ(back.image, image);
  EXPECT_EQ(back.entries, sampleEntries());
}

TEST(BackupFile, TextForms) {
  // A 300-unit name takes the long count: FF, then 300 as 16 bits.
  AppEntries e{};
  e[0].name = std::u16string(300, u'x');
  e[2].path = std::u16string(70000, u'p');  // beyond 0xFFFE: FF FFFF and a 32-bit count
  const std::vector<uint8_t> image(32, 0x12);
  const auto file = SerializeBackupFile(image, e);
  const size_t name0 = 24 + 32;
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + name0, file.begin() + name0 + 6),
            (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
  BackupData back;
  ASSERT_EQ(ParseBackupFile(file, back), BackupFileStatus::Ok);
  EXPECT_EQ(back.entries, e);

  // 8-bit texts (no FF FE mark) read as Latin-1, also for the tag, short and long counts.
  std::vector<uint8_t> ansi{7, '_', '@', '_', 'B', 'F', '6', '_', 2, 0, 0, 0, 0xAA, 0xBB};
  BackupData old;
  ASSERT_EQ(ParseBackupFile(ansi, old), BackupFileStatus::Ok);
  EXPECT_FALSE(old.hasEntries);
  EXPECT_EQ(old.image, (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(old.entries, AppEntries{});

  std::vector<uint8_t> longAnsi{0xFF, 0x00, 0x01};
  longAnsi.resize(3 + 256, 0xE9);
  size_t pos = 0;
  std::u16string text;
  ASSERT_EQ(ReadArchiveText(longAnsi, pos, text), BackupFileStatus::Ok);
  EXPECT_EQ(text, std::u16string(256, u'é'));
  EXPECT_EQ(pos, longAnsi.size());
}

TEST(BackupFile, DamagedFilesAreRefusedWhole) {
  const std::vector<uint8_t> image(64, 0x5A);
  const auto good = SerializeBackupFile(image, sampleEntries());
  BackupData keep;
  keep.image = {1, 2, 3};
  const BackupData untouched = keep;

  // Every cut of a good file: refused, and `out` stays as it was.
  for (size_t n = 0; n < good.size(); ++n) {
    const auto s = ParseBackupFile(std::span(good.data(), n), keep);
    ASSERT_NE(s, BackupFileStatus::Ok) << n;
    EXPECT_EQ(s, n < 20 ? BackupFileStatus::InvalidFormat : BackupFileStatus::Truncated) << n;
    EXPECT_EQ(keep.image, untouched.image);
  }

  auto withLength = [&](int32_t length) {
    auto f = good;
    const auto v = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) f[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  auto withTag = [&](std::u16string_view tag) {
    std::vector<uint8_t> f = utf16Text(tag);
    f.insert(f.end(), good.begin() + 20, good.end());
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    BackupFileStatus status;
  } cases[] = {
      {"other tag", withTag(u"_@_MF6.2"), BackupFileStatus::InvalidFormat},
      {"lower-case tag", withTag(u"_@_bf6e_"), BackupFileStatus::InvalidFormat},
      {"zero length", withLength(0), BackupFileStatus::EmptyImage},
      {"negative length", withLength(-32), BackupFileStatus::EmptyImage},
      {"length beyond the file", withLength(1 << 20), BackupFileStatus::Truncated},
      {"length beyond any memory", withLength((1 << 24) + 32), BackupFileStatus::TooLarge},
      {"64-bit text count",
       [&] {
         auto f = good;
         const std::vector<uint8_t> huge{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         f.resize(24 + 64);
         f.insert(f.end(), huge.begin(), huge.end());
         return f;
       }(),
       BackupFileStatus::InvalidFormat},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBackupFile(c.file, keep), c.status) << c.what;
    EXPECT_EQ(keep.image, untouched.image) << c.what;
  }
  EXPECT_EQ(BackupFileMessage(BackupFileStatus::Truncated), u"invalid format !!");
  EXPECT_EQ(BackupFileName({2024, 5, 31}), u"mouse_2024-05-31");
}

}  // namespace
}  // namespace qkal::settings
