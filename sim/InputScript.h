#pragma once
// Timed changes made on a simulated mouse, read from a text file (the device option input=PATH),
// so that the reports a real mouse sends when it is used can be shown without hardware:
//
//   # a comment; blank lines are ignored
//   AT ACTION [VALUE]
//
// AT is the time in milliseconds after the mouse's input reports were first opened; the times
// never decrease. Each line sends one input report:
//   level N      the mouse switches to level N (1..5): state report
//   profile N    the mouse switches to profile N (1..5): state report
//   lift N       the lift value becomes N (0..65535): state report
//   snap on|off  angle snapping: state report
//   scroll on|off  scroll-to-change-sensitivity mode: state report
//   state        the current state report again
//   tilt N       wheel tilt of N steps (-128..127): event report
//   held on|off  the held (touch) bit: event report
//   report HEX   these bytes as they are, report ID first ("report 0b 0b 00 ...")
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::sim {

struct InputStep {
  enum class Action { Level, Profile, Lift, Snap, Scroll, State, Tilt, Held, Report };
  int64_t atMs = 0;
  Action action = Action::State;
  int value = 0;               // level and profile from 0; on/off as 1/0
  std::vector<uint8_t> bytes;  // Report only
  friend bool operator==(const InputStep&, const InputStep&) = default;
};

// Parses the text of an input file; `name` names it in errors. Throws SimSetupError
// "input file NAME line N: ..." for an unknown action, a missing, extra or out-of-range value, a
// malformed time or a time earlier than the line before.
std::vector<InputStep> parseInputScript(std::string_view text, const std::string& name);

// Reads and parses an input file. Throws SimSetupError when it cannot be read or parsed.
std::vector<InputStep> loadInputScript(const std::string& path);

}  // namespace qkal::sim
