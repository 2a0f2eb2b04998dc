#include "sim/InputScript.h"

#include <fstream>
#include <sstream>

#include "base/Hex.h"
#include "sim/DeviceSetup.h"

namespace qkal::sim {

namespace {

constexpr size_t kLongestFile = 1 << 20;
constexpr int64_t kLatestMs = 24LL * 3600 * 1000;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

class LineParser {
 public:
  LineParser(const std::string& name, size_t number) : name_(name), number_(number) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw SimSetupError("input file " + name_ + " line " + std::to_string(number_) + ": " + what);
  }

  int64_t number(std::string_view text, int64_t min, int64_t max, const char* what) const {
    const std::string original(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const auto n = parseNumber(text);
    bool good = n && *n <= static_cast<uint64_t>(kLatestMs);
    const int64_t v = good ? (negative ? -static_cast<int64_t>(*n) : static_cast<int64_t>(*n)) : 0;
    good = good && v >= min && v <= max;
    if (!good)
      fail(std::string(what) + " \"" + original + "\" is not a number from " + std::to_string(min) + " to " +
           std::to_string(max));
    return v;
  }

  int onOff(std::string_view text) const {
    if (text == "on") return 1;
    if (text == "off") return 0;
    fail("expected on or off, not \"" + std::string(text) + "\"");
  }

 private:
  const std::string& name_;
  size_t number_;
};

}  // namespace

std::vector<InputStep> parseInputScript(std::string_view text, const std::string& name) {
  std::vector<InputStep> steps;
  size_t lineNumber = 0;
  int64_t last = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto w = words(line);
    if (w.empty()) continue;
    const LineParser p(name, lineNumber);
    if (w.size() < 2) p.fail("expected a time and an action");
    InputStep step;
    step.atMs = p.number(w[0], 0, kLatestMs, "the time");
    if (step.atMs < last) p.fail("the time " + std::to_string(step.atMs) + " is earlier than the line before");
    last = step.atMs;
    const std::string_view action = w[1];
    using A = InputStep::Action;
    size_t values = 1;
    if (action == "level" || action == "profile") {
      step.action = action == "level" ? A::Level : A::Profile;
      if (w.size() > 2)
        step.value = static_cast<int>(p.number(w[2], 1, 5, action == "level" ? "the level" : "the profile")) - 1;
    } else if (action == "lift") {
      step.action = A::Lift;
      if (w.size() > 2) step.value = static_cast<int>(p.number(w[2], 0, 0xFFFF, "the lift value"));
    } else if (action == "snap" || action == "scroll" || action == "held") {
      step.action = action == "snap" ? A::Snap : action == "scroll" ? A::Scroll : A::Held;
      if (w.size() > 2) step.value = p.onOff(w[2]);
    } else if (action == "tilt") {
      step.action = A::Tilt;
      if (w.size() > 2) step.value = static_cast<int>(p.number(w[2], -128, 127, "the tilt"));
    } else if (action == "state") {
      step.action = A::State;
      values = 0;
    } else if (action == "report") {
      step.action = A::Report;
      std::string hex;
      for (size_t i = 2; i < w.size(); ++i) hex += std::string(w[i]) + " ";
      const auto bytes = parseHex(hex);
      if (!bytes || bytes->empty()) p.fail("expected the report's bytes as hex pairs after \"report\"");
      if (bytes->size() > 1024) p.fail("a report of more than 1024 bytes");
      step.bytes = *bytes;
      values = w.size() - 2;
    } else {
      p.fail("unknown action \"" + std::string(action) +
             "\" (expected level, profile, lift, snap, scroll, state, tilt, held or report)");
    }
    if (w.size() < 2 + values) p.fail("\"" + std::string(action) + "\" needs a value");
    if (w.size() > 2 + values) p.fail("too many values for \"" + std::string(action) + "\"");
    steps.push_back(std::move(step));
  }
  return steps;
}

std::vector<InputStep> loadInputScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimSetupError("input file " + path + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().size() > kLongestFile) throw SimSetupError("input file " + path + " is larger than 1 MiB");
  return parseInputScript(text.str(), path);
}

}  // namespace qkal::sim
