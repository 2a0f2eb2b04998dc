#pragma once
// The command line of qkal-config. Each argument is compared after lower-casing it:
//   "/close"  (or "--close")   ends the running instance; this start opens nothing
//   "/hide"   (or "--hide")    starts in the notification area; a second start ends silently
//   "/langid=N" ("--langid=N") writes N as the language of set.ini before it is read
// and, for development and bug reports, --simulate=DEVICES and --trace=FILE (also taken from
// QKAL_SIMULATE and QKAL_TRACE), and --status (prints the running instance's state);
// --help and --version print and end. Qt's own options (-platform NAME, -style NAME, ...) are
// left to Qt. The program path is compared like every argument but never reported; any other
// argument is reported as unknown.
#include <optional>
#include <string>
#include <vector>

namespace qkal::app {

struct CommandLine {
  bool close = false;
  bool hide = false;
  bool status = false;
  std::optional<std::string> langId;  // the text after "/langid=", lower-cased
  std::string simulate;
  std::string traceFile;
  bool help = false;
  bool version = false;
  std::vector<std::string> unknown;  // arguments that are no option of ours nor of Qt
};

// What --help prints.
std::string helpText();

// `args` as the process received them (the first is the program path). `simulateEnv` and
// `traceEnv` are the values of QKAL_SIMULATE and QKAL_TRACE (empty when unset); the options
// take precedence over them.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& simulateEnv = {},
                             const std::string& traceEnv = {});

}  // namespace qkal::app
