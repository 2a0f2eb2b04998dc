#include "app/CommandLine.h"

#include <cctype>
#include <string_view>

namespace qkal::app {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value after `prefix` when `arg` starts with it (compared without regard to case).
std::optional<std::string> valueAfter(const std::string& arg, std::string_view prefix) {
  if (arg.size() < prefix.size() || lower(std::string_view(arg).substr(0, prefix.size())) != prefix)
    return std::nullopt;
  return arg.substr(prefix.size());
}

// Qt's command-line options (QGuiApplication, QApplication, the X11 platform), taken by Qt
// when the application object is created. The first group takes a value, given as the next
// argument or after '='.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon",  "qwindowtitle",
    "display",  "geometry",           "style",         "stylesheet", "session",         "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments a Qt option at args[i] takes (itself and its value); 0 when it is none.
size_t qtOptionLength(const std::vector<std::string>& args, size_t i) {
  std::string_view a = args[i];
  if (a.size() < 2 || a[0] != '-') return 0;
  a.remove_prefix(a[1] == '-' ? 2 : 1);
  const size_t eq = a.find('=');
  const std::string_view name = a.substr(0, eq);
  for (std::string_view o : kQtOptionsWithValue) {
    if (name != o) continue;
    if (eq != std::string_view::npos) return 1;
    return i + 1 < args.size() ? 2 : 1;
  }
  for (std::string_view f : kQtFlags)
    if (a == f) return 1;
  return 0;
}

}  // namespace

std::string helpText() {
  return "Usage: qkal-config [OPTION...]\n"
         "Configuration of the KORVEN Q-KAL10/20 mice.\n"
         "\n"
         "  /close, --close        end the running qkal-config; this start opens nothing\n"
         "  /hide, --hide          start in the notification area (a second start then\n"
         "                         ends silently instead of showing the window)\n"
         "  /langid=N, --langid=N  use language N (1033 English, 1041 Japanese, ...) from\n"
         "                         now on; it is stored in set.ini\n"
         "  --simulate=DEVICES     use simulated mice instead of the attached ones, e.g.\n"
         "                         long64, short9 or \"short9;long64\" (also QKAL_SIMULATE)\n"
         "  --trace=FILE           append every HID operation to FILE (also QKAL_TRACE)\n"
         "  --status               print the state of the running qkal-config\n"
         "  --help                 print this help and end\n"
         "  --version              print the version and end\n"
         "\n"
         "The switches ignore case. Qt's own options (-platform NAME, -style NAME, ...) are\n"
         "passed to Qt. The command-line tool is qkalctl (qkalctl --help).\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& simulateEnv,
                             const std::string& traceEnv) {
  CommandLine out;
  out.simulate = simulateEnv;
  out.traceFile = traceEnv;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string l = lower(arg);
    if (l == "/close" || l == "--close") {
      out.close = true;
    } else if (l == "/hide" || l == "--hide") {
      out.hide = true;
    } else if (l == "--status") {
      out.status = true;
    } else if (auto v = valueAfter(arg, "/langid="); v) {
      out.langId = lower(*v);
    } else if (auto v2 = valueAfter(arg, "--langid="); v2) {
      out.langId = lower(*v2);
    } else if (auto s = valueAfter(arg, "--simulate="); s) {
      out.simulate = *s;
    } else if (auto t = valueAfter(arg, "--trace="); t) {
      out.traceFile = *t;
    } else if (l == "--help" || l == "-h" || l == "/?" || l == "/help") {
      out.help = true;
    } else if (l == "--version" || l == "/version") {
      out.version = true;
    } else if (i == 0) {
      // The program path.
    } else if (const size_t n = qtOptionLength(args, i); n > 0) {
      i += n - 1;
    } else {
      out.unknown.push_back(arg);
    }
  }
  return out;
}

}  // namespace qkal::app
