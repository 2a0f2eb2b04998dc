#include <QtCore/QProcess>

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
      // Only whole arguments count: "/closed" and "/hid" are no switches.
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
  CommandLine cmd =
      parseCommandLine({"x", "--simulate=long64:state=/Tmp/A.bin", "--TRACE=/Tmp/T.txt"}, "short9", "env");
  EXPECT_EQ(cmd.simulate, "long64:state=/Tmp/A.bin");
  EXPECT_EQ(cmd.traceFile, "/Tmp/T.txt");
  cmd = parseCommandLine({"x"}, "short9", "/tmp/t");
  EXPECT_EQ(cmd.simulate, "short9");
  EXPECT_EQ(cmd.traceFile, "/tmp/t");
}

TEST(CommandLine, UnknownArgumentsAreCollectedButNotTheProgramPathNorQtsOptions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> unknown;
  };
  const Case cases[] = {
      {{"/weird/path/qkal-config", "--hide"}, {}},
      {{"x", "/closed", "/hid", "close", "-hide"}, {"/closed", "/hid", "close", "-hide"}},
      {{"x", "--simulate", "long64"}, {"--simulate", "long64"}},  // the value belongs after '='
      {{"x", "-platform", "offscreen", "--style=fusion", "-reverse", "--verbose"}, {"--verbose"}},
      {{"x", "-display"}, {}},  // a Qt option missing its value is Qt's to report
  };
  for (const Case& c : cases) EXPECT_EQ(parseCommandLine(c.args).unknown, c.unknown) << c.args.back();
  EXPECT_TRUE(parseCommandLine({"x", "--HELP"}).help);
  EXPECT_TRUE(parseCommandLine({"x", "/?"}).help);
  EXPECT_TRUE(parseCommandLine({"x", "--version"}).version);
}

// The program itself: help and version print and end without a window or a display; an unknown
// option ends with an error instead of opening the window.
TEST(CommandLine, ProgramPrintsHelpAndVersionAndRefusesUnknownOptions) {
  auto run = [](const QStringList& args, QByteArray* out, QByteArray* err) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QKAL_CONFIG_EXE), args);
    EXPECT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
    *out = p.readAllStandardOutput();
    *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  QByteArray out, err;
  ASSERT_EQ(run({QStringLiteral("--help")}, &out, &err), 0);
  for (const char* option : {"/close", "/hide", "/langid=", "--simulate=", "--trace=", "--version"})
    EXPECT_TRUE(out.contains(option)) << option << " missing from:\n" << out.toStdString();

  ASSERT_EQ(run({QStringLiteral("--version")}, &out, &err), 0);
  EXPECT_TRUE(out.startsWith("qkal-config ")) << out.toStdString();
  EXPECT_GT(out.trimmed().size(), QByteArray("qkal-config ").size());

  EXPECT_EQ(run({QStringLiteral("--simulate=long64"), QStringLiteral("--bogus")}, &out, &err), 2);
  EXPECT_TRUE(err.contains("unknown option --bogus")) << err.toStdString();
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
}  // namespace qkal::app
