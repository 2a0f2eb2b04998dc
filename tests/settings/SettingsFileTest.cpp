// set.ini: defaults, the naming of the per-application entries, saving without the language,
// the acceleration policy over the fake pointer service, and the version-resource reader.
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Utf.h"
#include "settings/PeBuilder.h"
#include "settings/VersionResource.h"

namespace qkal::settings {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qkal-set-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "applications");
    fs::create_directories(dir_ / "bin");
    names_.applicationFolders = {dir_ / "applications"};
    names_.programFolders = {dir_ / "bin"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  ExecutableNames names_;
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
  const Preferences p = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  EXPECT_EQ(p.languageId, 1033);
  EXPECT_EQ(p.osd, 1);
  EXPECT_EQ(p.disableAcceleration, 1);
  EXPECT_EQ(p.hotkey, 68);
  for (int i = 0; i < kAppEntryCount; ++i) {
    const AppEntry& e = p.apps[static_cast<size_t>(i)];
    EXPECT_EQ(e.enabled, 0);
    EXPECT_EQ(e.path, u"");
    EXPECT_EQ(e.name, u"Profile " + std::u16string(1, static_cast<char16_t>(u'1' + i)));
  }
  EXPECT_EQ(p, DefaultPreferences());
}

TEST_F(SettingsFileTest, EntryNames) {
  // A Windows program with a file description (upper-case extension), one without a version
  // resource, an installed desktop program, one without a desktop entry, a bare name.
  writeBytes(dir_ / "Game.EXE", testing::peWithVersion(u"Space Game"));
  write(dir_ / "plain.exe", "MZ not a real program");
  write(dir_ / "bin" / "tool", "#!/bin/sh\n");
  write(dir_ / "applications" / "org.example.Tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Example Tool\nName[de]=Beispiel\nExec=tool --new-window %U\n");
  write(dir_ / "applications" / "other.desktop", "[Desktop Entry]\nName=Other\nExec=/usr/bin/other\n");
  write(dir_ / "applications" / "sub" / "gone.desktop",
        "[Desktop Entry]\nName=Gone\nHidden=true\nExec=" + (dir_ / "bin" / "gone").string() + "\n");
  const std::u16string d = toUtf16(dir_.string());
  struct Case {
    std::u16string path;
    std::u16string name;
  } cases[] = {
      {d + u"/Game.EXE", u"Space Game"}, {d + u"/plain.exe", u"plain"},         {d + u"/bin/tool", u"Example Tool"},
      {d + u"/bin/gone", u"gone"},       {u"C:\\Games\\v1.2\\run.exe", u"run"}, {u"notepad", u"notepad"},
      {u"/opt/.hidden", u".hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExecutableDisplayName(c.path, names_), c.name) << toUtf8(c.path);

  // Through the file: stored names win; entry 2 with an empty path and no name is Profile 3.
  write(dir_ / "set.ini", "[VUV]\napp0=" + dir_.string() + "/Game.EXE\napp_enable0=1\napp1=" + dir_.string() +
                              "/bin/tool\napp_name1=Mine\napp2=\napp_name3=Named\nhotkey=87\nosd=0\napp_name4=" +
                              std::string(1200, 'n') + "\n");
  const Preferences p = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  EXPECT_EQ(p.apps[0], (AppEntry{1, d + u"/Game.EXE", u"Space Game"}));
  EXPECT_EQ(p.apps[1], (AppEntry{0, d + u"/bin/tool", u"Mine"}));
  EXPECT_EQ(p.apps[2], (AppEntry{0, u"", u"Profile 3"}));
  EXPECT_EQ(p.apps[3], (AppEntry{0, u"", u"Named"}));
  EXPECT_EQ(p.apps[4].name, std::u16string(999, u'n'));  // a value is cut to 999 units
  EXPECT_EQ(p.hotkey, 87);
  EXPECT_EQ(p.osd, 0);
  EXPECT_EQ(p.disableAcceleration, 1);
}

TEST_F(SettingsFileTest, HotkeyIsStoredAsItsMakeCodeAndReadsBackExactly) {
  struct Saved {
    int32_t keyCode;
    const char* hotkeyLine;
  } const saved[] = {
      {0x44, "hotkey=68\r\n"},    // F10
      {0xE01D, "hotkey=29\r\n"},  // Right Ctrl: E0 1D
      {0xE048, "hotkey=72\r\n"},  // Up arrow: E0 48 (Keypad 8 is 48)
      {0xC5, "hotkey=29\r\n"},    // Pause: E1 1D 45
  };
  for (const Saved& c : saved) {
    SCOPED_TRACE(c.keyCode);
    Preferences p = DefaultPreferences();
    p.hotkey = c.keyCode;
    ASSERT_EQ(SavePreferences(dir_ / "set.ini", p), IniStatus::Ok);
    EXPECT_NE(read(dir_ / "set.ini").find(c.hotkeyLine), std::string::npos) << read(dir_ / "set.ini");
    EXPECT_EQ(LoadPreferences(dir_ / "set.ini", defaultStrings(), names_).hotkey, c.keyCode);
  }

  // Files written by others: a bare make code names the key without a prefix; the exact code
  // counts only while it still matches the make code; a former version's key codes still read.
  struct Read {
    const char* text;
    int32_t keyCode;
  } const files[] = {
      {"[VUV]\nhotkey=29\n", 0x1D},
      {"[VUV]\nhotkey=72\nhotkey_code=57416\n", 0xE048},
      {"[VUV]\nhotkey=67\nhotkey_code=57416\n", 0x43},
      {"[VUV]\nhotkey=57373\n", 0xE01D},
      {"[VUV]\nhotkey=197\n", 0xC5},
      {"[VUV]\nhotkey_code=57416\n", 0x44},
  };
  for (const Read& c : files) {
    SCOPED_TRACE(c.text);
    write(dir_ / "old.ini", c.text);
    EXPECT_EQ(LoadPreferences(dir_ / "old.ini", defaultStrings(), names_).hotkey, c.keyCode);
  }
}

TEST_F(SettingsFileTest, SaveKeepsTheLanguageAndReadsBack) {
  write(dir_ / "set.ini", "[VUV]\r\nlanguage=1041\r\nosd=0\r\n[Other]\r\nkeep=me\r\n");
  Preferences p = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  p.languageId = 1031;  // never written by the save
  p.osd = 1;
  p.disableAcceleration = 0;
  p.hotkey = -5;
  p.apps[4] = {1, u"/usr/bin/ü prog", u"Naïve\nname"};
  ASSERT_EQ(SavePreferences(dir_ / "set.ini", p), IniStatus::Ok);
  const std::string text = read(dir_ / "set.ini");
  EXPECT_NE(text.find("language=1041\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Other]\r\nkeep=me"), std::string::npos);
  EXPECT_LT(text.find("osd=1"), text.find("disable_acc=0"));
  EXPECT_LT(text.find("disable_acc=0"), text.find("hotkey=-5"));
  EXPECT_LT(text.find("app_enable0=0"), text.find("app0="));
  EXPECT_LT(text.find("app0="), text.find("app_name0=Profile 1"));
  EXPECT_LT(text.find("app_name0=Profile 1"), text.find("app_enable1=0"));

  const Preferences back = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  EXPECT_EQ(back.languageId, 1041);
  EXPECT_EQ(back.osd, 1);
  EXPECT_EQ(back.hotkey, -5);
  // A line break cannot live in an INI value: it is saved as a blank.
  EXPECT_EQ(back.apps[4], (AppEntry{1, u"/usr/bin/ü prog", u"Naïve name"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.apps[static_cast<size_t>(i)], p.apps[static_cast<size_t>(i)]);

  // Halves of surrogate pairs (a backup file may carry them) never make the save fail.
  p.apps[1] = {0, std::u16string(u"/bin/x") + char16_t(0xDC00),
               std::u16string(u"a") + char16_t(0xD800) + u"b\U0001F600"};
  ASSERT_EQ(SavePreferences(dir_ / "set.ini", p), IniStatus::Ok);
  const Preferences halves = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  EXPECT_EQ(halves.apps[1].path, u"/bin/x\uFFFD");
  EXPECT_EQ(halves.apps[1].name, u"a\uFFFDb\U0001F600");

  // A fresh file holds no language key at all.
  ASSERT_EQ(SavePreferences(dir_ / "fresh.ini", DefaultPreferences()), IniStatus::Ok);
  EXPECT_EQ(read(dir_ / "fresh.ini").find("language"), std::string::npos);
}

TEST_F(SettingsFileTest, SaveNeverFollowsALinkOutOfTheFolder) {
  const fs::path outside = dir_.string() + "-outside";
  fs::create_directories(outside);
  fs::create_directories(dir_ / "kept");
  write(outside / "system.conf", "root:x:0:0\n");
  write(dir_ / "kept" / "real.ini", "[VUV]\r\nlanguage=1041\r\n");
  fs::create_symlink(outside / "system.conf", dir_ / "set.ini");
  fs::create_symlink(fs::path("..") / fs::path(outside).filename() / "system.conf", dir_ / "relative.ini");
  fs::create_symlink(fs::path("kept") / "real.ini", dir_ / "inside.ini");

  for (const char* name : {"set.ini", "relative.ini"}) {
    EXPECT_EQ(SavePreferences(dir_ / name, DefaultPreferences()), IniStatus::LinkLeavesFolder) << name;
    EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
  }
  EXPECT_EQ(read(outside / "system.conf"), "root:x:0:0\n");

  // A link to a file inside the folder is followed and stays a link.
  ASSERT_EQ(SavePreferences(dir_ / "inside.ini", DefaultPreferences()), IniStatus::Ok);
  EXPECT_TRUE(fs::is_symlink(dir_ / "inside.ini"));
  EXPECT_NE(read(dir_ / "kept" / "real.ini").find("language=1041\r\nosd=1"), std::string::npos);
  fs::remove_all(outside);
}

TEST(VersionResource, ReadsTheDescriptionAndRefusesDamage) {
  const auto pe = testing::peWithVersion(u"Space Game");
  EXPECT_EQ(FileDescriptionOf(std::span<const uint8_t>(pe)), u"Space Game");
  EXPECT_EQ(FileDescriptionOf(std::span<const uint8_t>(testing::peWithVersion(u""))), std::nullopt);
  // Every prefix of the file is refused or read in full, never read past its end.
  for (size_t n = 0; n < pe.size(); ++n) {
    const auto d = FileDescriptionOf(std::span<const uint8_t>(pe.data(), n));
    EXPECT_TRUE(!d || *d == u"Space Game") << n;
  }
  // Another translation pair than the one in the table finds no description.
  auto other = pe;
  const std::vector<uint8_t> key = testing::utf16z(u"040904b0");
  const auto it = std::search(other.begin(), other.end(), key.begin(), key.end() - 2);
  ASSERT_NE(it, other.end());
  *(it + 6) = '7';  // "040704b0"
  EXPECT_EQ(FileDescriptionOf(std::span<const uint8_t>(other)), std::nullopt);
}

TEST_F(SettingsFileTest, VirtualTouchIsOnUnlessTheFileTurnsItOffAndASaveKeepsThatLine) {
  EXPECT_EQ(LoadPreferences(dir_ / "set.ini", defaultStrings(), names_).virtualTouch, 1);
  write(dir_ / "set.ini", "[VUV]\r\nVirtual_Touch=0\r\n");
  Preferences p = LoadPreferences(dir_ / "set.ini", defaultStrings(), names_);
  EXPECT_EQ(p.virtualTouch, 0);
  p.osd = 0;
  ASSERT_EQ(SavePreferences(dir_ / "set.ini", p), IniStatus::Ok);
  EXPECT_EQ(LoadPreferences(dir_ / "set.ini", defaultStrings(), names_).virtualTouch, 0);
}

}  // namespace
}  // namespace qkal::settings
