// qkalctl macro show/new/rename and library list/mkdir/rename/rm, run in-process beside the
// existing "macro decode" of the same command group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/CommandWords.h"
#include "cli/MacroFileCommands.h"
#include "cli/MacroSlotCommands.h"
#include "cli/MacroTextCommands.h"
#include "cli/RunCommandLine.h"
#include "macro/MacroFile.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

// `simulate`: the --simulate devices (with a state file, the mouse's memory lasts across runs).
std::string run(std::vector<std::string> args, const std::string& simulate = "") {
  CliContext ctx;
  ctx.simulate = simulate;
  return testing::runCommandLine(
      ctx,
      [&](CLI::App& app) {
        app.require_subcommand(1);
        registerMacroTextCommands(app, ctx);
        registerMacroFileCommands(app, ctx);
        registerMacroSlotCommands(app, ctx);
      },
      args);
}

class MacroFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qkal_cli_mf_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "app");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const char* name) const { return (dir_ / name).string(); }
  std::vector<std::string> lib(std::vector<std::string> args) const {
    args.insert(args.begin(), "library");
    args.push_back("--data-dir=" + (dir_ / "data").string());
    args.push_back("--app-dir=" + (dir_ / "app").string());
    return args;
  }
  fs::path dir_;
};

TEST_F(MacroFileCommands, NewWritesAVersion62FileThatShowAndDecodeAgreeOn) {
  EXPECT_EQ(run({"macro", "new", file("j.mf"), "--name", "Jump", "--mode", "loop", "83", "2c", "880a", "84", "2c"}),
            file("j.mf") + ": 3 instructions, 6 bytes\n");
  macro::MacroFileData data;
  ASSERT_EQ(macro::LoadMacroFile(file("j.mf"), data), macro::MacroFileStatus::Ok);
  EXPECT_EQ(data.header.version, macro::MacroFileVersion::V62);
  EXPECT_EQ(data.header.mode, 9);
  const std::string lines = "83 2c\tPress & hold Keyboard  Space\n88 0a\tWait 10 ms\n84 2c\tRelease Keyboard  Space\n";
  EXPECT_EQ(run({"macro", "show", file("j.mf")}),
            "name\tJump\nmode\t9 (loop, Loop mode)\nversion\t6.2\nbytes\t6\n" + lines);
  EXPECT_EQ(run({"macro", "decode", "83", "2c", "880a", "84", "2c"}), lines);

  EXPECT_EQ(run({"macro", "rename", file("j.mf"), "Long jump"}), "");
  EXPECT_EQ(run({"macro", "show", file("j.mf")}),
            "name\tLong jump\nmode\t9 (loop, Loop mode)\nversion\t6.2\nbytes\t6\n" + lines);

  // The button settings dialog's form with a one-byte mode.
  run({"macro", "new", file("b.mf"), "--name", "B", "--mode", "fire", "--byte-mode", "20", "40"});
  EXPECT_THROW(run({"macro", "show", file("b.mf")}), CommandError);
  EXPECT_NE(run({"macro", "show", "--byte-mode", file("b.mf")}).find("mode\t10 (fire"), std::string::npos);
}

TEST_F(MacroFileCommands, BadInputIsRefusedWithoutWritingAFile) {
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "--name", "X", "--mode", "twice", "83", "04"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "--name", "X", "83", "04", "00", "84", "04"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "--name", "X", "83", "04", "d0"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "--name", "X", "80", "01"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "--name", "X", "8"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.txt"), "--name", "X", "83", "04"}), UsageError);
  EXPECT_THROW(run({"macro", "new", file("x.mf"), "83", "04"}), CLI::ParseError);
  EXPECT_FALSE(fs::exists(dir_ / "x.mf"));
  EXPECT_THROW(run({"macro", "show", file("missing.mf")}), CommandError);
  EXPECT_THROW(run({"macro", "rename", file("missing.mf"), "n"}), CommandError);
}

TEST_F(MacroFileCommands, LibraryMkdirListRenameAndRemove) {
  EXPECT_EQ(run(lib({"mkdir", "Games/FPS"})), (dir_ / "data" / "Favorite" / "Games_FPS").string() + "\n");
  EXPECT_THROW(run(lib({"mkdir", ".."})), CommandError);
  EXPECT_THROW(run(lib({"mkdir", "Games/FPS"})), CommandError);  // exists
  run({"macro", "new", (dir_ / "data" / "Favorite" / "Games_FPS" / "1.mf").string(), "--name", "Reload", "--mode",
       "fire", "83", "15", "84", "15"});

  const auto json = nlohmann::json::parse(run(lib({"list", "--json"})));
  ASSERT_EQ(json["pc"].size(), 2u);
  EXPECT_EQ(json["pc"][0]["name"], "Games_FPS");
  EXPECT_EQ(json["pc"][0]["kind"], "folder");
  EXPECT_EQ(json["pc"][1]["name"], "Reload");
  EXPECT_EQ(json["pc"][1]["kind"], "macro");
  EXPECT_EQ(json["pc"][1]["parent"], json["pc"][0]["id"]);
  EXPECT_EQ(json["pc"][1]["mode"], 10);
  EXPECT_EQ(json["pc"][1]["size"], 4 + 2 * 6);
  std::vector<std::string> memory;
  for (const auto& n : json["memory"]) memory.push_back(n["name"]);
  EXPECT_EQ(memory, (std::vector<std::string>{"Macro list (PC)", "Games_FPS", "Reload", "Mouse memory"}));

  const std::string text = run(lib({"list"}));
  EXPECT_NE(text.find("PC list (2)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tmacro\t16\tfire\tReload\t"), std::string::npos) << text;

  EXPECT_THROW(run(lib({"rm", "Games_FPS"})), CommandError);  // not empty
  EXPECT_THROW(run(lib({"rm", "../../app"})), CommandError);  // outside the tree
  EXPECT_TRUE(fs::exists(dir_ / "app"));
  EXPECT_EQ(run(lib({"rename", "Games_FPS", "Shooters"})), "");
  EXPECT_EQ(run(lib({"rm", "Shooters/1.mf"})), "");
  EXPECT_EQ(run(lib({"rm", (dir_ / "data" / "Favorite" / "Shooters").string()})), "");
  EXPECT_EQ(nlohmann::json::parse(run(lib({"list", "--json"})))["pc"].size(), 0u);
}

TEST_F(MacroFileCommands, LibraryListShowsTheMacrosOfTheSimulatedMouse) {
  const std::string mouse = "long64:state=" + (dir_ / "mouse.bin").string();
  run({"macro", "new", file("b.mf"), "--name", "banana", "--mode", "loop", "83", "05", "84", "05"});
  run({"macro", "new", file("a.mf"), "--name", "Apple", "83", "04"});
  run({"macro", "write", "3", file("b.mf")}, mouse);
  run({"macro", "write", "7", file("a.mf")}, mouse);
  const auto json = nlohmann::json::parse(run(lib({"list", "--json", "--device"}), mouse));
  std::vector<std::string> names;
  for (const auto& n : json["memory"]) names.push_back(n["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Macro list (PC)", "Mouse memory", "Apple", "banana"}));
  const auto& banana = json["memory"][3];
  EXPECT_EQ(banana["kind"], "device-macro");
  EXPECT_EQ(banana["slot"], 2);
  EXPECT_EQ(banana["mode"], 9);
  EXPECT_EQ(banana["size"], 33 + 4 + 1);
  EXPECT_EQ(banana["parent"], json["memory"][1]["id"]);
  // Without --device the mouse is not asked.
  EXPECT_EQ(nlohmann::json::parse(run(lib({"list", "--json"}), mouse))["memory"].size(), 2u);
}

TEST(UserDataFolder, OptionThenEnvironmentThenDocuments) {
  EXPECT_EQ(userDataFolderFor("/x/y"), fs::path("/x/y"));
  ::setenv("QKAL_DATA_DIR", "/from/env", 1);
  EXPECT_EQ(userDataFolderFor(""), fs::path("/from/env"));
  ::unsetenv("QKAL_DATA_DIR");
  const fs::path fallback = userDataFolderFor("");
  EXPECT_EQ(fallback.parent_path().filename(), "KORVEN Q-KAL10 20");
}

}  // namespace
}  // namespace qkal::cli
