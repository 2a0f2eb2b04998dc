// Per-application profile switching: which entry matches a foreground program (a table of the
// cases that tell a right match from a wrong one), and when the check asks the desktop at all.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/ProfileSwitcher.h"
#include "platform/desktop/ForegroundWindow.h"

namespace qkal::host {
namespace {

struct Entry {
  int enabled = 0;
  std::u16string path;
};

struct Case {
  const char* what;
  std::array<Entry, 5> entries;
  std::array<int, 5> skip{};
  int profileCount = 5;
  int current = 0;
  std::string executable;
  std::optional<int> expected;
};

settings::AppEntries appEntries(const std::array<Entry, 5>& entries) {
  settings::AppEntries apps;
  for (size_t i = 0; i < apps.size(); ++i) {
    apps[i].enabled = entries[i].enabled;
    apps[i].path = entries[i].path;
  }
  return apps;
}

device::DeviceSettings model(const std::array<int, 5>& skip, int profileCount, int current) {
  device::DeviceSettings m;
  for (size_t i = 0; i < skip.size(); ++i) m.profiles[i].profileSkip = skip[i];
  m.profileCount = profileCount;
  m.currentProfile = current;
  m.currentDevicePath = "sim";
  return m;
}

const Case kCases[] = {
    {"two entries name the same program: the lower profile wins",
     {{{0, u""}, {1, u"/opt/kart/kart.bin"}, {0, u""}, {1, u"/usr/games/kart.bin"}, {0, u""}}},
     {},
     5,
     0,
     "/usr/games/kart.bin",
     1},
    {"the same file name started from another folder matches",
     {{{0, u""}, {0, u""}, {1, u"/opt/kart/kart.bin"}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/home/u/copy/kart.bin",
     2},
    {"a file name differing only in case does not match",
     {{{0, u""}, {0, u""}, {1, u"/opt/kart/kart.bin"}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/opt/kart/Kart.bin",
     std::nullopt},
    {"an entry path shorter than the file name never matches",
     {{{0, u""}, {1, u"t.bin"}, {0, u""}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/opt/kart/kart.bin",
     std::nullopt},
    {"an entry that is the bare file name matches",
     {{{0, u""}, {1, u"kart.bin"}, {0, u""}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/opt/kart/kart.bin",
     1},
    {"a longer file name ending in the same letters does not match",
     {{{0, u""}, {1, u"/opt/superkart.bin"}, {0, u""}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/opt/kart.bin",
     std::nullopt},
    {"an entry written with backslashes (a Windows backup) names the file",
     {{{0, u""}, {0, u""}, {0, u""}, {1, u"C:\\Games\\Kart\\kart.exe"}, {0, u""}}},
     {},
     5,
     0,
     "/home/u/.wine/drive_c/Games/Kart/kart.exe",
     3},
    {"a disabled entry is passed over for the next enabled one",
     {{{0, u"/opt/kart.bin"}, {0, u""}, {1, u"/opt/kart.bin"}, {0, u""}, {0, u""}}},
     {},
     5,
     1,
     "/opt/kart.bin",
     2},
    {"a profile with the skip flag is passed over",
     {{{1, u"/opt/kart.bin"}, {0, u""}, {0, u""}, {0, u""}, {1, u"/opt/kart.bin"}}},
     {1, 0, 0, 0, 0},
     5,
     1,
     "/opt/kart.bin",
     4},
    {"nothing when every matching profile is skipped or disabled",
     {{{1, u"/opt/kart.bin"}, {0, u"/opt/kart.bin"}, {0, u""}, {0, u""}, {0, u""}}},
     {1, 0, 0, 0, 0},
     5,
     2,
     "/opt/kart.bin",
     std::nullopt},
    {"no command when the matching profile is current already",
     {{{0, u""}, {0, u""}, {1, u"/opt/kart.bin"}, {0, u""}, {0, u""}}},
     {},
     5,
     2,
     "/opt/kart.bin",
     std::nullopt},
    {"a profile the mouse does not have is never chosen",
     {{{0, u""}, {0, u""}, {0, u""}, {1, u"/opt/kart.bin"}, {0, u""}}},
     {},
     3,
     0,
     "/opt/kart.bin",
     std::nullopt},
    {"an enabled entry without a path matches nothing",
     {{{1, u""}, {0, u""}, {0, u""}, {0, u""}, {0, u""}}},
     {},
     5,
     1,
     "/opt/kart.bin",
     std::nullopt},
    {"an enabled flag other than 1 is not enabled",
     {{{0, u""}, {2, u"/opt/kart.bin"}, {0, u""}, {0, u""}, {0, u""}}},
     {},
     5,
     0,
     "/opt/kart.bin",
     std::nullopt},
};

TEST(ProfileSwitcher, ChoosesTheFirstEnabledUnskippedEntryThatNamesTheForegroundProgram) {
  for (const Case& c : kCases) {
    platform::FakeForegroundWindow desktop;
    desktop.active = 7;
    desktop.executables[7] = c.executable;
    ProfileSwitcher switcher(desktop);
    EXPECT_EQ(switcher.check(appEntries(c.entries), model(c.skip, c.profileCount, c.current)), c.expected) << c.what;
  }
}

TEST(ProfileSwitcher, FileNameOfTheExecutable) {
  EXPECT_EQ(ExecutableFileName("/usr/lib/firefox/firefox-bin"), u"firefox-bin");
  EXPECT_EQ(ExecutableFileName("kart.bin"), u"kart.bin");
  EXPECT_EQ(ExecutableFileName("/opt/\xc3\xa9t\xc3\xa9/jeu"), u"jeu");
  EXPECT_EQ(ExecutableFileName("/opt/\xc3\xa9t\xc3\xa9"), u"\u00e9t\u00e9");
  EXPECT_EQ(ExecutableFileName("/opt/dir/"), u"");
}

TEST(ProfileSwitcher, ActsOncePerChangeOfTheForegroundWindow) {
  platform::FakeForegroundWindow desktop;
  desktop.executables = {{1, "/opt/kart.bin"}, {2, "/opt/kart.bin"}, {3, "/usr/bin/editor"}, {4, "/opt/race.bin"}};
  settings::AppEntries apps =
      appEntries({{{0, u""}, {1, u"/opt/kart.bin"}, {1, u"/opt/race.bin"}, {0, u""}, {0, u""}}});
  device::DeviceSettings m = model({}, 5, 0);
  ProfileSwitcher switcher(desktop);

  EXPECT_EQ(switcher.check(apps, m), std::nullopt);  // no foreground window at all
  desktop.active = 1;
  ASSERT_EQ(switcher.check(apps, m), 1);
  m.currentProfile = 1;                              // the caller made it current
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);  // the same window: nothing asked, nothing done
  EXPECT_EQ(switcher.lastWindow(), 1u);
  // Back and forth between two windows of the same program: the profile is current already.
  desktop.active = 2;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  desktop.active = 1;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  // Another program without an entry leaves the profile alone; the next program with one switches.
  desktop.active = 3;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  desktop.active = 4;
  EXPECT_EQ(switcher.check(apps, m), 2);
  // The user picked profile 0 meanwhile; the race window stays in front: no switch until it changes.
  m.currentProfile = 0;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  desktop.active = 0;  // no window: the last one is still remembered
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  desktop.active = 4;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  switcher.forget();
  EXPECT_EQ(switcher.check(apps, m), 2);
  // A window whose process cannot be read is remembered and not asked about again.
  desktop.active = 9;
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  desktop.executables[9] = "/opt/kart.bin";
  EXPECT_EQ(switcher.check(apps, m), std::nullopt);
  // An unavailable desktop never switches.
  platform::FakeForegroundWindow none;
  none.present = false;
  none.active = 1;
  none.executables[1] = "/opt/kart.bin";
  ProfileSwitcher blind(none);
  EXPECT_EQ(blind.check(apps, m), std::nullopt);
}

}  // namespace
}  // namespace qkal::host
