#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace qkal::app {
namespace {

TEST(CommandLine, SwitchesIgnoreCaseAndBothSpellings) {
    struct Case {
        std::vector<std::string> args;
        bool close, hide;
        std::optional<std::string> lang;
    };
    const Case cases[] = {
        {{"qkal-config"}, false, false, std::nullopt},
        {{"qkal-config", "/CLOSE"}, true, false, std::nullopt},
        {{"qkal-config", "--close", "/hide"}, true, true, std::nullopt},
        {{"qkal-config", "/Hide"}, false, true, std::nullopt},
        {{"qkal-config", "/LANGID=1041"}, false, false, "1041"},
        {{"qkal-config", "--langid="}, false, false, ""},
        {{"qkal-config", "/langid=AbC"}, false, false, "abc"},
        // Only whole arguments count: "/closed" and "/hid" are ignored.
        {{"/closed", "/hid", "close", "-hide"}, false, false, std::nullopt},
        // The program path itself is compared too.
        {{"/close"}, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const CommandLine cmd = parseCommandLine(c.args);
        EXPECT_EQ(cmd.close, c.close) << c.args.back();
        EXPECT_EQ(cmd.hide, c.hide) << c.args.back();
        EXPECT_EQ(cmd.langId, c.lang) << c.args.back();
    }
}

TEST(CommandLine, SimulateAndTraceKeepTheirCaseAndOverrideTheEnvironment) {
    CommandLine cmd = parseCommandLine({"x", "--simulate=long64:state=/Tmp/A.bin", "--TRACE=/Tmp/T.txt"}, "short9", "env");
    EXPECT_EQ(cmd.simulate, "long64:state=/Tmp/A.bin");
    EXPECT_EQ(cmd.traceFile, "/Tmp/T.txt");
    cmd = parseCommandLine({"x"}, "short9", "/tmp/t");
    EXPECT_EQ(cmd.simulate, "short9");
    EXPECT_EQ(cmd.traceFile, "/tmp/t");
}

}  // namespace
}  // namespace qkal::app
