// qkalctl firmware info and firmware flash, in-process, against the simulated boot loaders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/FirmwareCommands.h"
#include "cli/RunCommandLine.h"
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

}  // namespace
}  // namespace qkal::cli
