// qkalctl dump, set, button, reset and the macro slot commands against simulated mice whose
// memory lives in a state file: the exact bytes each command changes in the memory image.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/ConfigCommands.h"
#include "cli/MacroSlotCommands.h"
#include "cli/RunCommandLine.h"
#include "device/MemoryMap.h"
#include "macro/MacroFile.h"
#include "settings/SettingsFile.h"

namespace qkal::cli {
namespace {

using Diff = std::map<uint32_t, std::pair<int, int>>;

struct Mouse {
  const char* name;     // test name
  const char* devices;  // --simulate without the state option
  bool short9;
  int modelType;
  uint32_t memory;
};

const Mouse kMice[] = {
    {"short9", "short9", true, 11, 8192},
    {"long64", "long64", false, 11, 8192},
    {"short9_16k", "short9:memory=16384", true, 11, 16384},
    {"long64_2k_model13", "long64:memory=2048,model=13", false, 13, 2048},
};

class ConfigCommands : public ::testing::TestWithParam<Mouse> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qkal_config_cli_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    state_ = dir_ / "mouse.bin";
    run({"dump"});  // creates the state file from the factory image
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  const device::MemoryMap& map() const {
    return device::memoryMap(GetParam().short9 ? device::Generation::Short9 : device::Generation::Long64);
  }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Addresses written out from the memory layout (not taken from the program's tables):
  // Short9 levels at 0x04 + 2l, Long64 at 0x03 + 2l; buttons in four planes, Short9 at
  // 0x30 + 0x60p + b + 0x10 per plane, Long64 at 0x40 + 0x80p + b + 0x18 per plane.
  uint32_t levelAt(int level) const { return (GetParam().short9 ? 0x04u : 0x03u) + 2u * static_cast<uint32_t>(level); }
  uint32_t buttonAt(int profile, int button, int plane) const {
    const auto p = static_cast<uint32_t>(profile), b = static_cast<uint32_t>(button), k = static_cast<uint32_t>(plane);
    return GetParam().short9 ? 0x30u + 0x60u * p + b + 0x10u * k : 0x40u + 0x80u * p + b + 0x18u * k;
  }
  uint32_t currentProfileAt() const { return GetParam().short9 ? 0x0Eu : 0x01u; }
  uint32_t controlByteAt() const { return GetParam().short9 ? 0x0Fu : 0x0Eu; }
  uint32_t liftAt() const { return GetParam().short9 ? 0x0Cu : 0x0Bu; }

  // Runs one command line against the mouse and returns what it printed on stdout.
  std::string run(std::vector<std::string> args) {
    CliContext ctx;
    ctx.simulate = std::string(GetParam().devices) +
                   (std::string(GetParam().devices).find(':') == std::string::npos ? ":" : ",") +
                   "state=" + state_.string();
    return testing::runCommandLine(
        ctx,
        [&](CLI::App& app) {
          registerConfigCommands(app, ctx);
          registerMacroSlotCommands(app, ctx);
        },
        args);
  }

  std::vector<uint8_t> image() const {
    std::ifstream in(state_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The bytes a command changed in the memory image.
  Diff changedBy(std::vector<std::string> args) {
    const auto before = image();
    run(std::move(args));
    const auto after = image();
    EXPECT_EQ(before.size(), after.size());
    Diff d;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (before[i] != after[i]) d[static_cast<uint32_t>(i)] = {before[i], after[i]};
    return d;
  }
  // Expected change of the bytes at `at` from their current values to `values` (unchanged
  // bytes left out).
  Diff expect(std::initializer_list<std::pair<uint32_t, int>> bytes) const {
    const auto img = image();
    Diff d;
    for (const auto& [at, v] : bytes)
      if (img[at] != v) d[at] = {img[at], v};
    return d;
  }

  std::filesystem::path dir_;
  std::filesystem::path state_;
};

TEST_P(ConfigCommands, DumpJsonKeepsTheModelsValues) {
  const auto j = nlohmann::json::parse(run({"dump", "--json"}));
  const Mouse& m = GetParam();
  EXPECT_EQ(j["currentProfile"], 0);
  EXPECT_EQ(j["currentLevel"], 0);
  EXPECT_EQ(j["macroAreaEnd"], m.memory - 1);
  EXPECT_EQ(j["protocolRevision"], m.short9 ? 0 : 1);
  EXPECT_EQ(j["reportRateCode"], 1);
  EXPECT_EQ(j["reportRateHz"], 500);
  EXPECT_EQ(j["levels"][0]["x"], m.modelType == 11 ? 20 : 8);
  EXPECT_EQ(j["levels"][0]["xDpi"], m.modelType == 11 ? 1000 : 400);
  ASSERT_EQ(j["profiles"].size(), 5u);
  EXPECT_EQ(j["profiles"][2]["name"], "Profile 3");
  const auto& buttons = j["profiles"][0]["buttons"];
  ASSERT_EQ(buttons.size(), m.short9 ? 12u : 18u);
  EXPECT_EQ(buttons[3]["uiButton"], 3);
  EXPECT_EQ(buttons[3]["deviceIndex"], m.short9 ? 15 : 22);
  EXPECT_EQ(buttons[0]["record"], (std::vector<int>{4, 1, 0, 0}));
  EXPECT_EQ(buttons[0]["displayName"], "Left click");
  EXPECT_TRUE(j["macroSlots"].empty());
  EXPECT_EQ(j["freeMacroMemory"], static_cast<int>(m.memory - 1) - static_cast<int>(map().macroAreaStart) - 1);

  const std::string text = run({"dump"});
  EXPECT_NE(text.find("current: Profile 1  Lv.1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  button 1 (device 0): 04 01 00 00  Left click\n"), std::string::npos) << text;
}

TEST_P(ConfigCommands, SetCommandsChangeExactlyTheirBytes) {
  const bool model13 = GetParam().modelType == 13;
  EXPECT_EQ(changedBy({"set", "profile", "3"}), expect({{currentProfileAt(), 2}}));
  EXPECT_EQ(changedBy({"set", "level", "2"}), expect({{0x02, 1}}));
  EXPECT_EQ(changedBy({"set", "dpi", "2", "1600", "--dpi"}), expect({{levelAt(1), 32}, {levelAt(1) + 1, 32}}));
  EXPECT_EQ(changedBy({"set", "dpi", "3", "10", "12"}), expect({{levelAt(2), 10}, {levelAt(2) + 1, 12}}));
  EXPECT_EQ(changedBy({"set", "report-rate", "1000"}), expect({{controlByteAt(), 0x00}}));
  EXPECT_EQ(changedBy({"set", "angle-snapping", "on"}), expect({{controlByteAt(), 0x01}}));
  EXPECT_EQ(changedBy({"set", "lift-level", "5"}), expect({{controlByteAt(), 0x0B}}));
  // The high byte of 0x1234 is 0x12 on every model; 0x5678 shows that models 12 and 13 force it.
  EXPECT_EQ(changedBy({"set", "lift", "0x1234"}), expect({{liftAt(), 0x34}, {liftAt() + 1, 0x12}}));
  EXPECT_EQ(changedBy({"set", "lift", "0x5678"}), expect({{liftAt(), 0x78}, {liftAt() + 1, model13 ? 0x12 : 0x56}}));

  const auto j = nlohmann::json::parse(run({"dump", "--json"}));
  EXPECT_EQ(j["currentProfile"], 2);
  EXPECT_EQ(j["currentLevel"], 1);
  EXPECT_EQ(j["levels"][1]["xDpi"], 1600);
  EXPECT_EQ(j["angleSnapping"], true);
  EXPECT_EQ(j["liftLevel"], 5);

  // Refused before anything is sent.
  for (std::vector<std::string> bad : {std::vector<std::string>{"set", "profile", "6"},
                                       {"set", "profile", "0"},
                                       {"set", "dpi", "1", "1234", "--dpi"},
                                       {"set", "dpi", "1", "65"},
                                       {"set", "report-rate", "300"},
                                       {"set", "angle-snapping", "yes"},
                                       {"set", "lift-level", "8"},
                                       {"set", "lift", "65536"}}) {
    const auto before = image();
    EXPECT_THROW(run(bad), UsageError) << bad[1] << " " << bad[2];
    EXPECT_EQ(image(), before);
  }
}

TEST_P(ConfigCommands, ButtonGrammarWritesTheRecord) {
  const int uiButton = 5;  // device button 14 (Short9) or 23 (Long64)
  const int device = GetParam().short9 ? 14 : 23;
  struct Case {
    std::vector<std::string> words;
    std::array<int, 4> record;
  } const cases[] = {
      {{"key", "ctrl+shift+A"}, {5, 0x03, 0x04, 0}},
      {{"key", "win+F1"}, {5, 0x08, 0x3A, 0}},
      {{"mouse", "left+right"}, {4, 0x03, 0, 0}},
      {{"mouse", "forward"}, {4, 0x10, 0, 0}},
      {{"scroll", "down"}, {4, 0, 0xFF, 0}},
      {{"tilt", "right"}, {8, 10, 0, 0xFF}},
      {{"consumer", "0xE9"}, {6, 0xE9, 0, 0}},
      {{"consumer", "Mute"}, {6, 0xE2, 0, 0}},
      {{"dpi+"}, {12, 0, 0, 0}},
      {{"dpi-"}, {13, 0, 0, 0}},
      {{"dpi-loop"}, {14, 0, 0, 0}},
      {{"dpi-firekey", "20", "30"}, {15, 20, 30, 0}},
      {{"lock-x"}, {15, 0, 0xFF, 0}},
      {{"lock-y"}, {15, 0xFF, 0, 0}},
      {{"fire", "left", "50", "3"}, {27, 1, 5, 3}},
      {{"profile-switch"}, {17, 0, 0, 0}},
      {{"profile", "2"}, {36, 1, 0, 0}},
      {{"raw", "1", "2", "3", "0x04"}, {1, 2, 3, 4}},
      {{"none"}, {1, 0, 0, 0}},
      {{"default"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"button", "2", std::to_string(uiButton)};
    args.insert(args.end(), c.words.begin(), c.words.end());
    Diff expected = expect({{buttonAt(1, device, 0), c.record[0]},
                            {buttonAt(1, device, 1), c.record[1]},
                            {buttonAt(1, device, 2), c.record[2]},
                            {buttonAt(1, device, 3), c.record[3]}});
    EXPECT_EQ(changedBy(args), expected) << c.words[0];
  }
  for (std::vector<std::string> bad : {std::vector<std::string>{"button", "1", "1", "key", "NoSuchKey"},
                                       {"button", "1", "1", "macro", "5"},
                                       {"button", "1", "1", "fire", "left", "55", "1"},
                                       {"button", "1", "1", "mouse", "left+thumb"},
                                       {"button", "1", "1", "jump"},
                                       {"button", "6", "1", "none"},
                                       {"button", "1", "19", "none"}}) {
    const auto before = image();
    EXPECT_THROW(run(bad), UsageError) << bad[3];
    EXPECT_EQ(image(), before);
  }
}

TEST_P(ConfigCommands, MacroSlotsWriteReadDeleteCompact) {
  const auto& m = map();
  const auto mf = file("jump.mf");
  const std::vector<macro::MacroItem> items{macro::MakeMacroItem({0x83, 0x2C}), macro::MakeMacroItem({0x88, 0x0A}),
                                            macro::MakeMacroItem({0x84, 0x2C})};
  ASSERT_EQ(macro::SaveMacroFile(mf, u"Jump", 9, items), macro::MacroFileStatus::Ok);
  const uint32_t a = m.macroAreaStart;
  const uint32_t e = m.directoryBase + 4 * 2;
  EXPECT_EQ(changedBy({"macro", "write", "3", mf.string()}), expect({{a, 0x20},
                                                                     {a + 1, 'J'},
                                                                     {a + 3, 'u'},
                                                                     {a + 5, 'm'},
                                                                     {a + 7, 'p'},
                                                                     {a + 33, 0x83},
                                                                     {a + 34, 0x2C},
                                                                     {a + 35, 0x88},
                                                                     {a + 36, 0x0A},
                                                                     {a + 37, 0x84},
                                                                     {a + 38, 0x2C},
                                                                     {a + 39, 0x00},
                                                                     {m.macroModeBytes + 2, 9},
                                                                     {e, static_cast<int>(a & 0xFF)},
                                                                     {e + 1, static_cast<int>(a >> 8)},
                                                                     {e + 2, 40},
                                                                     {e + 3, 0}}));
  EXPECT_NE(run({"macro", "slots"}).find("slot 3: \"Jump\""), std::string::npos);

  const auto back = file("back.mf");
  run({"macro", "read", "3", back.string()});
  macro::MacroFileData data;
  ASSERT_EQ(macro::LoadMacroFile(back, data), macro::MacroFileStatus::Ok);
  EXPECT_EQ(data.header.name, u"Jump");
  EXPECT_EQ(data.header.mode, 9);
  EXPECT_EQ(data.items, items);

  // A button runs it; deleting the slot clears the entry and gives the button its default.
  run({"button", "1", "2", "macro", "3", "once"});
  const uint32_t b = buttonAt(0, 1, 0);
  EXPECT_EQ(image()[b], 8);
  EXPECT_EQ(changedBy({"macro", "delete", "3"}),
            expect({{e, 0}, {e + 1, 0}, {e + 2, 0}, {b, 0}, {buttonAt(0, 1, 1), 0}, {buttonAt(0, 1, 2), 0}}));
  EXPECT_THROW(run({"macro", "delete", "3"}), UsageError);
  EXPECT_THROW(run({"macro", "read", "3", back.string()}), UsageError);
  EXPECT_THROW(run({"macro", "write", "81", mf.string()}), UsageError);
  EXPECT_THROW(run({"macro", "write", "1", file("missing.mf").string()}), CommandError);

  // Two macros with a hole before them: compaction moves both down.
  run({"macro", "write", "1", mf.string()});
  run({"macro", "write", "2", mf.string()});
  run({"macro", "delete", "1"});
  run({"macro", "compact"});
  const auto j = nlohmann::json::parse(run({"dump", "--json"}));
  ASSERT_EQ(j["macroSlots"].size(), 1u);
  EXPECT_EQ(j["macroSlots"][0]["index"], 1);
  EXPECT_EQ(j["macroSlots"][0]["start"], a);
}

TEST_P(ConfigCommands, MacroCheckReportsAndRepairsAButtonWithoutItsMacro) {
  EXPECT_EQ(run({"macro", "check"}), "macro memory: consistent\n");
  run({"button", "1", "7", "raw", "8", "0", "5", "0"});  // runs 0x0500, where nothing is stored
  EXPECT_THROW(run({"macro", "check"}), CommandError);
  const std::string repaired = run({"macro", "check", "--repair"});
  EXPECT_EQ(repaired.rfind("repaired: profile 1 device button ", 0), 0u) << repaired;
  const int device = GetParam().short9 ? 8 : 7;  // UI button 7
  EXPECT_EQ(image()[buttonAt(0, device, 0)], 0);
  EXPECT_EQ(run({"macro", "check"}), "macro memory: consistent\n");
}

TEST_P(ConfigCommands, ResetNeedsYesAndRestoresTheDefaults) {
  run({"set", "dpi", "1", "5"});
  run({"button", "1", "1", "none"});
  const auto before = image();
  // A per-application entry in set.ini is forgotten by the reset; the other preferences stay.
  settings::Preferences prefs = settings::DefaultPreferences();
  prefs.osd = 0;
  prefs.apps[2].enabled = 1;
  prefs.apps[2].path = u"/usr/bin/game";
  prefs.apps[2].name = u"Game";
  ASSERT_EQ(settings::SavePreferences(dir_ / "set.ini", prefs), settings::IniStatus::Ok);
  EXPECT_THROW(run({"reset", "--data-dir", dir_.string()}), UsageError);
  EXPECT_EQ(image(), before);
  EXPECT_EQ(settings::LoadPreferences(dir_ / "set.ini", settings::defaultStrings(), {}).apps[2].enabled, 1);
  run({"reset", "--yes", "--data-dir", dir_.string()});
  const auto after = settings::LoadPreferences(dir_ / "set.ini", settings::defaultStrings(), {});
  EXPECT_EQ(after.apps[2].enabled, 0);
  EXPECT_EQ(after.apps[2].path, u"");
  EXPECT_EQ(after.apps[2].name, settings::DefaultAppEntries()[2].name);
  EXPECT_EQ(after.osd, 0);
  const auto j = nlohmann::json::parse(run({"dump", "--json"}));
  const int first = GetParam().modelType == 11 ? 20 : 8;
  EXPECT_EQ(j["levels"][0]["x"], first);
  EXPECT_EQ(j["currentLevel"], GetParam().modelType == 11 ? 1 : 2);
  EXPECT_EQ(j["profiles"][0]["buttons"][0]["record"], (std::vector<int>{4, 1, 0, 0}));

  // A settings file that cannot be saved makes the reset fail, though the mouse was reset.
  const auto blocked = dir_ / "blocked";
  std::filesystem::create_directories(blocked / "set.ini");  // a folder where the file belongs
  EXPECT_THROW(run({"reset", "--yes", "--data-dir", blocked.string()}), CommandError);
}

INSTANTIATE_TEST_SUITE_P(Mice, ConfigCommands, ::testing::ValuesIn(kMice),
                         [](const ::testing::TestParamInfo<Mouse>& info) { return std::string(info.param.name); });

TEST(ConfigCommandsNoMouse, NoDeviceIsACommandError) {
  CLI::App app;
  CliContext ctx;
  ctx.simulate = "short9:runmode=2";
  registerConfigCommands(app, ctx);
  const char* argv[] = {"qkalctl", "dump"};
  try {
    app.parse(2, argv);
    FAIL() << "no error";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "No device !!");
  }
}

}  // namespace
}  // namespace qkal::cli
