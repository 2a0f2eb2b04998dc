#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "host/Autostart.h"

namespace qkal::host {
namespace {
namespace fs = std::filesystem;

TEST(Autostart, FolderFollowsTheXdgBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  } cases[] = {
      {"/x/config", "/home/u", fs::path("/x/config/autostart")},
      {nullptr, "/home/u", fs::path("/home/u/.config/autostart")},
      {"", "/home/u", fs::path("/home/u/.config/autostart")},
      {"relative/config", "/home/u", fs::path("/home/u/.config/autostart")},  // ignored: not absolute
      {nullptr, nullptr, std::nullopt},
      {"relative", "also-relative", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(autostartFolder(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(null)") << " " << (c.home ? c.home : "(null)");
}

std::string execLine(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return {};
}

TEST(Autostart, ExecLineStartsTheProgramHiddenWithReservedCharactersQuoted) {
  struct Case {
    std::string program;
    std::string exec;
  } cases[] = {
      {"qkal-config", "qkal-config --hide"},
      {"/usr/bin/qkal-config", "/usr/bin/qkal-config --hide"},
      {"/home/u/my build/qkal-config", R"("/home/u/my build/qkal-config" --hide)"},
      // Inside quotes '$' is escaped by a backslash, which the string-value rule doubles.
      {"/opt/a$b/qkal-config", R"("/opt/a\\$b/qkal-config" --hide)"},
      {"/opt/100%/qkal-config", "/opt/100%%/qkal-config --hide"},
  };
  for (const Case& c : cases) EXPECT_EQ(execLine(autostartEntryText(c.program)), c.exec) << c.program;
}

class AutostartFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qkal-autostart-" + std::to_string(std::random_device{}())) / "autostart";
  }
  void TearDown() override { fs::remove_all(folder_.parent_path()); }
  fs::path folder_;
};

TEST_F(AutostartFolderTest, OnWritesTheEntryOffRemovesItAndBothRepeatHarmlessly) {
  EXPECT_FALSE(autostartEnabled(folder_));
  ASSERT_EQ(enableAutostart(folder_, "/usr/bin/qkal-config"), "") << "creates the missing folder";
  ASSERT_EQ(enableAutostart(folder_, "/usr/bin/qkal-config"), "");
  const fs::path entry = folder_ / "io.github.qkalconfig.QkalConfig.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  EXPECT_TRUE(autostartEnabled(folder_));
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);

  EXPECT_EQ(disableAutostart(folder_), "");
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(disableAutostart(folder_), "") << "off when already off is no error";
}

TEST_F(AutostartFolderTest, AnEntryTheUserHidInTheDesktopSettingsCountsAsOff) {
  ASSERT_EQ(enableAutostart(folder_, "qkal-config"), "");
  std::ofstream(autostartEntryPath(folder_), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(autostartEnabled(folder_));
}

TEST_F(AutostartFolderTest, AFolderThatCannotBeMadeIsReportedWithItsPath) {
  fs::create_directories(folder_.parent_path());
  std::ofstream(folder_) << "a file where the folder should be";
  const std::string error = enableAutostart(folder_, "qkal-config");
  EXPECT_NE(error.find(folder_.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace qkal::host
