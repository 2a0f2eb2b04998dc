// qkalctl firmware info and firmware flash, in-process, against the simulated boot loaders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/FirmwareCommands.h"
#include "cli/RunCommandLine.h"
#include "device/HookedBackend.h"
#include "sim/SimHidBackend.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

class FirmwareCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal_firmware_cli_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string run(const std::string& simulate, const std::vector<std::string>& args) {
    CliContext ctx;
    ctx.simulate = simulate;
    return testing::runCommandLine(
        ctx, [&](CLI::App& app) { registerFirmwareCommands(app, ctx); }, args);
  }

  fs::path dir_;
};

TEST_F(FirmwareCommands, InfoShowsTheHeaderAndRefusesABadImage) {
  const std::string good = file("good.bin", sim::makeSyntheticImage(sim::SimKind::Isp7B00));
  const std::string out = run("", {"firmware", "info", good});
  EXPECT_NE(out.find("chip:          SN8F22E88B (family 12)"), std::string::npos) << out;
  EXPECT_NE(out.find("version:       1.41:0001"), std::string::npos) << out;
  EXPECT_NE(out.find("size:          33024 bytes"), std::string::npos) << out;
  EXPECT_NE(out.find("checks:        ok"), std::string::npos) << out;

  auto cut = sim::makeSyntheticImage(sim::SimKind::Isp7500);
  cut.resize(20000);
  EXPECT_THROW(run("", {"firmware", "info", file("cut.bin", cut)}), CommandError);
  EXPECT_THROW(run("", {"firmware", "info", (dir_ / "missing.bin").string()}), CommandError);
}

TEST_F(FirmwareCommands, FlashProgramsAndVerifiesTheSimulatedChip) {
  for (const auto& [kind, name, chip] :
       {std::tuple{sim::SimKind::Isp7500, "isp7500", "SN8F2288"}, {sim::SimKind::Isp7B00, "isp7b00", "SN8F22E88B"}}) {
    const std::string image = file(std::string(name) + ".bin", sim::makeSyntheticImage(kind));
    const std::string out = run(name, {"firmware", "flash", image, "--chip", chip});
    EXPECT_NE(out.find(std::string("programmed and verified: ") + image + " into " + chip), std::string::npos) << out;
  }
}

TEST_F(FirmwareCommands, FlashFailuresAndUsageErrors) {
  const std::string image = file("a.bin", sim::makeSyntheticImage(sim::SimKind::Isp7500));
  const auto message = [&](const std::string& simulate, const std::vector<std::string>& args) -> std::string {
    try {
      run(simulate, args);
    } catch (const CommandError& e) {
      return e.what();
    }
    return "(no failure)";
  };
  EXPECT_EQ(message("isp7500:password=11111111", {"firmware", "flash", image, "--chip", "SN8F2288"}),
            "programming failed: status 14, password rejected; check the chip's ISP password in firmware.ini beside "
            "qkalctl");
  EXPECT_EQ(message("isp7500:unplug=50", {"firmware", "flash", image, "--chip", "SN8F2288"}),
            "programming failed: status 21, a piece of the image could not be sent; the mouse stays in programming "
            "mode: unplug it, plug it in again and run the same 'qkalctl firmware flash' once more");
  EXPECT_EQ(message("isp7b00", {"firmware", "flash", image, "--chip", "SN8F2288"}),
            "no device in programming mode (0c45:7500) found");
  EXPECT_EQ(message("isp7500", {"firmware", "flash", image, "--chip", "SN8F22E88B"})
                .rfind("firmware image " + image + " refused for SN8F22E88B: status 6", 0),
            0u);
  // What `firmware info` rejects is refused by `flash` before the boot loader is touched.
  auto changed = sim::makeSyntheticImage(sim::SimKind::Isp7500);
  changed[256 + 0x200] ^= 0x04;
  const std::string bad = file("changed.bin", changed);
  EXPECT_EQ(message("", {"firmware", "info", bad}).rfind("invalid firmware image " + bad, 0), 0u);
  EXPECT_EQ(message("isp7500", {"firmware", "flash", bad, "--chip", "SN8F2288"})
                .rfind("firmware image " + bad + " refused for SN8F2288: status 6", 0),
            0u);
  EXPECT_THROW(run("isp7500", {"firmware", "flash", image, "--chip", "SN8F2288B"}), UsageError);
  EXPECT_THROW(run("isp7500", {"firmware", "flash", image}), CLI::ParseError);
}

// On the system's devices (no --simulate) a synthetic image is refused before any device is
// looked for; `firmware info` says what it is.
TEST_F(FirmwareCommands, FlashRefusesASyntheticImageForRealDevices) {
  const std::string image = file("synthetic.bin", sim::makeSyntheticImage(sim::SimKind::Isp7500));
  try {
    run("", {"firmware", "flash", image, "--chip", "SN8F2288"});
    ADD_FAILURE() << "a synthetic image was not refused";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()),
              "firmware image " + image +
                  " is a synthetic test image, not firmware: it is programmed only into a simulated boot loader "
                  "(--simulate=isp7500 or isp7b00), never into a real mouse");
  }
  EXPECT_NE(run("", {"firmware", "info", image}).find("note:          a synthetic test image"), std::string::npos);
}

// ---- firmware check / upgrade ----

// A firmware folder of the user's own ($XDG_DATA_HOME/qkal-config/firmware) in the test's folder,
// where images are installed under the names the shipped firmware.ini gives.
class FirmwareUpgradeCommands : public FirmwareCommands {
 protected:
  void SetUp() override {
    FirmwareCommands::SetUp();
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) oldXdg_ = old;
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    folder_ = dir_ / "data" / "qkal-config" / "firmware";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (oldXdg_)
      ::setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    FirmwareCommands::TearDown();
  }
  // The image of a model (1..4), version 1.41, installed under its firmware.ini name.
  void install(int model) {
    sim::SyntheticImageOptions options;
    options.variant = model;
    const auto bytes = sim::makeSyntheticImage(model <= 2 ? sim::SimKind::Isp7500 : sim::SimKind::Isp7B00, options);
    static const char* const kNames[] = {"q-kal10wh.bin", "q-kal11wh.bin", "q-kal20wh.bin", "q-kal21wh.bin"};
    std::ofstream(folder_ / kNames[model - 1], std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  nlohmann::json check(const std::string& simulate) {
    return nlohmann::json::parse(run(simulate, {"firmware", "check", "--json"}));
  }
  template <class Error>
  std::string failure(const std::string& simulate, const std::vector<std::string>& args) {
    try {
      run(simulate, args);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }

  fs::path folder_;
  std::optional<std::string> oldXdg_;
};

TEST_F(FirmwareUpgradeCommands, CheckSaysWhatTheUpgradeCheckWouldDo) {
  install(1);
  struct Case {
    const char* simulate;
    const char* action;
    nlohmann::json model;
    std::vector<int> choices;
    std::vector<bool> found;  // per planned model
  } const cases[] = {
      {"short9", "none", nullptr, {}, {}},
      {"short9:firmware=30", "upgrade", 1, {}, {true}},
      {"long64:firmware=10", "upgrade", 3, {}, {false}},
      {"isp7500", "askModel", nullptr, {1, 2}, {true, false}},
      {"short9:firmware=30;long64", "severalMice", nullptr, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.simulate);
    const auto out = check(c.simulate);
    EXPECT_EQ(out["action"], c.action);
    EXPECT_EQ(out["model"], c.model);
    EXPECT_EQ(out["choices"].get<std::vector<int>>(), c.choices);
    ASSERT_EQ(out["images"].size(), c.found.size());
    for (size_t i = 0; i < c.found.size(); ++i) {
      EXPECT_EQ(!out["images"][i]["found"].is_null(), c.found[i]) << out.dump();
      EXPECT_EQ(out["images"][i]["folders"][0], folder_.string());
    }
  }
  const auto isp = check("isp7b00");
  EXPECT_EQ(isp["programmingMode"]["0c45:7b00"], 1);
  EXPECT_TRUE(isp["mice"].empty());
  const auto old = check("short9:firmware=30");
  EXPECT_EQ(old["mice"][0]["firmwareVersion"], 30);
  EXPECT_EQ(old["mice"][0]["needsUpgrade"], true);
  // The text form names the missing image and where it belongs.
  const std::string text = run("long64:firmware=10", {"firmware", "check"});
  EXPECT_NE(text.find("upgrade: model 3 Q-KAL20WH (SN8F22E88B)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"q-kal20wh.bin\" into " + folder_.string()), std::string::npos) << text;
}

TEST_F(FirmwareUpgradeCommands, UpgradeBringsTheMouseBackWithTheNewFirmware) {
  install(3);
  const std::string mouse = "long64:firmware=10,state=" + (dir_ / "mouse.bin").string();
  const std::string out = run(mouse, {"firmware", "upgrade", "--yes"});
  EXPECT_NE(out.find("Upgrade finish. Q-KAL20WH (5a17:0e03) reports firmware 41, variant 3"), std::string::npos) << out;
  // The state file keeps the new firmware.
  const auto after = check(mouse);
  EXPECT_EQ(after["action"], "none");
  EXPECT_EQ(after["mice"][0]["firmwareVersion"], 41);
  EXPECT_EQ(run(mouse, {"firmware", "upgrade", "--yes"}), "no mouse needs new firmware\n");
}

TEST_F(FirmwareUpgradeCommands, ACutOffUpgradeLeavesProgrammingModeAndTheModelIsAskedNextTime) {
  install(1);
  const std::string mouse = "short9:firmware=5,state=" + (dir_ / "mouse.bin").string();
  EXPECT_EQ(failure<CommandError>(mouse + ",ispunplug=300", {"firmware", "upgrade", "--yes"})
                .rfind("Upgrade error. the programming failed with status 21", 0),
            0u);
  EXPECT_EQ(check(mouse)["action"], "askModel");
  // Without a terminal the model must be given, and only one of the chip's two.
  EXPECT_NE(failure<UsageError>(mouse, {"firmware", "upgrade", "--yes"}).find("add --model 1 (Q-KAL10WH) or --model 2"),
            std::string::npos);
  EXPECT_NE(failure<UsageError>(mouse, {"firmware", "upgrade", "--yes", "--model", "3"}).find("model 1 Q-KAL10WH"),
            std::string::npos);
  EXPECT_THROW(run(mouse, {"firmware", "upgrade", "--model", "5"}), CLI::ParseError);
  const std::string out = run(mouse, {"firmware", "upgrade", "--yes", "--model", "1"});
  EXPECT_NE(out.find("reports firmware 41, variant 1"), std::string::npos) << out;
  EXPECT_EQ(check(mouse)["action"], "none");
}

// Nothing is written when the upgrade is refused.
TEST_F(FirmwareUpgradeCommands, RefusalsLeaveTheMouseAsItWas) {
  const std::string mouse = "short9:firmware=30,state=" + (dir_ / "mouse.bin").string();
  EXPECT_NE(failure<CommandError>(mouse, {"firmware", "upgrade", "--yes"})
                .find("Put the image file \"q-kal10wh.bin\" into " + folder_.string()),
            std::string::npos);
  install(1);
  EXPECT_NE(failure<UsageError>(mouse, {"firmware", "upgrade"}).find("Add --yes to go ahead."), std::string::npos);
  EXPECT_NE(failure<UsageError>(mouse, {"firmware", "upgrade", "--yes", "--model", "2"}).find("the mouse is model 1"),
            std::string::npos);
  const std::string other = file("other.bin", sim::makeSyntheticImage(sim::SimKind::Isp7B00));
  EXPECT_NE(
      failure<CommandError>(mouse, {"firmware", "upgrade", "--yes", "--image", other}).find("refused for Q-KAL10WH"),
      std::string::npos);
  EXPECT_EQ(check(mouse)["mice"][0]["firmwareVersion"], 30);
}

// A synthetic image is refused for a mouse that is not simulated, before the mouse is touched.
TEST_F(FirmwareUpgradeCommands, ASyntheticImageIsRefusedForAMouseThatIsNotSimulated) {
  install(1);
  // The commands run in system time on a backend given to them: so does the simulated mouse.
  auto sim = sim::makeSimBackend("short9:firmware=30", platform::systemClock());
  device::testing::HookedBackend real(*sim);
  real.presentAsReal = true;
  CliContext ctx;
  ctx.useBackend(real);
  try {
    testing::runCommandLine(ctx, [&](CLI::App& app) { registerFirmwareCommands(app, ctx); },
                            {"firmware", "upgrade", "--yes"});
    ADD_FAILURE() << "a synthetic image was not refused";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("is a synthetic test image, not firmware"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(sim->device(0).inProgrammingMode());
  const auto requests = sim->device(0).requests();
  EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const auto& r) {
    return r.size() > 1 && r[1] == 0xDB;
  })) << "the enter-ISP request reached the mouse";
}

}  // namespace
}  // namespace qkal::cli
