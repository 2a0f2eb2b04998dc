#include "cli/ConfigFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/ButtonGrammar.h"
#include "cli/CliContext.h"
#include "cli/CommandWords.h"
#include "device/Models.h"
#include "macro/DeviceMacroStore.h"

namespace qkal::cli {

namespace {

using nlohmann::json;

// ---- where a value is --------------------------------------------------------------------------

// Walks a text that nlohmann::json accepted, so it only has to skip values, not check them.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  size_t locate(const std::vector<std::string>& tokens) {
    whitespace();
    size_t found = i_;
    for (const std::string& token : tokens) {
      whitespace();
      found = i_;
      if (!enter(token)) return found;
    }
    whitespace();
    return i_;
  }

 private:
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  void whitespace() {
    while (i_ < t_.size() && std::strchr(" \t\r\n", t_[i_]) != nullptr && t_[i_] != '\0') ++i_;
  }
  void skipString() {
    ++i_;  // the opening quote
    while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
    ++i_;
  }
  std::string readString() {
    const size_t from = i_;
    skipString();
    if (i_ > t_.size()) return {};
    try {
      return json::parse(t_.substr(from, i_ - from)).get<std::string>();
    } catch (const json::exception&) {
      return {};
    }
  }
  void skipValue() {
    whitespace();
    const char c = peek();
    if (c == '"') return skipString();
    if (c == '{' || c == '[') {
      int depth = 0;
      while (i_ < t_.size()) {
        const char d = t_[i_];
        if (d == '"') {
          skipString();
          continue;
        }
        ++i_;
        if (d == '{' || d == '[') ++depth;
        if ((d == '}' || d == ']') && --depth == 0) return;
      }
      return;
    }
    while (i_ < t_.size() && std::strchr(",}] \t\r\n", t_[i_]) == nullptr) ++i_;
  }
  // Moves to the member `token` of the object or the element of the array at i_; false when
  // there is none (i_ is then somewhere inside the container).
  bool enter(const std::string& token) {
    if (peek() == '{') {
      ++i_;
      for (;;) {
        whitespace();
        if (peek() != '"') return false;
        const std::string key = readString();
        whitespace();
        if (peek() != ':') return false;
        ++i_;
        whitespace();
        if (key == token) return true;
        skipValue();
        whitespace();
        if (peek() != ',') return false;
        ++i_;
      }
    }
    if (peek() == '[') {
      const auto index = parseNumber(token);
      if (!index) return false;
      ++i_;
      for (uint64_t k = 0;; ++k) {
        whitespace();
        if (peek() == ']' || i_ >= t_.size()) return false;
        if (k == *index) return true;
        skipValue();
        whitespace();
        if (peek() != ',') return false;
        ++i_;
      }
    }
    return false;
  }

  std::string_view t_;
  size_t i_ = 0;
};

size_t lineAt(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// ---- reading the file ----------------------------------------------------------------------------

class Reader {
 public:
  Reader(std::string_view text, const std::string& path) : text_(text), path_(path) {}

  [[noreturn]] void fail(const std::string& pointer, const std::string& message) const {
    throw ConfigFileError(path_ + ":" + std::to_string(lineOfPointer(text_, pointer)) + ": " + message);
  }
  size_t line(const std::string& pointer) const { return lineOfPointer(text_, pointer); }

  // Refuses members other than `known` (a misspelt key would otherwise be ignored silently).
  void onlyKeys(const json& object, const std::string& pointer, std::initializer_list<const char*> known) const {
    for (const auto& member : object.items()) {
      const std::string& key = member.key();
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
        fail(pointer + "/" + key, "unknown key \"" + key + "\"");
    }
  }
  const json& object(const json& parent, const std::string& pointer) const {
    if (!parent.is_object()) fail(pointer, "expected an object");
    return parent;
  }
  const json& array(const json& value, const std::string& pointer, size_t maxSize, const std::string& what) const {
    if (!value.is_array()) fail(pointer, what + " must be an array");
    if (value.size() > maxSize) fail(pointer, what + " may hold at most " + std::to_string(maxSize) + " entries");
    return value;
  }
  int64_t integer(const json& value, const std::string& pointer, int64_t min, int64_t max,
                  const std::string& what) const {
    if (!value.is_number_integer()) fail(pointer, what + " must be a whole number");
    const int64_t v = value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                          ? INT64_MAX
                          : value.get<int64_t>();
    if (v < min || v > max)
      fail(pointer,
           what + " must be from " + std::to_string(min) + " to " + std::to_string(max) + ", not " + value.dump());
    return v;
  }
  std::string string(const json& value, const std::string& pointer, const std::string& what) const {
    if (!value.is_string()) fail(pointer, what + " must be a string");
    return value.get<std::string>();
  }
  std::u16string name(const json& value, const std::string& pointer, size_t maxUnits, const std::string& what) const {
    const std::u16string text = toUtf16(string(value, pointer, what));
    if (text.size() > maxUnits) fail(pointer, what + " may have at most " + std::to_string(maxUnits) + " characters");
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; }))
      fail(pointer, what + " may not hold control characters");
    return text;
  }

 private:
  std::string_view text_;
  const std::string& path_;
};

uint8_t dpiSteps(const Reader& r, const json& value, const std::string& pointer) {
  const int64_t dpi =
      r.integer(value, pointer, device::kDpiPerStep, int64_t{kMaxDpiSteps} * device::kDpiPerStep, "a DPI value");
  if (dpi % device::kDpiPerStep != 0) r.fail(pointer, "a DPI value must be a multiple of 50, not " + value.dump());
  return static_cast<uint8_t>(dpi / device::kDpiPerStep);
}

ConfigButton readButton(const Reader& r, const json& value, const std::string& pointer) {
  ConfigButton b;
  b.words = r.string(value, pointer, "a button function");
  b.line = r.line(pointer);
  const std::vector<std::string> words = splitWords(b.words);
  if (!words.empty() && words[0] == "macro") {
    if (words.size() < 2 || words.size() > 3) r.fail(pointer, "usage: macro SLOT [once|loop|fire]");
    const auto slot = parseNumber(words[1]);
    if (!slot || *slot < 1 || *slot > static_cast<uint64_t>(device::kMacroSlotCount))
      r.fail(pointer, "SLOT must be a number from 1 to 80, not \"" + words[1] + "\"");
    b.macro = true;
    b.macroSlot = static_cast<int>(*slot) - 1;
    if (words.size() == 3) {
      const auto mode = runModeFromWord(words[2]);
      if (!mode) r.fail(pointer, "the macro mode is once, loop or fire, not \"" + words[2] + "\"");
      b.macroMode = *mode;
    }
    return b;
  }
  try {
    // Macro slots are handled above: the grammar needs no mouse for the rest.
    static const device::DeviceSettings kNoMouse{};
    b.record = parseButtonFunction(words, kNoMouse);
  } catch (const UsageError& e) {
    r.fail(pointer, "button function \"" + b.words + "\": " + e.what());
  }
  // A raw macro record would run whatever the address holds on another mouse.
  const device::ButtonFunction f = device::DecodeButton(b.record);
  if (f.kind == device::ButtonKind::Macro)
    r.fail(pointer, "button function \"" + b.words + "\": a macro is named by its slot (macro SLOT), not by raw bytes");
  return b;
}

bool boolean(const Reader& r, const json& value, const std::string& pointer, const std::string& what) {
  if (!value.is_boolean()) r.fail(pointer, what + " must be true or false");
  return value.get<bool>();
}

ConfigProfile readProfile(const Reader& r, const json& value, const std::string& pointer, int version) {
  r.object(value, pointer);
  if (version >= 2)
    r.onlyKeys(value, pointer, {"name", "colour", "skip", "buttons"});
  else
    r.onlyKeys(value, pointer, {"name", "colour", "buttons"});
  ConfigProfile p;
  p.line = r.line(pointer);
  if (value.contains("name")) p.name = r.name(value["name"], pointer + "/name", kMaxConfigNameUnits, "a profile name");
  if (value.contains("colour")) {
    const std::string text = r.string(value["colour"], pointer + "/colour", "a colour");
    p.colour = parseColourText(text);
    if (!p.colour) r.fail(pointer + "/colour", "a colour is written #rrggbb, not \"" + text + "\"");
  }
  if (value.contains("skip")) p.skip = boolean(r, value["skip"], pointer + "/skip", "skip");
  if (value.contains("buttons")) {
    const json& buttons = r.array(value["buttons"], pointer + "/buttons", kMaxConfigButtons, "buttons");
    for (size_t k = 0; k < buttons.size(); ++k)
      p.buttons.push_back(readButton(r, buttons[k], pointer + "/buttons/" + std::to_string(k)));
  }
  return p;
}

ConfigMacro readMacro(const Reader& r, const json& value, const std::string& pointer) {
  r.object(value, pointer);
  r.onlyKeys(value, pointer, {"slot", "name", "mode", "instructions"});
  for (const char* key : {"slot", "name", "mode", "instructions"})
    if (!value.contains(key)) r.fail(pointer, std::string("a macro needs \"") + key + "\"");
  ConfigMacro m;
  m.slot =
      static_cast<int>(r.integer(value["slot"], pointer + "/slot", 1, device::kMacroSlotCount, "a macro slot")) - 1;
  m.name = r.name(value["name"], pointer + "/name", macro::kMacroNameUnits, "a macro name");
  const std::string mode = r.string(value["mode"], pointer + "/mode", "a macro mode");
  const auto runMode = runModeFromWord(mode);
  if (!runMode) r.fail(pointer + "/mode", "the macro mode is once, loop or fire, not \"" + mode + "\"");
  m.mode = *runMode;
  const json& instructions = r.array(value["instructions"], pointer + "/instructions", 0xFFFF, "instructions");
  for (size_t k = 0; k < instructions.size(); ++k) {
    const std::string at = pointer + "/instructions/" + std::to_string(k);
    const std::string hex = r.string(instructions[k], at, "an instruction");
    const auto bytes = parseHex(hex);
    macro::MacroItem item;
    if (!bytes || bytes->empty() || macro::MacroItemLength(*bytes, item) == macro::kMacroNoInstruction ||
        static_cast<size_t>(item.length) != bytes->size() || item.code[0] == macro::kOpEnd)
      r.fail(at, "\"" + hex + "\" is not one macro instruction in hexadecimal bytes (e.g. \"83 04\")");
    m.items.push_back(item);
  }
  if (macro::MacroSize(m.items) > 0xFFFF) r.fail(pointer + "/instructions", "the macro is longer than 65535 bytes");
  return m;
}

}  // namespace

size_t lineOfPointer(std::string_view text, std::string_view pointer) {
  std::vector<std::string> tokens;
  size_t from = 1;
  while (from <= pointer.size() && !pointer.empty()) {
    const size_t slash = pointer.find('/', from);
    std::string token(pointer.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    for (size_t at; (at = token.find("~1")) != std::string::npos;) token.replace(at, 2, "/");
    for (size_t at; (at = token.find("~0")) != std::string::npos;) token.replace(at, 2, "~");
    tokens.push_back(std::move(token));
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  return lineAt(text, Scanner(text).locate(tokens));
}

std::string colourText(const device::ProfileColour& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::optional<device::ProfileColour> parseColourText(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  const auto bytes = parseHex(text.substr(1));
  if (!bytes || bytes->size() != 3) return std::nullopt;
  return device::ProfileColour{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

ConfigFile parseConfigFile(std::string_view text, const std::string& path) {
  if (text.size() > kMaxConfigFileBytes)
    throw ConfigFileError(path + ": the file is larger than " + std::to_string(kMaxConfigFileBytes) + " bytes");
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // The byte position of the fault, counted from 1, gives the line; the reason follows the
    // library's "line L, column C: " prefix.
    std::string reason = e.what();
    if (const size_t column = reason.find("column "); column != std::string::npos)
      if (const size_t colon = reason.find(": ", column); colon != std::string::npos) reason = reason.substr(colon + 2);
    const size_t offset = e.byte == 0 ? 0 : e.byte - 1;
    throw ConfigFileError(path + ":" + std::to_string(lineAt(text, offset)) + ": not valid JSON: " + reason);
  } catch (const json::out_of_range& e) {
    // A number too large for a double ("1e600"). The library gives no position, but it names the
    // number between quotes: its first place in the text gives the line.
    std::string reason = e.what();
    if (const size_t close = reason.find("] "); close != std::string::npos) reason = reason.substr(close + 2);
    size_t line = 1;
    if (const size_t open = reason.find('\''), end = reason.rfind('\''); open != std::string::npos && end > open + 1) {
      if (const size_t at = text.find(reason.substr(open + 1, end - open - 1)); at != std::string_view::npos)
        line = lineAt(text, at);
    }
    throw ConfigFileError(path + ":" + std::to_string(line) + ": not valid JSON: " + reason);
  }
  const Reader r(text, path);
  r.object(root, "");
  if (!root.contains("format") || root["format"] != std::string(kConfigFormatName))
    r.fail(root.contains("format") ? "/format" : "", "not a qkal-config file (\"format\": \"qkal-config\" is missing)");
  if (!root.contains("version")) r.fail("", "the file has no \"version\"");
  const json& versionValue = root["version"];
  if (!versionValue.is_number_integer() || versionValue < kOldestConfigFormatVersion ||
      versionValue > kConfigFormatVersion)
    r.fail("/version", "version " + versionValue.dump() + " is not supported (this qkalctl reads versions " +
                           std::to_string(kOldestConfigFormatVersion) + " to " + std::to_string(kConfigFormatVersion) +
                           ")");
  ConfigFile f;
  f.version = versionValue.get<int>();
  // Each version knows its own keys: a key of a later version in an earlier file is a mistake.
  if (f.version >= 2)
    r.onlyKeys(root, "",
               {"format", "version", "mouse", "currentProfile", "currentLevel", "levels", "reportRate", "angleSnapping",
                "liftLevel", "liftValue", "enableFlags", "profiles", "macros"});
  else
    r.onlyKeys(root, "",
               {"format", "version", "mouse", "currentProfile", "currentLevel", "levels", "reportRate", "angleSnapping",
                "liftLevel", "liftValue", "profiles", "macros"});
  if (!root.contains("mouse")) r.fail("", "the file has no \"mouse\"");
  const json& mouse = r.object(root["mouse"], "/mouse");
  r.onlyKeys(mouse, "/mouse", {"model", "generation", "modelType"});
  if (!mouse.contains("generation")) r.fail("/mouse", "\"mouse\" needs \"generation\" (Short9 or Long64)");
  const std::string generation = r.string(mouse["generation"], "/mouse/generation", "the generation");
  if (generation == generationWord(device::Generation::Short9))
    f.generation = device::Generation::Short9;
  else if (generation == generationWord(device::Generation::Long64))
    f.generation = device::Generation::Long64;
  else
    r.fail("/mouse/generation", "the generation is Short9 or Long64, not \"" + generation + "\"");
  if (mouse.contains("model")) (void)r.string(mouse["model"], "/mouse/model", "the model");
  if (mouse.contains("modelType"))
    f.modelType = static_cast<int>(r.integer(mouse["modelType"], "/mouse/modelType", -1, 255, "the model type"));

  if (root.contains("currentProfile"))
    f.currentProfile = static_cast<int>(r.integer(root["currentProfile"], "/currentProfile", 1, device::kMaxProfiles,
                                                  "the current profile")) -
                       1;
  if (root.contains("currentLevel"))
    f.currentLevel =
        static_cast<int>(r.integer(root["currentLevel"], "/currentLevel", 1, device::kMaxLevels, "the current level")) -
        1;
  if (root.contains("levels")) {
    const json& levels = r.array(root["levels"], "/levels", device::kMaxLevels, "levels");
    f.levels.emplace();
    for (size_t i = 0; i < levels.size(); ++i) {
      const std::string at = "/levels/" + std::to_string(i);
      r.object(levels[i], at);
      r.onlyKeys(levels[i], at, {"x", "y"});
      if (!levels[i].contains("x") || !levels[i].contains("y")) r.fail(at, "a level needs \"x\" and \"y\" (DPI)");
      f.levels->push_back({dpiSteps(r, levels[i]["x"], at + "/x"), dpiSteps(r, levels[i]["y"], at + "/y")});
    }
  }
  if (root.contains("reportRate")) {
    const int64_t hz = r.integer(root["reportRate"], "/reportRate", 1, 1000, "the report rate");
    for (int code = 0; code < 8; ++code)
      if (device::reportRateHz(code) == hz) f.reportRateCode = code;
    if (!f.reportRateCode)
      r.fail("/reportRate",
             "the report rate is one of 1000, 500, 333, 250, 200, 166, 142, 125 Hz, not " + std::to_string(hz));
  }
  if (root.contains("angleSnapping"))
    f.angleSnapping = boolean(r, root["angleSnapping"], "/angleSnapping", "angleSnapping");
  if (root.contains("liftLevel"))
    f.liftLevel = static_cast<int>(r.integer(root["liftLevel"], "/liftLevel", 0, 7, "the lift level"));
  if (root.contains("liftValue")) {
    f.liftValue = static_cast<uint16_t>(r.integer(root["liftValue"], "/liftValue", 0, 0xFFFF, "the lift value"));
    f.liftValueLine = r.line("/liftValue");
  }
  if (root.contains("enableFlags")) {
    const json& flags = r.array(root["enableFlags"], "/enableFlags", kMaxConfigEnableFlags, "enableFlags");
    f.enableFlags.emplace();
    for (size_t k = 0; k < flags.size(); ++k)
      f.enableFlags->push_back(boolean(r, flags[k], "/enableFlags/" + std::to_string(k), "an enable flag"));
  }
  if (root.contains("profiles")) {
    const json& profiles = r.array(root["profiles"], "/profiles", device::kMaxProfiles, "profiles");
    for (size_t p = 0; p < profiles.size(); ++p)
      f.profiles.push_back(readProfile(r, profiles[p], "/profiles/" + std::to_string(p), f.version));
  }
  if (root.contains("macros")) {
    const json& macros = r.array(root["macros"], "/macros", device::kMacroSlotCount, "macros");
    f.macros.emplace();
    f.macrosLine = r.line("/macros");
    std::set<int> slots;
    for (size_t k = 0; k < macros.size(); ++k) {
      const std::string at = "/macros/" + std::to_string(k);
      ConfigMacro m = readMacro(r, macros[k], at);
      if (!slots.insert(m.slot).second)
        r.fail(at + "/slot", "macro slot " + std::to_string(m.slot + 1) + " is given twice");
      f.macros->push_back(std::move(m));
    }
    // A button may only run a macro the file stores.
    for (size_t p = 0; p < f.profiles.size(); ++p)
      for (size_t k = 0; k < f.profiles[p].buttons.size(); ++k) {
        const ConfigButton& b = f.profiles[p].buttons[k];
        if (b.macro && !slots.count(b.macroSlot))
          r.fail(
              "/profiles/" + std::to_string(p) + "/buttons/" + std::to_string(k),
              "button function \"" + b.words + "\": the file has no macro in slot " + std::to_string(b.macroSlot + 1));
      }
  }
  return f;
}

std::string exportConfigFile(const device::DeviceSettings& s, int modelType, const std::vector<ExportedMacro>& macros) {
  nlohmann::ordered_json j;
  j["format"] = std::string(kConfigFormatName);
  j["version"] = kConfigFormatVersion;
  j["mouse"] = {{"model", std::string(device::generationModel(s.generation()).name)},
                {"generation", generationWord(s.generation())},
                {"modelType", modelType}};
  j["currentProfile"] = s.currentProfile + 1;
  j["currentLevel"] = s.currentLevel + 1;
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (int i = 0; i < s.levelCount; ++i) {
    const auto& l = s.levels[static_cast<size_t>(i)];
    levels.push_back({{"x", l.x * device::kDpiPerStep}, {"y", l.y * device::kDpiPerStep}});
  }
  j["levels"] = levels;
  j["reportRate"] = device::reportRateHz(s.reportRateCode);
  j["angleSnapping"] = s.angleSnapping;
  j["liftLevel"] = s.liftLevel;
  j["liftValue"] = s.liftValue;
  // The check boxes exist only where the mouse offers them.
  if (device::enableFlagsOffered(s.generation(), s.firmwareVersion)) {
    nlohmann::ordered_json flags = nlohmann::ordered_json::array();
    for (int bit = 0; bit < device::memoryMap(s.generation()).enableFlagBits; ++bit)
      flags.push_back(((s.enableFlags >> bit) & 1) != 0);
    j["enableFlags"] = flags;
  }
  nlohmann::ordered_json profiles = nlohmann::ordered_json::array();
  for (const auto& p : s.profiles) {
    nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
    for (int k = 0; k < s.uiButtonCount; ++k)
      buttons.push_back(
          formatButtonFunction(p.buttons[static_cast<size_t>(s.buttonMap[static_cast<size_t>(k)])].record, s));
    profiles.push_back({{"name", toUtf8(p.name)},
                        {"colour", colourText(p.colour)},
                        {"skip", p.profileSkip != 0},
                        {"buttons", buttons}});
  }
  j["profiles"] = profiles;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ExportedMacro& m : macros) {
    nlohmann::ordered_json instructions = nlohmann::ordered_json::array();
    for (const auto& item : m.items) instructions.push_back(toHex(item.bytes()));
    list.push_back({{"slot", m.slot + 1},
                    {"name", toUtf8(m.name)},
                    {"mode", runModeWord(m.mode)},
                    {"instructions", instructions}});
  }
  j["macros"] = list;
  return j.dump(2) + "\n";
}

}  // namespace qkal::cli
