// qkalctl keys and qkalctl scancode, in-process with the language file beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/RunCommandLine.h"
#include "cli/TextCommands.h"

namespace qkal::cli {
namespace {

std::string run(std::vector<std::string> args, int languageId = 1033) {
  CliContext ctx;
  ctx.languageId = languageId;
  return testing::runCommandLine(
      ctx, [&](CLI::App& app) { registerTextCommands(app, ctx); }, args);
}

TEST(KeyCommands, ScanCodeShowsTheUsageAndItsName) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"0xe01c", "scan code 0xe01c: usage 0x58 (88) Keypad Enter\n"},
      {"30", "scan code 0x1e: usage 0x04 (4) A\n"},
      {"0x2b", "scan code 0x2b: usage 0x31 (49) ]\n"},
      {"0x70", "scan code 0x70: no usage (0)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run({"scancode", c.code}), c.expected) << c.code;
  EXPECT_THROW(run({"scancode", "zz"}), UsageError);
  EXPECT_THROW(run({"scancode", "0x100000000"}), UsageError);
}

TEST(KeyCommands, KeysListsEveryKeyOnOneLineAndLocalisedConsumerNames) {
  const std::string en = run({"keys"});
  EXPECT_NE(en.find("0x04   0x001e  A\n"), std::string::npos);
  EXPECT_NE(en.find("0x88   -       カタカナ\\nひらがな\n"), std::string::npos);
  EXPECT_NE(en.find("0x00e9    Volume +\n"), std::string::npos);
  // Header, 114 keys, blank line, header, 14 consumer keys.
  EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), 1 + 114 + 1 + 1 + 14);

  const std::string ja = run({"keys"}, 1041);
  EXPECT_NE(ja.find("0x00e9    音量 +\n"), std::string::npos);
  EXPECT_NE(ja.find("0x04   0x001e  A\n"), std::string::npos);  // key names are not localised
}

}  // namespace
}  // namespace qkal::cli
