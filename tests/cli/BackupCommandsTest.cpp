// qkalctl backup and restore against simulated mice whose memory lives in a state file: the
// round trip through a file, set.ini entries, the refusals and their exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BackupCommands.h"
#include "cli/CliContext.h"
#include "cli/ConfigCommands.h"
#include "cli/RunCommandLine.h"
#include "settings/BackupFile.h"
#include "settings/SettingsFile.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class BackupCommands : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("qkal_backup_cli_" + std::string(GetParam()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    run({"dump"});  // creates the state file from the factory image
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path state() const { return dir_ / "mouse.bin"; }
  fs::path data() const { return dir_ / "data"; }

  std::string run(std::vector<std::string> args) {
    CliContext ctx;
    ctx.simulate = std::string(GetParam()) + ":state=" + state().string();
    return testing::runCommandLine(
        ctx,
        [&](CLI::App& app) {
          registerConfigCommands(app, ctx);
          registerBackupCommands(app, ctx);
        },
        args);
  }

  fs::path dir_;
};

TEST_P(BackupCommands, RoundTripThroughAFileAndTheSettings) {
  settings::Preferences prefs = settings::DefaultPreferences();
  prefs.apps[2] = {1, u"/usr/bin/game", u"Game"};
  fs::create_directories(data());
  ASSERT_EQ(settings::SavePreferences(data() / "set.ini", prefs), settings::IniStatus::Ok);

  const fs::path file = dir_ / "mouse.bf";
  EXPECT_EQ(run({"backup", file.string(), "--data-dir", data().string()}),
            "backup written: " + file.string() + " (8192 bytes of memory)\n");
  const auto saved = bytesOf(state());
  settings::BackupData backup;
  ASSERT_EQ(settings::ReadBackupFile(file, backup), settings::BackupFileStatus::Ok);
  EXPECT_EQ(backup.image, saved);
  EXPECT_EQ(backup.entries, prefs.apps);

  run({"button", "2", "1", "key", "ctrl+A"});
  run({"set", "profile", "3"});
  fs::remove(data() / "set.ini");
  ASSERT_NE(bytesOf(state()), saved);

  run({"restore", file.string(), "--yes", "--data-dir", data().string()});
  EXPECT_EQ(bytesOf(state()), saved);
  const auto back = settings::LoadPreferences(data() / "set.ini", settings::defaultStrings(), {});
  EXPECT_EQ(back.apps, prefs.apps);
}

TEST_P(BackupCommands, RefusalsChangeNothing) {
  const fs::path file = dir_ / "mouse.bf";
  run({"backup", file.string(), "--data-dir", data().string()});
  const auto good = bytesOf(file);
  run({"set", "profile", "2"});
  const auto memory = bytesOf(state());

  EXPECT_THROW(run({"restore", file.string(), "--data-dir", data().string()}), UsageError);  // no --yes
  writeBytes(dir_ / "cut.bf", std::vector<uint8_t>(good.begin(), good.end() - 1));
  try {
    run({"restore", (dir_ / "cut.bf").string(), "--yes", "--data-dir", data().string()});
    ADD_FAILURE() << "a cut file was restored";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "restore failed: invalid format !! (the file ends before the data it announces)");
  }
  writeBytes(dir_ / "big.bf", settings::SerializeBackupFile(std::vector<uint8_t>(16384, 0x12), {}));
  EXPECT_THROW(run({"restore", (dir_ / "big.bf").string(), "--yes", "--data-dir", data().string()}), CommandError);
  EXPECT_EQ(bytesOf(state()), memory);
  EXPECT_FALSE(fs::exists(data() / "set.ini"));

  // A set.ini the restore could not save afterwards (a link out of the data folder) stops it
  // before the mouse is written.
  fs::create_directories(data());
  writeBytes(dir_ / "elsewhere.ini", {'#', '\n'});
  fs::create_symlink(dir_ / "elsewhere.ini", data() / "set.ini");
  try {
    run({"restore", file.string(), "--yes", "--data-dir", data().string()});
    ADD_FAILURE() << "restored with a settings file that cannot be saved";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("nothing was written"), std::string::npos) << e.what();
  }
  EXPECT_EQ(bytesOf(state()), memory);
  EXPECT_EQ(bytesOf(dir_ / "elsewhere.ini"), (std::vector<uint8_t>{'#', '\n'}));
}

INSTANTIATE_TEST_SUITE_P(Generations, BackupCommands, ::testing::Values("short9", "long64"));

}  // namespace
}  // namespace qkal::cli
