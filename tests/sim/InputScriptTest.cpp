// Timed input reports of a simulated mouse (input=PATH): the file's grammar and its playback.
#include "sim/InputScript.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "device/InputReports.h"
#include "platform/clock/Clock.h"
#include "sim/DeviceSetup.h"
#include "sim/SimHidBackend.h"

namespace qkal::sim {
namespace {

using A = InputStep::Action;

TEST(InputScript, ParsesEveryActionWithCommentsAndBlankLines) {
  const auto steps = parseInputScript(
      "# pressed on the mouse\n"
      "\n"
      "0 level 2\n"
      "10   profile 5   # the last one\r\n"
      "10 lift 0x0130\n"
      "20 snap on\n"
      "20 scroll off\n"
      "30 state\n"
      "40 tilt -128\n"
      "50 held on\n"
      "60 report 0b 0B 01\n",
      "f");
  const std::vector<InputStep> want = {
      {0, A::Level, 1, {}},    {10, A::Profile, 4, {}}, {10, A::Lift, 0x130, {}},
      {20, A::Snap, 1, {}},    {20, A::Scroll, 0, {}},  {30, A::State, 0, {}},
      {40, A::Tilt, -128, {}}, {50, A::Held, 1, {}},    {60, A::Report, 0, {0x0B, 0x0B, 0x01}},
  };
  EXPECT_EQ(steps, want);
}

TEST(InputScript, RefusesBadLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"0 level 6", "line 1: the level \"6\" is not a number from 1 to 5"},
      {"0 level", "line 1: \"level\" needs a value"},
      {"0 state 1", "line 1: too many values for \"state\""},
      {"0 tilt 128", "line 1: the tilt \"128\" is not a number from -128 to 127"},
      {"0 held yes", "line 1: expected on or off, not \"yes\""},
      {"0 jump 1", "line 1: unknown action \"jump\""},
      {"# c\n20 state\n10 state", "line 3: the time 10 is earlier than the line before"},
      {"-5 state", "line 1: the time \"-5\" is not a number"},
      {"x state", "line 1: the time \"x\" is not a number"},
      {"5", "line 1: expected a time and an action"},
      {"0 report 0g", "line 1: expected the report's bytes as hex pairs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseInputScript(c.text, "taps.txt");
      ADD_FAILURE() << "accepted";
    } catch (const SimSetupError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("input file taps.txt ") + c.message), std::string::npos)
          << e.what();
    }
  }
  EXPECT_THROW(loadInputScript("/nonexistent/taps.txt"), SimSetupError);
}

// Both generations play the file through their input collection, in order, from the first
// opening of its stream.
TEST(InputScript, PlaysItsStepsAsInputReportsOfTheInputCollection) {
  const auto file = std::filesystem::temp_directory_path() / ("qkal-input-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "0 level 3\n0 tilt 2\n150 profile 2\n150 report 0b 0b 00\n";
  for (const char* kind : {"short9", "long64"}) {
    SCOPED_TRACE(kind);
    platform::VirtualClock clock;
    auto backend = makeSimBackend(std::string(kind) + ":input=" + file.string(), clock);
    SimMouse& mouse = backend->device(0);
    auto stream = backend->openInput(mouse.inputPath());
    ASSERT_NE(stream, nullptr);
    auto first = stream->read(2000);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[1], device::kStateReportType);
    EXPECT_EQ((*first)[2], 2);  // level 3, counted from 0 in the report
    EXPECT_EQ(mouse.live().level, 2);
    auto tilt = stream->read(2000);
    ASSERT_TRUE(tilt);
    EXPECT_EQ(device::DecodeEventReport(*tilt), (device::EventReport{.held = false, .tiltSteps = 2}));
    auto profile = stream->read(2000);
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)[5], 1);
    auto raw = stream->read(2000);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x0B, 0x0B, 0x00}));
    EXPECT_FALSE(stream->read(100)) << "each step is sent once";
  }
  std::filesystem::remove(file);
  platform::VirtualClock clock;
  EXPECT_THROW(makeSimBackend("short9:input=/nonexistent/taps.txt", clock), SimSetupError);
}

}  // namespace
}  // namespace qkal::sim
