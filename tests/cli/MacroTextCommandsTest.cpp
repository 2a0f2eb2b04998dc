#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "cli/CliContext.h"
#include "cli/MacroTextCommands.h"
#include "cli/RunCommandLine.h"
#include "labels/ButtonText.h"
#include "settings/Format.h"
#include "settings/Strings.h"

namespace qkal::cli {
namespace {

// Runs one command line through the macro text commands and returns what it printed.
std::string run(std::vector<std::string> args, int languageId = 1033) {
  CliContext ctx;
  ctx.languageId = languageId;
  return testing::runCommandLine(
      ctx, [&](CLI::App& app) { registerMacroTextCommands(app, ctx); }, args);
}

TEST(DescribeButtonCommand, PrintsTheRecordsTextFromDecimalOrHexBytes) {
  EXPECT_EQ(run({"describe-button", "15", "20", "30", "0x02"}), "DPI firekey\n[X:1000 , Y:1500]\nRight click\n");
  EXPECT_EQ(run({"describe-button", "0x24", "2", "0", "0"}), "Profile 3\n");
  EXPECT_EQ(run({"describe-button", "5", "0x12", "4", "0"}), "Ctrl + Shift + A\n");
  EXPECT_THROW(run({"describe-button", "5", "256", "4", "0"}), UsageError);
  EXPECT_THROW(run({"describe-button", "5", "x", "4", "0"}), UsageError);
  EXPECT_THROW(run({"describe-button", "5", "1"}), CLI::ParseError);
}

TEST(MacroDecodeCommand, PrintsOneLinePerItemAndReportsWhereItStopped) {
  EXPECT_EQ(run({"macro", "decode", "83", "04", "880a", "80ffff0100", "00", "33"}),
            "83 04\tPress & hold Keyboard  A\n"
            "88 0a\tWait 10 ms\n"
            "80 ff ff 01 00\tMouse Movement (-1 , 1)\n");
  // A key name with a line break stays on its item's line.
  EXPECT_EQ(run({"macro", "decode", "8388"}), "83 88\tPress & hold Keyboard  カタカナ ひらがな\n");
  EXPECT_THROW(run({"macro", "decode", "83", "04", "d0"}), CommandError);
  EXPECT_THROW(run({"macro", "decode", "83", "04", "80", "01"}), CommandError);
  EXPECT_THROW(run({"macro", "decode", "8"}), UsageError);
}

TEST(TextCommands, TakeTheTextsOfTheChosenLanguage) {
  const auto languageFile = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "language.ini";
  ASSERT_TRUE(std::filesystem::exists(languageFile)) << languageFile;
  const auto japanese = settings::StringTable::load(1041, languageFile);
  const std::u16string expected = labels::ButtonText({27, 1, 5, 3}, japanese);
  ASSERT_NE(expected, labels::ButtonText({27, 1, 5, 3}));  // the section translates these names
  EXPECT_EQ(run({"describe-button", "27", "1", "5", "3"}, 1041), toUtf8(expected) + "\n");

  const std::string wait = run({"macro", "decode", "88", "0a"}, 1041);
  EXPECT_EQ(wait,
            "88 0a\t" + toUtf8(settings::formatTemplate(japanese.text(settings::StringFamily::Macro, 5), 10)) + "\n");
  EXPECT_NE(wait, run({"macro", "decode", "88", "0a"}));
}

}  // namespace
}  // namespace qkal::cli
