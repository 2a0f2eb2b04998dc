// Names from files reach the terminal with their control characters escaped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/CliContext.h"
#include "cli/MacroFileCommands.h"
#include "cli/RunCommandLine.h"
#include "cli/TerminalText.h"
#include "macro/MacroFile.h"

namespace qkal::cli {
namespace {

TEST(TerminalText, EscapesEveryControlCharacterAndKeepsTheRest) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"Jump", "Jump"},
      {u"a\nb\rc\td", "a\\nb\\rc\\td"},
      {u"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {u"\x1b[2J", "\\x1B[2J"},
      {std::u16string(u"x\0y", 3), "x\\x00y"},
      {u"del\x7f", "del\\x7F"},
      {u"c1\x9b"
       u"31m",
       "c1\\u009B31m"},
      {u"Sprung über 日本 \U0001F600", "Sprung über 日本 \U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalText(c.in), c.out);
}

TEST(TerminalText, MacroShowPrintsAnEscapeSequenceInANameAsText) {
  const auto file = std::filesystem::temp_directory_path() / ("qkal_terminal_" + std::to_string(::getpid()) + ".mf");
  const std::vector<macro::MacroItem> items{macro::MakeMacroItem({0x83, 0x2C}), macro::MakeMacroItem({0x84, 0x2C})};
  ASSERT_EQ(macro::SaveMacroFile(file, u"\x1b]0;owned\x07\x1b[2J", 9, items), macro::MacroFileStatus::Ok);
  CliContext ctx;
  const std::string out = testing::runCommandLine(ctx, [&](CLI::App& app) { registerMacroFileCommands(app, ctx); },
                                                  {"macro", "show", file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
  EXPECT_NE(out.find("name\t\\x1B]0;owned\\x07\\x1B[2J\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qkal::cli
