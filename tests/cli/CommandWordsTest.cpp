// The run-mode words the macro commands and the button grammar share.
#include <gtest/gtest.h>

#include "cli/CommandWords.h"

namespace qkal::cli {
namespace {

TEST(CommandWords, RunModeWordsRoundTripAndOtherCodesReadAsOnce) {
  for (const device::MacroRunMode mode :
       {device::MacroRunMode::OneTime, device::MacroRunMode::Loop, device::MacroRunMode::Firekey})
    EXPECT_EQ(runModeFromWord(runModeWord(mode)), mode) << runModeWord(mode);
  EXPECT_STREQ(runModeWord(device::kFnMacroLoop), "loop");
  EXPECT_STREQ(runModeWord(device::kFnMacroFirekey), "fire");
  for (const int other : {0, 7, 11, 255, -1}) EXPECT_STREQ(runModeWord(other), "once") << other;
  for (const char* word : {"", "Loop", "fire ", "onetime", "8"}) EXPECT_FALSE(runModeFromWord(word)) << word;
}

}  // namespace
}  // namespace qkal::cli
