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
  if (arg.size() < prefix.size() || lower(std::string_view(arg).substr(0, prefix.size())) != prefix) return std::nullopt;
  return arg.substr(prefix.size());
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& simulateEnv,
                             const std::string& traceEnv) {
  CommandLine out;
  out.simulate = simulateEnv;
  out.traceFile = traceEnv;
  for (const std::string& arg : args) {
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
    }
  }
  return out;
}

}  // namespace qkal::app
