// qkalctl export and import against simulated mice whose memory lives in state files: a file
// exported from one mouse makes another one the same, an import changes only what differs (and
// nothing with --dry-run), a file of the other generation says what it left out, and bad files
// are refused with their line before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ButtonGrammar.h"
#include "cli/CliContext.h"
#include "cli/ConfigCommands.h"
#include "cli/ConfigFile.h"
#include "cli/MacroSlotCommands.h"
#include "cli/RunCommandLine.h"
#include "macro/MacroFile.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ConfigFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal_config_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::vector<macro::MacroItem> items{macro::MakeMacroItem({0x83, 0x2C}), macro::MakeMacroItem({0x88, 0x0A}),
                                              macro::MakeMacroItem({0x84, 0x2C})};
    ASSERT_EQ(macro::SaveMacroFile(dir_ / "jump.mf", u"Jump", 9, items), macro::MacroFileStatus::Ok);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs one command line against the simulated mouse `devices` kept in the state file `name`.
  std::string run(const std::string& devices, const std::string& name, std::vector<std::string> args) {
    CliContext ctx;
    ctx.simulate = devices + (devices.find(':') == std::string::npos ? ":" : ",") + "state=" + (dir_ / name).string();
    return testing::runCommandLine(
        ctx,
        [&](CLI::App& app) {
          registerConfigCommands(app, ctx);
          registerMacroSlotCommands(app, ctx);
        },
        args);
  }
  // `dump` without its first line (the device path differs between the simulated mice).
  std::string dumpOf(const std::string& devices, const std::string& name) {
    const std::string d = run(devices, name, {"dump"});
    return d.substr(d.find('\n') + 1);
  }
  std::string exportOf(const std::string& devices, const std::string& name, const std::string& file) {
    run(devices, name, {"export", path(file)});
    return textOf(dir_ / file);
  }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  std::string state(const std::string& name) const { return textOf(dir_ / name); }

  // A mouse with something changed in every part of the file.
  void customise(const std::string& devices, const std::string& name, bool angleSnapping) {
    run(devices, name, {"macro", "write", "3", path("jump.mf")});
    run(devices, name, {"button", "1", "2", "macro", "3", "once"});
    run(devices, name, {"button", "2", "4", "key", "ctrl+shift+A"});
    run(devices, name, {"button", "5", "1", "fire", "left", "50", "3"});
    run(devices, name, {"button", "3", "6", "raw", "26", "1", "2", "3"});
    run(devices, name, {"set", "dpi", "2", "1600", "--dpi"});
    run(devices, name, {"set", "report-rate", "250"});
    run(devices, name, {"set", "lift-level", "5"});
    run(devices, name, {"set", "lift", "0x1234"});
    run(devices, name, {"set", "profile", "3"});
    run(devices, name, {"set", "level", "2"});
    if (angleSnapping) run(devices, name, {"set", "angle-snapping", "on"});
    // Names, colours, skip and enable flags have no command of their own: they come in through
    // a file.
    auto j = nlohmann::json::parse(exportOf(devices, name, "named.json"));
    j["profiles"][1]["name"] = "Snipe";
    j["profiles"][1]["colour"] = "#5500aa";
    j["profiles"][3]["skip"] = true;
    j["enableFlags"][0] = true;
    j["enableFlags"][2] = true;
    writeText(dir_ / "named.json", j.dump(2));
    const std::string out = run(devices, name, {"import", path("named.json")});
    EXPECT_TRUE(contains(out, "changed profile 2 name: \"Snipe\" (was \"Profile 2\")")) << out;
    EXPECT_TRUE(contains(out, "changed profile 2 colour: #5500aa")) << out;
    EXPECT_TRUE(contains(out, "changed profile 4 skip: on (was off)\n")) << out;
    EXPECT_TRUE(contains(out, devices == "short9" ? "changed enable flags: 1010 (was 0000)\n"
                                                  : "changed enable flags: 10100 (was 00000)\n"))
        << out;
  }

  fs::path dir_;
};

class SameGeneration : public ConfigFileCommands, public ::testing::WithParamInterface<const char*> {};

TEST_P(SameGeneration, AnExportedConfigurationMakesAnotherMouseTheSame) {
  const std::string mouse = GetParam();
  const bool short9 = mouse == "short9";
  customise(mouse, "a.bin", short9);  // the simulated Long64's firmware does not offer angle snapping
  const std::string exported = exportOf(mouse, "a.bin", "a.json");
  const auto j = nlohmann::json::parse(exported);
  EXPECT_EQ(j["version"], 2);
  EXPECT_EQ(j["profiles"][3]["skip"], true);
  EXPECT_EQ(j["profiles"][0]["skip"], false);
  EXPECT_EQ(j["enableFlags"].size(), short9 ? 4u : 5u);
  EXPECT_EQ(j["enableFlags"][2], true);
  EXPECT_EQ(j["profiles"][0]["buttons"][1], "macro 3 once");
  EXPECT_EQ(j["profiles"][1]["buttons"][3], "key ctrl+shift+A");
  EXPECT_EQ(j["profiles"][2]["buttons"][5], "raw 26 1 2 3");
  EXPECT_EQ(j["macros"][0]["instructions"], (std::vector<std::string>{"83 2c", "88 0a", "84 2c"}));

  // Dry run on a fresh mouse: the changes are listed, the memory stays byte for byte.
  run(mouse, "b.bin", {"dump"});
  const std::string fresh = state("b.bin");
  const std::string dry = run(mouse, "b.bin", {"import", "--dry-run", path("a.json")});
  EXPECT_TRUE(contains(dry, "would change macro slot 3: store \"Jump\" (loop, 3 instructions)")) << dry;
  EXPECT_TRUE(contains(dry, "would change profile 1 button 2: macro 3 once")) << dry;
  EXPECT_TRUE(contains(dry, "nothing written (--dry-run)")) << dry;
  EXPECT_EQ(state("b.bin"), fresh);

  run(mouse, "b.bin", {"import", path("a.json")});
  EXPECT_EQ(dumpOf(mouse, "b.bin"), dumpOf(mouse, "a.bin"));

  // The same file again writes nothing; after one change by hand only that one is undone.
  const std::string imported = state("b.bin");
  EXPECT_EQ(run(mouse, "b.bin", {"import", path("a.json")}), "nothing to change\n");
  EXPECT_EQ(state("b.bin"), imported);
  run(mouse, "b.bin", {"set", "dpi", "1", "5"});
  EXPECT_EQ(run(mouse, "b.bin", {"import", path("a.json")}),
            "changed Lv.1: " + std::string("1000 x 1000") + " DPI (was 250 x 250)\n1 changes\n");
  EXPECT_EQ(state("b.bin"), imported);
}

INSTANTIATE_TEST_SUITE_P(Mice, SameGeneration, ::testing::Values("long64", "short9"));

TEST_F(ConfigFileCommands, AFileOfTheOtherGenerationSaysWhatItLeftOut) {
  run("long64", "l.bin", {"button", "1", "4", "key", "F5"});
  run("long64", "l.bin", {"button", "1", "15", "key", "F6"});  // a button the Short9 does not have
  auto j = nlohmann::json::parse(exportOf("long64", "l.bin", "l.json"));
  j["profiles"][0]["name"] = "Thirteen char";            // 13 units: a Short9 keeps 9
  j["profiles"][0]["colour"] = "#ff8000";                // a Short9 has 0, 85, 170, 255 per component
  j["enableFlags"] = {false, true, false, false, true};  // a Short9 has four
  writeText(dir_ / "l.json", j.dump(2));

  const std::string out = run("short9", "s.bin", {"import", path("l.json")});
  for (const char* note :
       {"left out: profile 1 buttons 13 to 18 (the Q-KAL10 has 12)\n",
        "left out: profile 1 name: the end of \"Thirteen char\" (the Q-KAL10 keeps 9 characters)\n",
        "left out: profile 1 colour #ff8000 is shown as #ffaa00 (the Q-KAL10 has four steps per colour)\n",
        "left out: lift value 20560 (calibrated on another kind of mouse)\n",
        "left out: enable flag 5 (the Q-KAL10 has 4)\n"})
    EXPECT_TRUE(contains(out, note)) << note << "\n" << out;
  const auto s = nlohmann::json::parse(run("short9", "s.bin", {"dump", "--json"}));
  EXPECT_EQ(s["profiles"][0]["name"], "Thirteen ");
  EXPECT_EQ(s["profiles"][0]["colour"], (nlohmann::json{{"r", 255}, {"g", 170}, {"b", 0}}));
  EXPECT_EQ(s["profiles"][0]["buttons"][3]["record"], (std::vector<int>{5, 0, 0x3E, 0}));
  EXPECT_EQ(s["enableFlags"], 2);

  // And back: the Short9's twelve buttons land on the Long64's first twelve, the rest stay; so
  // does the enable flag the Short9 does not have.
  run("long64", "l.bin", {"import", path("l.json")});
  run("short9", "s.bin", {"export", path("s.json")});
  const std::string back = run("long64", "l.bin", {"import", path("s.json")});
  EXPECT_FALSE(contains(back, "left out: profile")) << back;
  const auto l = nlohmann::json::parse(run("long64", "l.bin", {"dump", "--json"}));
  EXPECT_EQ(l["profiles"][0]["name"], "Thirteen ");
  EXPECT_EQ(l["profiles"][0]["buttons"][14]["record"], (std::vector<int>{5, 0, 0x3F, 0}));
  EXPECT_EQ(l["enableFlags"], 0x12);  // the Short9's four bits; bit 4 stays as it was
}

TEST_F(ConfigFileCommands, EnableFlagsGoOnlyToAMouseThatOffersThem) {
  // A Short9 firmware before the check boxes: the export has none, an import leaves them out.
  const std::string old = "short9:firmware=33";
  EXPECT_FALSE(nlohmann::json::parse(exportOf(old, "o.bin", "o.json")).contains("enableFlags"));
  auto j = nlohmann::json::parse(exportOf("short9", "s.bin", "s.json"));
  j["enableFlags"][1] = true;
  writeText(dir_ / "s.json", j.dump(2));
  const std::string before = state("o.bin");
  const std::string out = run(old, "o.bin", {"import", path("s.json")});
  EXPECT_TRUE(contains(out, "left out: enable flags (the firmware of this Q-KAL10 offers no enable flags)\n")) << out;
  EXPECT_EQ(state("o.bin"), before);
}

// A valid file with known lines; each case breaks one of them.
constexpr const char* kGoodFile = R"({
  "format": "qkal-config",
  "version": 1,
  "mouse": {"generation": "Long64"},
  "levels": [{"x": 800, "y": 800}, {"x": 1600, "y": 1600}],
  "reportRate": 1000,
  "profiles": [
    {"name": "Work", "colour": "#ff0000", "buttons": ["mouse left", "mouse right"]},
    {"buttons": [
      "key ctrl+C",
      "macro 1"
    ]}
  ],
  "macros": [
    {"slot": 1, "name": "Hi", "mode": "once", "instructions": ["83 0b", "84 0b"]}
  ]
}
)";

TEST_F(ConfigFileCommands, BadFilesAreRefusedWithTheirLineAndChangeNothing) {
  struct Case {
    const char* from;
    const char* to;
    int line;
    const char* says;
    bool version2 = false;  // the file is made a version 2 file first
  } const cases[] = {
      {"\"reportRate\": 1000,", "\"reportRate\": 1000", 7, "not valid JSON: syntax error while parsing object"},
      {"\"name\": \"Hi\"", "\"name\": \"Hi", 15, "not valid JSON"},
      {"\"version\": 1", "\"version\": 3", 3, "version 3 is not supported (this qkalctl reads versions 1 to 2)"},
      {"\"version\": 1", "\"version\": \"2\"", 3, "version \"2\" is not supported"},
      // The keys of version 2 are not keys of a version 1 file.
      {"\"name\": \"Work\",", "\"name\": \"Work\", \"skip\": true,", 8, "unknown key \"skip\""},
      {"\"reportRate\": 1000,", "\"reportRate\": 1000, \"enableFlags\": [true],", 6, "unknown key \"enableFlags\""},
      {"\"name\": \"Work\",", "\"name\": \"Work\", \"skip\": 1,", 8, "skip must be true or false", true},
      {"\"reportRate\": 1000,", "\"reportRate\": 1000, \"enableFlags\": [true, 0],", 6,
       "an enable flag must be true or false", true},
      {"\"reportRate\": 1000,", "\"reportRate\": 1000, \"enableFlags\": [true, true, true, true, true, true],", 6,
       "enableFlags may hold at most 5 entries", true},
      {"\"qkal-config\"", "\"other\"", 2, "not a qkal-config file"},
      {"\"key ctrl+C\"", "\"jump 3\"", 10, "button function \"jump 3\": unknown button function \"jump\""},
      {"\"key ctrl+C\"", "\"key NoSuchKey\"", 10, "unknown key name"},
      {"\"mouse right\"", "\"raw 8 0 5 0\"", 8, "a macro is named by its slot"},
      {"\"macro 1\"", "\"macro 2\"", 11, "the file has no macro in slot 2"},
      {"{\"x\": 1600, \"y\": 1600}", "{\"x\": 1600, \"y\": 20000}", 5,
       "a DPI value must be from 50 to 12750, not 20000"},
      {"{\"x\": 800,", "{\"x\": 825,", 5, "a DPI value must be a multiple of 50, not 825"},
      // A number beyond what a double holds is refused by the JSON reader itself.
      {"{\"x\": 800,", "{\"x\": 1e600,", 5, "not valid JSON: number overflow parsing '1e600'"},
      {"\"reportRate\": 1000", "\"reportRate\": 300", 6, "the report rate is one of"},
      {"\"reportRate\"", "\"reportrate\"", 6, "unknown key \"reportrate\""},
      {"\"#ff0000\"", "\"red\"", 8, "a colour is written #rrggbb"},
      {"\"84 0b\"", "\"84\"", 15, "\"84\" is not one macro instruction"},
  };
  run("long64", "m.bin", {"dump"});
  const std::string before = state("m.bin");
  const std::string good = kGoodFile;
  for (const Case& c : cases) {
    std::string text = good;
    if (c.version2) text.replace(text.find("\"version\": 1"), 12, "\"version\": 2");
    ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    writeText(dir_ / "bad.json", text);
    try {
      run("long64", "m.bin", {"import", path("bad.json")});
      ADD_FAILURE() << "accepted: " << c.to;
    } catch (const ConfigFileError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(path("bad.json") + ":" + std::to_string(c.line) + ": ", 0), 0u) << message;
      EXPECT_TRUE(contains(message, c.says)) << message;
    }
    EXPECT_EQ(state("m.bin"), before) << c.to;
  }
  // The unbroken file is accepted (so the cases above fail for their own fault); it is a version 1
  // file, which this qkalctl still reads.
  writeText(dir_ / "good.json", good);
  const std::string out = run("long64", "m.bin", {"import", path("good.json")});
  EXPECT_TRUE(contains(out, "changed profile 2 button 2: macro 1 once")) << out;
  EXPECT_TRUE(contains(out, "changed profile 1 name: \"Work\"")) << out;
}

TEST_F(ConfigFileCommands, MacrosThatDoNotFitAreRefusedBeforeTheFirstWrite) {
  // The mouse's macro in slot 3 is not in the file: its deletion would come first.
  const std::string mouse = "long64:memory=2048";
  run(mouse, "small.bin", {"macro", "write", "3", path("jump.mf")});
  const std::string before = state("small.bin");
  nlohmann::json j = nlohmann::json::parse(kGoodFile);
  j["macros"][0]["instructions"] = std::vector<std::string>(600, "83 04");  // 1234 bytes stored, about 900 free
  const std::string text = j.dump(2);
  writeText(dir_ / "big.json", text);
  const auto line =
      1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find("\"macros\"")), '\n');
  try {
    run(mouse, "small.bin", {"import", path("big.json")});
    ADD_FAILURE() << "accepted";
  } catch (const ConfigFileError& e) {
    EXPECT_TRUE(contains(
        e.what(), path("big.json") + ":" + std::to_string(line) + ": the macros need 1234 bytes, the Q-KAL20 has "))
        << e.what();
  }
  EXPECT_EQ(state("small.bin"), before);
}

TEST(ButtonWords, EveryRecordComesBackFromTheWordsItIsWrittenIn) {
  device::DeviceSettings s;
  s.macroSlots[2] = {u"Jump", 0x460, 0x481, 40, 9};
  const struct {
    device::ButtonRecord record;
    const char* words;
  } readable[] = {
      {{4, 0x03, 0, 0}, "mouse left+right"},
      {{4, 0, 0xFF, 0}, "scroll down"},
      {{5, 0x03, 0x04, 0}, "key ctrl+shift+A"},
      {{5, 0x10, 0x04, 0}, "raw 5 16 4 0"},  // a right-hand Ctrl has no word
      {{6, 0xE2, 0, 0}, "consumer Mute"},
      {{9, 0x81, 0x04, 0}, "macro 3 loop"},
      {{8, 0x00, 0x05, 0}, "default"},  // runs no stored macro
      {{8, 10, 0, 0xFF}, "tilt right"},
      {{15, 20, 30, 0}, "dpi-firekey 20 30"},
      {{15, 20, 30, 1}, "raw 15 20 30 1"},
      {{27, 1, 5, 3}, "fire left 50 3"},
      {{36, 1, 0, 0}, "profile 2"},
      {{2, 1, 0, 0}, "raw 2 1 0 0"},
  };
  for (const auto& c : readable) EXPECT_EQ(formatButtonFunction(c.record, s), c.words);
  // Every other record is given back exactly by its words.
  for (int f = 0; f < 256; ++f)
    for (const std::array<uint8_t, 3> p : {std::array<uint8_t, 3>{0, 0, 0},
                                           {1, 0, 0},
                                           {0x13, 0x2C, 0},
                                           {0x81, 0x04, 0},
                                           {0xFF, 0xFF, 0xFF},
                                           {7, 200, 9}}) {
      const device::ButtonRecord r{static_cast<uint8_t>(f), p[0], p[1], p[2]};
      const std::string words = formatButtonFunction(r, s);
      if (words == "default" && f != 0) continue;  // a macro record no slot holds
      EXPECT_EQ(parseButtonFunction(splitWords(words), s), r) << words;
    }
}

TEST(ConfigFile, LineOfPointerFindsNestedValues) {
  const std::string text = kGoodFile;
  EXPECT_EQ(lineOfPointer(text, ""), 1u);
  EXPECT_EQ(lineOfPointer(text, "/mouse/generation"), 4u);
  EXPECT_EQ(lineOfPointer(text, "/profiles/1/buttons/1"), 11u);
  EXPECT_EQ(lineOfPointer(text, "/macros/0/instructions/1"), 15u);
  EXPECT_EQ(lineOfPointer(text, "/profiles/1/name"), 9u);  // absent: the profile's line
}

}  // namespace
}  // namespace qkal::cli
