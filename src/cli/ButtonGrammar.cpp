#include "cli/ButtonGrammar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/CliContext.h"
#include "cli/CommandWords.h"
#include "device/ButtonFunctions.h"
#include "settings/KeyTables.h"

namespace qkal::cli {

namespace {

using device::ButtonRecord;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void expectCount(const std::vector<std::string>& w, size_t min, size_t max, const std::string& usage) {
  if (w.size() < min || w.size() > max) throw UsageError("usage: " + usage);
}

uint8_t byteValue(const std::string& text, const std::string& what) {
  const auto v = parseNumber(text);
  if (!v || *v > 0xFF) throw UsageError(what + " must be a number from 0 to 255, not \"" + text + "\"");
  return static_cast<uint8_t>(*v);
}

uint8_t mouseMask(const std::string& text) {
  static constexpr std::pair<const char*, uint8_t> kButtons[] = {{"left", device::kMouseLeft},
                                                                 {"right", device::kMouseRight},
                                                                 {"middle", device::kMouseWheelClick},
                                                                 {"back", device::kMouseBackward},
                                                                 {"forward", device::kMouseForward}};
  uint8_t mask = 0;
  size_t from = 0;
  const std::string t = lower(text);
  while (from <= t.size()) {
    const size_t plus = t.find('+', from);
    const std::string part = t.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    bool found = false;
    for (const auto& [name, bit] : kButtons)
      if (part == name) {
        mask |= bit;
        found = true;
      }
    if (!found)
      throw UsageError("mouse buttons are left, right, middle, back, forward joined by '+', not \"" + text + "\"");
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  return mask;
}

std::optional<uint8_t> keyUsage(const std::string& name) {
  if (const auto v = parseNumber(name); v && *v <= 0xFF) return static_cast<uint8_t>(*v);
  const std::string wanted = lower(name);
  for (const auto& entry : settings::keyNameTable())
    if (entry.usage >= 0 && entry.usage <= 0xFF && lower(toUtf8(entry.name)) == wanted)
      return static_cast<uint8_t>(entry.usage);
  return std::nullopt;
}

ButtonRecord key(const std::vector<std::string>& w) {
  if (w.size() < 2) throw UsageError("usage: key [ctrl+][shift+][alt+][win+]NAME");
  std::string text = w[1];
  for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];  // names with blanks
  static constexpr std::pair<const char*, uint8_t> kModifiers[] = {
      {"ctrl+", 0x01}, {"shift+", 0x02}, {"alt+", 0x04}, {"win+", 0x08}};
  uint8_t modifiers = 0;
  for (bool again = true; again;) {
    again = false;
    for (const auto& [prefix, bit] : kModifiers) {
      const std::string p = prefix;
      if (text.size() > p.size() && lower(text.substr(0, p.size())) == p) {
        modifiers |= bit;
        text = text.substr(p.size());
        again = true;
      }
    }
  }
  const auto usage = keyUsage(text);
  if (!usage) throw UsageError("unknown key name \"" + text + "\" (see qkalctl keys)");
  return device::Key(modifiers, *usage);
}

ButtonRecord consumer(const std::vector<std::string>& w) {
  if (w.size() < 2) throw UsageError("usage: consumer USAGE");
  std::string text = w[1];
  for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
  if (const auto v = parseNumber(text); v && *v <= 0xFFFF) return device::ConsumerKey(static_cast<uint16_t>(*v));
  for (const auto& entry : settings::consumerKeyTable())
    if (lower(toUtf8(entry.name)) == lower(text)) return device::ConsumerKey(static_cast<uint16_t>(entry.usage));
  throw UsageError("unknown consumer key \"" + text + "\" (a name of the consumer key table or a usage number)");
}

ButtonRecord macroRecord(const std::vector<std::string>& w, const device::DeviceSettings& s) {
  expectCount(w, 2, 3, "macro SLOT [once|loop|fire]");
  const auto v = parseNumber(w[1]);
  if (!v || *v < 1 || *v > device::kMacroSlotCount)
    throw UsageError("SLOT must be a number from 1 to 80, not \"" + w[1] + "\"");
  const device::MacroSlot& slot = s.macroSlots[static_cast<size_t>(*v - 1)];
  if (slot.start == 0) throw UsageError("macro slot " + w[1] + " is empty");
  device::MacroRunMode mode = device::RunModeFromByte(slot.mode);
  if (w.size() == 3) {
    const auto word = runModeFromWord(lower(w[2]));
    if (!word) throw UsageError("the macro mode is once, loop or fire, not \"" + w[2] + "\"");
    mode = *word;
  }
  return device::Macro(mode, slot.dataAddress);
}

}  // namespace

ButtonRecord parseButtonFunction(const std::vector<std::string>& words, const device::DeviceSettings& s) {
  if (words.empty()) throw UsageError("FUNCTION is missing");
  const std::string f = lower(words[0]);
  const auto& w = words;
  if (f == "default") return expectCount(w, 1, 1, "default"), device::DefaultFunction();
  if (f == "none") return expectCount(w, 1, 1, "none"), device::NoFunction();
  if (f == "mouse")
    return expectCount(w, 2, 2, "mouse left|right|middle|back|forward[+...]"), device::MouseButtons(mouseMask(w[1]));
  if (f == "scroll" || f == "tilt") {
    expectCount(w, 2, 2, f == "scroll" ? "scroll up|down" : "tilt left|right");
    const std::string d = lower(w[1]);
    if (f == "scroll" && d == "up") return device::ScrollUp();
    if (f == "scroll" && d == "down") return device::ScrollDown();
    if (f == "tilt" && d == "left") return device::TiltLeft();
    if (f == "tilt" && d == "right") return device::TiltRight();
    throw UsageError(f == "scroll" ? "usage: scroll up|down" : "usage: tilt left|right");
  }
  if (f == "key") return key(w);
  if (f == "consumer") return consumer(w);
  if (f == "macro") return macroRecord(w, s);
  if (f == "dpi+") return expectCount(w, 1, 1, "dpi+"), device::SimpleFunction(device::kFnDpiUp);
  if (f == "dpi-") return expectCount(w, 1, 1, "dpi-"), device::SimpleFunction(device::kFnDpiDown);
  if (f == "dpi-loop") return expectCount(w, 1, 1, "dpi-loop"), device::SimpleFunction(device::kFnDpiLoop);
  if (f == "dpi-firekey") {
    expectCount(w, 3, 3, "dpi-firekey X Y (steps of 50 DPI)");
    return device::DpiFirekey(byteValue(w[1], "X"), byteValue(w[2], "Y"));
  }
  if (f == "lock-x") return expectCount(w, 1, 1, "lock-x"), device::LockXAxis();
  if (f == "lock-y") return expectCount(w, 1, 1, "lock-y"), device::LockYAxis();
  if (f == "fire") {
    expectCount(w, 4, 4, "fire BUTTONS INTERVAL_MS COUNT");
    const auto ms = parseNumber(w[2]);
    if (!ms || *ms < 10 || *ms > 2550 || *ms % 10 != 0)
      throw UsageError("INTERVAL_MS must be a multiple of 10 from 10 to 2550, not \"" + w[2] + "\"");
    return device::FireButton(mouseMask(w[1]), static_cast<uint8_t>(*ms / 10), byteValue(w[3], "COUNT"));
  }
  if (f == "profile-switch")
    return expectCount(w, 1, 1, "profile-switch"), device::SimpleFunction(device::kFnProfileSwitch);
  if (f == "profile") {
    expectCount(w, 2, 2, "profile N");
    const auto n = parseNumber(w[1]);
    if (!n || *n < 1 || *n > device::kMaxProfiles)
      throw UsageError("N must be a number from 1 to 5, not \"" + w[1] + "\"");
    return device::SelectProfile(static_cast<uint8_t>(*n - 1));
  }
  if (f == "raw") {
    expectCount(w, 5, 5, "raw F P1 P2 P3");
    return {byteValue(w[1], "F"), byteValue(w[2], "P1"), byteValue(w[3], "P2"), byteValue(w[4], "P3")};
  }
  throw UsageError("unknown button function \"" + words[0] + "\"");
}

namespace {

std::string maskWords(uint8_t mask) {
  static constexpr std::pair<uint8_t, const char*> kNames[] = {{device::kMouseLeft, "left"},
                                                               {device::kMouseRight, "right"},
                                                               {device::kMouseWheelClick, "middle"},
                                                               {device::kMouseBackward, "back"},
                                                               {device::kMouseForward, "forward"}};
  std::string out;
  for (const auto& [bit, name] : kNames)
    if (mask & bit) out += (out.empty() ? "" : "+") + std::string(name);
  return out;  // empty for no or unknown bits: the caller falls back to raw
}

std::string number(unsigned v) { return std::to_string(v); }

// "key " and the modifier words the grammar knows (the left-hand modifiers).
std::string keyPrefix(uint8_t modifiers) {
  std::string text = "key ";
  static constexpr std::pair<uint8_t, const char*> kMods[] = {
      {0x01, "ctrl+"}, {0x02, "shift+"}, {0x04, "alt+"}, {0x08, "win+"}};
  for (const auto& [bit, word] : kMods)
    if (modifiers & bit) text += word;
  return text;
}

// The readable words, not yet checked against the parser.
std::string readableWords(const device::ButtonRecord& r, const device::DeviceSettings& s) {
  using device::ButtonKind;
  const device::ButtonFunction f = device::DecodeButton(r);
  switch (f.kind) {
    case ButtonKind::Simple:
      switch (r.function) {
        case device::kFnDefault:
          return "default";
        case device::kFnNoFunction:
          return "none";
        case device::kFnDpiUp:
          return "dpi+";
        case device::kFnDpiDown:
          return "dpi-";
        case device::kFnDpiLoop:
          return "dpi-loop";
        case device::kFnProfileSwitch:
          return "profile-switch";
        default:
          return {};
      }
    case ButtonKind::MouseButtons:
      return "mouse " + maskWords(f.buttons);
    case ButtonKind::Wheel:
      if (f.buttons != 0) return {};
      return f.wheel == 1 ? "scroll up" : f.wheel == -1 ? "scroll down" : std::string();
    case ButtonKind::Key: {
      const std::string text = keyPrefix(f.modifiers);
      const auto name = settings::keyName(f.usage);
      const std::string word = name ? toUtf8(*name) : std::string();
      // Names with line feeds or leading blanks do not survive the cut into words: the number does.
      if (!word.empty() && word.find_first_of("\n\r\t") == std::string::npos && word.front() != ' ' &&
          word.back() != ' ')
        return text + word;
      return text + number(f.usage);
    }
    case ButtonKind::Consumer: {
      for (const auto& entry : settings::consumerKeyTable())
        if (entry.usage == f.usage) return "consumer " + toUtf8(entry.name);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(f.usage));
      return std::string("consumer ") + hex;
    }
    case ButtonKind::Macro:
      for (size_t i = 0; i < s.macroSlots.size(); ++i)
        if (s.macroSlots[i].start != 0 && s.macroSlots[i].dataAddress == f.address)
          return "macro " + number(static_cast<unsigned>(i + 1)) + " " + runModeWord(f.mode);
      return "default";
    case ButtonKind::TiltLeft:
      return "tilt left";
    case ButtonKind::TiltRight:
      return "tilt right";
    case ButtonKind::DpiFirekey:
      return f.buttons == 0 ? "dpi-firekey " + number(f.xStep) + " " + number(f.yStep) : std::string();
    case ButtonKind::LockXAxis:
      return f.buttons == 0 ? "lock-x" : std::string();
    case ButtonKind::LockYAxis:
      return f.buttons == 0 ? "lock-y" : std::string();
    case ButtonKind::FireButton:
      return "fire " + maskWords(f.buttons) + " " + number(f.interval * 10u) + " " + number(f.repeats);
    case ButtonKind::Profile:
      return "profile " + number(f.profile + 1u);
    default:
      return {};
  }
}

}  // namespace

std::string formatButtonFunction(const device::ButtonRecord& record, const device::DeviceSettings& settings) {
  const std::string words = readableWords(record, settings);
  if (words == "default" && record.function != device::kFnDefault) return words;  // a macro no slot holds
  auto givesRecord = [&](const std::string& candidate) {
    try {
      return !candidate.empty() && parseButtonFunction(splitWords(candidate), settings) == record;
    } catch (const UsageError&) {
      return false;
    }
  };
  if (givesRecord(words)) return words;
  // A key whose name another usage shares (or that the cut into words changes): its number.
  if (const device::ButtonFunction f = device::DecodeButton(record); f.kind == device::ButtonKind::Key) {
    if (const std::string numbered = keyPrefix(f.modifiers) + number(f.usage); givesRecord(numbered)) return numbered;
  }
  return "raw " + number(record.function) + " " + number(record.p1) + " " + number(record.p2) + " " + number(record.p3);
}

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t from = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > from) words.emplace_back(text.substr(from, i - from));
  }
  return words;
}

}  // namespace qkal::cli
