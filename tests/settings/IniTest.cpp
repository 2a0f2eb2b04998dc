#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "settings/Ini.h"

namespace qkal::settings {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> utf16File(std::u16string_view text) {
  std::vector<uint8_t> out{0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

std::string textOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

constexpr std::string_view kFixture =
    "; comment line, ignored\r\n"
    "orphan=before any section\r\n"
    "[General]\r\n"
    "Name =  Value with blanks  \r\n"
    "Quoted = \"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OneQuote=\"\r\n"
    "Empty=\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "Number=  -42abc\r\n"
    "NoDigits=abc\r\n"
    "Plus=+17\r\n"
    "Big=99999999999\r\n"
    "Small=-99999999999\r\n"
    "line without equals sign\r\n"
    "=no key\r\n"
    "[general]\r\n"
    "late=never seen\r\n"
    "[ Spaced Section ]\r\n"
    "k=v\r\n"
    "[Other]\r\n"
    "eq=a=b\r\n"
    "tail=no line end";

TEST(IniRead, FollowsThePrivateProfileRules) {
  const IniDocument doc = IniDocument::parse(bytesOf(kFixture));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::u16string expected;
  } cases[] = {
      {u"general", u"name", u"Value with blanks"},
      {u"GENERAL", u"Quoted", u"  padded  "},
      {u"General", u"Single", u"x"},
      {u"General", u"Mismatch", u"\"abc'"},
      {u"General", u"OneQuote", u"\""},
      {u"General", u"Empty", u""},
      {u"General", u"dup", u"first"},
      {u"General", u"late", u"@_NOSTR_"},  // only the first [General] counts
      {u"Spaced Section", u"k", u"v"},
      {u"other", u"eq", u"a=b"},
      {u"Other", u"tail", u"no line end"},
      {u"General", u"orphan", u"@_NOSTR_"},
      {u"Missing", u"k", u"@_NOSTR_"},
      {u"General", u"", u"@_NOSTR_"},
  };
  for (const auto& c : cases) EXPECT_EQ(doc.readString(c.section, c.key), c.expected) << toUtf8(c.key);
  EXPECT_EQ(doc.readString(u"Missing", u"k", u"fallback"), u"fallback");
  EXPECT_TRUE(doc.hasKey(u"general", u"EMPTY"));
  EXPECT_FALSE(doc.hasKey(u"general", u"late"));
}

TEST(IniRead, ReadsIntegersFromLeadingDigits) {
  const IniDocument doc = IniDocument::parse(bytesOf(kFixture));
  struct Case {
    const char16_t* key;
    int32_t expected;
  } cases[] = {
      {u"Number", -42},  {u"NoDigits", 0},    {u"Plus", 17},      {u"Empty", 0},
      {u"Big", INT_MAX}, {u"Small", INT_MIN}, {u"missing", 1234},
  };
  for (const auto& c : cases) EXPECT_EQ(doc.readInt(u"General", c.key, 1234), c.expected);
}

TEST(IniRead, EnumeratesSectionsAndKeysOncePerName) {
  const IniDocument doc = IniDocument::parse(bytesOf(kFixture));
  EXPECT_EQ(doc.sectionNames(), (std::vector<std::u16string>{u"General", u"Spaced Section", u"Other"}));
  EXPECT_EQ(doc.keyNames(u"general"),
            (std::vector<std::u16string>{u"Name", u"Quoted", u"Single", u"Mismatch", u"OneQuote", u"Empty", u"dup",
                                         u"Number", u"NoDigits", u"Plus", u"Big", u"Small"}));
  EXPECT_TRUE(doc.keyNames(u"none").empty());
}

TEST(IniRead, AcceptsEveryLineEndAndBothEncodings) {
  const std::u16string expected = u"設定 1";
  const std::vector<std::vector<uint8_t>> files = {
      bytesOf("[s]\nk=設定 1\nz=1"),
      bytesOf("[s]\rk=設定 1\rz=1"),
      bytesOf("\xEF\xBB\xBF[s]\r\nk=設定 1\r\n"),
      utf16File(u"[s]\r\nk=設定 1\r\n"),
      [] {
        auto f = utf16File(u"[S]\nK = \"設定 1\"");
        f.push_back(0x41);  // an odd last byte is ignored
        return f;
      }(),
  };
  for (const auto& f : files) EXPECT_EQ(IniDocument::parse(f).readString(u"s", u"k"), expected) << textOf(f);
  EXPECT_EQ(IniDocument::parse(utf16File(u"[s]\nk=v")).encoding(), IniEncoding::Utf16Le);
  EXPECT_EQ(IniDocument::parse(bytesOf("[s]\nk=v")).encoding(), IniEncoding::Utf8);
}

TEST(IniRead, CutsLongValuesWithoutSplittingASurrogatePair) {
  const IniDocument doc = IniDocument::parse(bytesOf("[s]\nk=abcdef\nemoji=ab\xF0\x9F\x98\x80"));
  EXPECT_EQ(doc.readString(u"s", u"k", kNoString, 3), u"abc");
  EXPECT_EQ(doc.readString(u"s", u"emoji", kNoString, 3), u"ab");
  EXPECT_EQ(doc.readString(u"s", u"emoji", kNoString, 4), u"ab\U0001F600");
}

TEST(IniWrite, ChangesOnlyTheLineOfTheKeyAndKeepsEveryOtherByte) {
  const std::string original = "; keep me\r\n[A]\r\nx = 1 \r\n\r\n[B]\nmixed=endings\n\n[C]\r\nlast=1";
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string expected;
  } cases[] = {
      {u"a", u"X", u"2", "; keep me\r\n[A]\r\nX=2\r\n\r\n[B]\nmixed=endings\n\n[C]\r\nlast=1"},
      {u"B", u"new", u"v", "; keep me\r\n[A]\r\nx = 1 \r\n\r\n[B]\nmixed=endings\nnew=v\r\n\n[C]\r\nlast=1"},
      {u"C", u"new", u"v", "; keep me\r\n[A]\r\nx = 1 \r\n\r\n[B]\nmixed=endings\n\n[C]\r\nlast=1\r\nnew=v"},
      {u"D", u"k", u"v", "; keep me\r\n[A]\r\nx = 1 \r\n\r\n[B]\nmixed=endings\n\n[C]\r\nlast=1\r\n[D]\r\nk=v\r\n"},
      {u"A", u"x", u" padded ", "; keep me\r\n[A]\r\nx=\" padded \"\r\n\r\n[B]\nmixed=endings\n\n[C]\r\nlast=1"},
  };
  for (const auto& c : cases) {
    IniDocument doc = IniDocument::parse(bytesOf(original));
    ASSERT_EQ(doc.set(c.section, c.key, c.value), IniStatus::Ok);
    EXPECT_EQ(textOf(doc.serialize()), c.expected);
    EXPECT_EQ(doc.readString(c.section, c.key), c.value);
  }
}

TEST(IniWrite, KeepsUtf16AndCreatesFromNothing) {
  IniDocument doc = IniDocument::parse(utf16File(u"[s]\r\nk=旧\r\n"));
  ASSERT_EQ(doc.set(u"s", u"k", u"新しい"), IniStatus::Ok);
  ASSERT_EQ(doc.setInt(u"t", u"n", -7), IniStatus::Ok);
  EXPECT_EQ(doc.serialize(), utf16File(u"[s]\r\nk=新しい\r\n[t]\r\nn=-7\r\n"));

  IniDocument empty;
  ASSERT_EQ(empty.set(u"VUV", u"osd", u"1"), IniStatus::Ok);
  EXPECT_EQ(textOf(empty.serialize()), "[VUV]\r\nosd=1\r\n");
}

TEST(IniWrite, ValuesReadBackExactlyAsWritten) {
  const std::u16string values[] = {u"",    u" lead", u"trail ", u"\"quoted\"", u"'single'",  u"\"",
                                   u"a=b", u"[x]",   u";semi",  u"語\t",       u"\U0001F600"};
  for (const auto& v : values) {
    for (const auto& start : {bytesOf("[s]\nk=old\n"), utf16File(u"[s]\nk=old\n")}) {
      IniDocument doc = IniDocument::parse(start);
      ASSERT_EQ(doc.set(u"s", u"k", v), IniStatus::Ok);
      EXPECT_EQ(IniDocument::parse(doc.serialize()).readString(u"s", u"k"), v);
    }
  }
}

TEST(IniWrite, TheIndexAfterManyWritesMatchesAFreshReadOfTheBytes) {
  // Duplicate sections, keys before any section, a last line without its end, comments between
  // keys: every write must leave the document reading exactly as its own bytes read.
  const std::string original = "x=orphan\n[A]\na=1\n; note\n\n[B]\nb=1\n[a]\na=dup\nz=2\n[C]\nc=1";
  struct Write {
    const char16_t *section, *key, *value;
  } writes[] = {{u"A", u"new1", u"v"}, {u"c", u"C", u"2"},    {u"B", u"b2", u"w"}, {u"A", u"new2", u"v2"},
                {u"D", u"d", u"1"},    {u"A", u"NEW1", u"u"}, {u"D", u"e", u"2"},  {u"a", u"z", u"3"},
                {u"B", u"b", u"x"},    {u"E", u"e", u"1"},    {u"C", u"c2", u"y"}};
  IniDocument doc = IniDocument::parse(bytesOf(original));
  for (const auto& w : writes) {
    ASSERT_EQ(doc.set(w.section, w.key, w.value), IniStatus::Ok);
    const IniDocument fresh = IniDocument::parse(doc.serialize());
    ASSERT_EQ(doc.sectionNames(), fresh.sectionNames()) << textOf(doc.serialize());
    for (const auto& section : fresh.sectionNames()) {
      ASSERT_EQ(doc.keyNames(section), fresh.keyNames(section)) << textOf(doc.serialize());
      for (const auto& key : fresh.keyNames(section))
        EXPECT_EQ(doc.readString(section, key), fresh.readString(section, key)) << textOf(doc.serialize());
    }
  }
  EXPECT_EQ(textOf(doc.serialize()),
            "x=orphan\n[A]\na=1\nNEW1=u\nnew2=v2\nz=3\n; note\n\n[B]\nb=x\nb2=w\n[a]\na=dup\nz=2\n[C]\nC=2\nc2=y\n"
            "[D]\nd=1\ne=2\n[E]\ne=1\n");
}

TEST(IniWrite, RefusesNamesAndValuesThatWouldInjectLines) {
  struct Case {
    std::u16string section, key, value;
    IniStatus expected;
  } cases[] = {
      {u"s", u"k", u"a\r\n[evil]\r\nk=1", IniStatus::InvalidValue},
      {u"s", u"k", u"a\nb", IniStatus::InvalidValue},
      {u"s", u"k", u"a\rb", IniStatus::InvalidValue},
      {u"s", u"k", std::u16string(u"a\0b", 3), IniStatus::InvalidValue},
      {u"s", u"k", std::u16string(1, char16_t(0xD800)), IniStatus::InvalidValue},
      {u"s", u"k\nevil", u"1", IniStatus::InvalidKey},
      {u"s", u"k=x", u"1", IniStatus::InvalidKey},
      {u"s", u"[k]", u"1", IniStatus::InvalidKey},
      {u"s", u" k", u"1", IniStatus::InvalidKey},
      {u"s", u"", u"1", IniStatus::InvalidKey},
      {u"s]\r\n[t", u"k", u"1", IniStatus::InvalidSection},
      {u"s]x", u"k", u"1", IniStatus::InvalidSection},
      {u"", u"k", u"1", IniStatus::InvalidSection},
      {u"s ", u"k", u"1", IniStatus::InvalidSection},
  };
  const auto original = bytesOf("[s]\nk=old\n");
  for (const auto& c : cases) {
    IniDocument doc = IniDocument::parse(original);
    EXPECT_EQ(doc.set(c.section, c.key, c.value), c.expected);
    EXPECT_EQ(doc.serialize(), original);
  }
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qkal_ini_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
};

TEST_F(IniFileTest, WritesOneKeyInPlaceAtomicallyAndKeepsTheFileMode) {
  const auto path = dir_ / "set.ini";
  { std::ofstream(path, std::ios::binary) << "[VUV]\r\nlanguage=1041\r\nosd=1\r\n"; }
  ::chmod(path.c_str(), 0600);
  ASSERT_EQ(writeIniInt(path, u"VUV", u"osd", 0), IniStatus::Ok);
  ASSERT_EQ(writeIniString(path, u"VUV", u"app0", u"/usr/bin/game"), IniStatus::Ok);
  EXPECT_EQ(read(path), "[VUV]\r\nlanguage=1041\r\nosd=0\r\napp0=/usr/bin/game\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file itself is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(IniFileTest, ReportsMissingUnreadableAndRefusedWrites) {
  IniDocument doc;
  EXPECT_EQ(IniDocument::load(dir_ / "none.ini", doc), IniStatus::FileMissing);
  EXPECT_EQ(IniDocument::load(dir_, doc), IniStatus::ReadFailed);

  // A missing file is created; a refused value leaves an existing file untouched.
  const auto path = dir_ / "new.ini";
  ASSERT_EQ(writeIniString(path, u"S", u"k", u"v"), IniStatus::Ok);
  EXPECT_EQ(read(path), "[S]\r\nk=v\r\n");
  EXPECT_EQ(writeIniString(path, u"S", u"k", u"v\r\n[X]\r\ny=1"), IniStatus::InvalidValue);
  EXPECT_EQ(read(path), "[S]\r\nk=v\r\n");
  // A folder that cannot take the temporary file fails with a status, not silently.
  EXPECT_EQ(writeIniString(dir_ / "no" / "such" / "set.ini", u"S", u"k", u"v"), IniStatus::WriteFailed);
  EXPECT_FALSE(describe(IniStatus::WriteFailed).empty());
}

TEST_F(IniFileTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  const auto fifo = dir_ / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto loading = std::async(std::launch::async, [&] {
    IniDocument doc;
    return IniDocument::load(fifo, doc);
  });
  if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO blocks";
    const int writer = ::open(fifo.c_str(), O_WRONLY);  // lets the blocked reader finish
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(loading.get(), IniStatus::ReadFailed);

  IniDocument doc;
  EXPECT_EQ(IniDocument::load("/dev/zero", doc), IniStatus::ReadFailed);  // endless: never read
  const auto huge = dir_ / "huge.ini";
  { std::ofstream(huge, std::ios::binary) << "[S]\nk=1\n"; }
  std::filesystem::resize_file(huge, kMaxIniFileSize + 1);  // sparse: costs no disk
  EXPECT_EQ(IniDocument::load(huge, doc), IniStatus::ReadFailed);
  EXPECT_FALSE(doc.hasKey(u"S", u"k"));
}

TEST_F(IniFileTest, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  const auto real = dir_ / "real.ini";
  const auto link = dir_ / "link.ini";
  { std::ofstream(real, std::ios::binary) << "[S]\nk=1\n"; }
  std::filesystem::create_symlink(real, link);
  ASSERT_EQ(writeIniInt(link, u"S", u"k", 2), IniStatus::Ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(real), "[S]\nk=2\n");
}

}  // namespace
}  // namespace qkal::settings
