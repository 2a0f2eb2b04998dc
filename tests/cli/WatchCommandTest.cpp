// qkalctl watch against simulated mice that play a file of changes made on the mouse.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliContext.h"
#include "cli/RunCommandLine.h"
#include "cli/WatchCommand.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal-watch-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string script(const char* name, const char* text) const {
    const fs::path file = dir_ / name;
    std::ofstream(file) << text;
    return file.string();
  }

  static std::vector<std::string> run(const std::string& simulate, const std::vector<std::string>& args) {
    CliContext ctx;
    ctx.simulate = simulate;
    std::istringstream out(testing::runCommandLine(
        ctx, [&](CLI::App& app) { registerWatchCommand(app, ctx); }, args));
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    return lines;
  }

  fs::path dir_;
};

TEST_F(Watch, PrintsEachReportOfTheFirstMouseAsItArrives) {
  // The Q-KAL10 reports through its second interface; the other mouse's tilt is not its own.
  const std::string first = script("first.txt",
                                   "0 level 2\n"
                                   "20 profile 3\n"
                                   "40 tilt -2\n"
                                   "60 held on\n"
                                   "80 snap on\n"
                                   "100 lift 300\n"
                                   "120 scroll on\n");
  const std::string second = script("second.txt", "0 tilt 5\n");
  const std::string mice = "short9:input=" + first + ";long64:input=" + second;
  // Level 2 of the factory configuration of model 11: 40 steps of 50 DPI.
  const std::vector<std::string> text = {
      "state  Profile 1  Lv.2  X 40 (2000 DPI)  Y 40 (2000 DPI)  angle snapping off  lift 20560",
      "state  Profile 3  Lv.2  X 40 (2000 DPI)  Y 40 (2000 DPI)  angle snapping off  lift 20560",
      "event  tilt -2  touch 0",
      "event  tilt 0  touch 1",
      "state  Profile 3  Lv.2  X 40 (2000 DPI)  Y 40 (2000 DPI)  angle snapping on  lift 20560",
      "state  Profile 3  Lv.2  X 40 (2000 DPI)  Y 40 (2000 DPI)  angle snapping on  lift 300",
      "state  Profile 3  Lv.2  X 40 (2000 DPI)  Y 40 (2000 DPI)  angle snapping on  lift 300  scroll changes DPI",
  };
  EXPECT_EQ(run(mice, {"watch", "--count", "7", "--timeout", "20"}), text);

  const auto json = run(mice, {"watch", "--json", "--count", "3"});
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(json[1]),
            nlohmann::json::parse(R"({"report":"state","profile":3,"level":2,"x":40,"y":40,"dpiX":2000,"dpiY":2000,)"
                                  R"("angleSnapping":false,"scrollChangesDpi":false,"lift":20560})"));
  EXPECT_EQ(nlohmann::json::parse(json[2]), nlohmann::json::parse(R"({"report":"event","tilt":-2,"touch":false})"));
}

TEST_F(Watch, TheTimeOutEndsTheWatchAndFailsWhenFewerReportsCameThanCounted) {
  const std::string mice = "long64:model=12,input=" + script("one.txt", "0 lift 0x1234\n");
  // Models 12 and 13 report the lift value with a 0x12 high byte, which the window drops too.
  EXPECT_EQ(
      run(mice, {"watch", "--timeout", "0.3"}),
      std::vector<std::string>{"state  Profile 1  Lv.1  X 16 (800 DPI)  Y 16 (800 DPI)  angle snapping off  lift 52"});
  try {
    run(mice, {"watch", "--count", "2", "--timeout", "0.3"});
    ADD_FAILURE() << "no time-out";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "time-out: 1 of 2 reports");
  }
}

}  // namespace
}  // namespace qkal::cli
