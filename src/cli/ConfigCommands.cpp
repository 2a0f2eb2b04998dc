#include "cli/ConfigCommands.h"
#include "cli/TerminalText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/ButtonGrammar.h"
#include "cli/CommandWords.h"
#include "cli/ConfigFileCommands.h"
#include "cli/ConfigSession.h"
#include "device/ButtonFunctions.h"
#include "device/MemoryMap.h"
#include "device/Models.h"
#include "labels/ButtonText.h"
#include "macro/DeviceMacroStore.h"
#include "settings/SettingsFile.h"

namespace qkal::cli {

namespace {

using device::kDpiPerStep;

std::string oneLine(std::u16string_view text) { return terminalText(text); }

std::string hexByte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x", v & 0xFFu);
  return buf;
}

// The display text, with the name of the macro a macro button runs.
std::u16string buttonText(const device::DeviceSettings& s, const device::ButtonEntry& e,
                          const settings::StringTable& strings) {
  const device::ButtonRecord& r = e.record;
  const std::u16string text = labels::ButtonText(r, strings);
  if (r.function < device::kFnMacroOneTime || r.function > device::kFnMacroFirekey || r.p3 != 0) return text;
  const uint16_t address = static_cast<uint16_t>(r.p1 | r.p2 << 8);
  for (const auto& slot : s.macroSlots)
    if (slot.start != 0 && slot.dataAddress == address) return text + slot.name;
  return text;
}

int64_t freeMacroMemory(const device::DeviceSettings& s) {
  return macro::FreeMacroMemory(s.macroSlots, device::memoryMap(s.generation()).macroAreaStart, s.macroAreaEnd);
}

void dumpJson(const device::DeviceSettings& s, const settings::StringTable& strings) {
  nlohmann::json j;
  j["currentDevicePath"] = s.currentDevicePath;
  j["protocolRevision"] = s.protocolRevision;
  j["firmwareVersion"] = s.firmwareVersion;
  j["maxDpiStep"] = s.maxDpiStep;
  j["macroAreaEnd"] = s.macroAreaEnd;
  j["currentProfile"] = s.currentProfile;
  j["currentLevel"] = s.currentLevel;
  j["profileCount"] = s.profileCount;
  j["levelCount"] = s.levelCount;
  nlohmann::json levels = nlohmann::json::array();
  for (const auto& l : s.levels)
    levels.push_back({{"x", l.x}, {"y", l.y}, {"xDpi", l.x * kDpiPerStep}, {"yDpi", l.y * kDpiPerStep}});
  j["levels"] = levels;
  j["reportRateCode"] = s.reportRateCode;
  j["reportRateHz"] = device::reportRateHz(s.reportRateCode);
  j["angleSnapping"] = s.angleSnapping;
  j["liftLevel"] = s.liftLevel;
  j["liftValue"] = s.liftValue;
  j["enableFlags"] = s.enableFlags;
  j["uiButtonCount"] = s.uiButtonCount;
  j["buttonMap"] = std::vector<int>(s.buttonMap.begin(), s.buttonMap.begin() + s.uiButtonCount);
  j["soleLeftClickButton"] = s.soleLeftClickButton;
  nlohmann::json profiles = nlohmann::json::array();
  for (const auto& p : s.profiles) {
    nlohmann::json buttons = nlohmann::json::array();
    for (int k = 0; k < s.uiButtonCount; ++k) {
      const int b = s.buttonMap[static_cast<size_t>(k)];
      const auto& e = p.buttons[static_cast<size_t>(b)];
      buttons.push_back({{"uiButton", k},
                         {"deviceIndex", b},
                         {"record", {e.record.function, e.record.p1, e.record.p2, e.record.p3}},
                         {"displayName", toUtf8(buttonText(s, e, strings))}});
    }
    profiles.push_back({{"name", toUtf8(p.name)},
                        {"colour", {{"r", p.colour.r}, {"g", p.colour.g}, {"b", p.colour.b}}},
                        {"profileSkip", p.profileSkip},
                        {"buttons", buttons}});
  }
  j["profiles"] = profiles;
  nlohmann::json slots = nlohmann::json::array();
  for (size_t i = 0; i < s.macroSlots.size(); ++i) {
    const auto& m = s.macroSlots[i];
    if (m.start == 0) continue;
    slots.push_back({{"index", i},
                     {"name", toUtf8(m.name)},
                     {"start", m.start},
                     {"dataAddress", m.dataAddress},
                     {"totalLength", m.totalLength},
                     {"mode", m.mode}});
  }
  j["macroSlots"] = slots;
  j["freeMacroMemory"] = freeMacroMemory(s);
  std::cout << j.dump(2) << "\n";
}

void dumpText(const device::DeviceSettings& s, const settings::StringTable& strings) {
  std::cout << "device: " << s.currentDevicePath << "\n"
            << "generation: " << generationWord(s.generation()) << "  protocol revision " << s.protocolRevision
            << "  firmware " << s.firmwareVersion << "  max DPI step " << s.maxDpiStep << "  memory end 0x" << std::hex
            << s.macroAreaEnd << std::dec << "\n"
            << "current: Profile " << s.currentProfile + 1 << "  Lv." << s.currentLevel + 1 << "\n"
            << "counts: " << s.profileCount << " profiles  " << s.levelCount << " levels\n";
  for (int i = 0; i < device::kMaxLevels; ++i) {
    const auto& l = s.levels[static_cast<size_t>(i)];
    std::cout << "Lv." << i + 1 << ": X " << int(l.x) << " (" << l.x * kDpiPerStep << " DPI)  Y " << int(l.y) << " ("
              << l.y * kDpiPerStep << " DPI)" << (s.levelOffered(i) ? "" : "  (not offered)") << "\n";
  }
  std::cout << "report rate: code " << s.reportRateCode << " (" << device::reportRateHz(s.reportRateCode) << " Hz)\n"
            << "angle snapping: " << (s.angleSnapping ? "on" : "off") << "\n"
            << "lift level: " << s.liftLevel << "  lift value: " << s.liftValue << " (0x" << std::hex << s.liftValue
            << std::dec << ")\n"
            << "enable flags: 0x" << hexByte(s.enableFlags) << "\n";
  for (size_t p = 0; p < s.profiles.size(); ++p) {
    const auto& prof = s.profiles[p];
    std::cout << "Profile " << p + 1 << ": \"" << terminalText(prof.name) << "\"  colour " << int(prof.colour.r) << ","
              << int(prof.colour.g) << "," << int(prof.colour.b) << "  skip " << prof.profileSkip << "\n";
    for (int k = 0; k < s.uiButtonCount; ++k) {
      const int b = s.buttonMap[static_cast<size_t>(k)];
      const auto& e = prof.buttons[static_cast<size_t>(b)];
      const auto bytes = e.record.bytes();
      std::cout << "  button " << k + 1 << " (device " << b << "): " << toHex(bytes) << "  "
                << oneLine(buttonText(s, e, strings)) << "\n";
    }
  }
  std::cout << "macro slots:\n";
  for (size_t i = 0; i < s.macroSlots.size(); ++i) {
    const auto& m = s.macroSlots[i];
    if (m.start == 0) continue;
    std::cout << "  slot " << i + 1 << ": \"" << terminalText(m.name) << "\"  start 0x" << std::hex << m.start
              << "  data 0x" << m.dataAddress << std::dec << "  total " << m.totalLength << "  mode " << int(m.mode)
              << " (" << runModeWord(m.mode) << ")\n";
  }
  std::cout << "free macro memory: " << freeMacroMemory(s) << " bytes\n";
}

// ---- set -----------------------------------------------------------------------------------

struct SetArgs {
  std::string profile, level;
  std::vector<std::string> dpi;  // LEVEL X [Y]
  bool dpiValues = false;
  std::string rate, snapping, liftLevel, lift;
};

uint8_t dpiStep(const std::string& text, bool dpiValue, int maxStep, const std::string& what) {
  const auto v = parseNumber(text);
  if (!v) throw UsageError(what + " must be a number, not \"" + text + "\"");
  uint64_t step = *v;
  if (dpiValue) {
    if (*v % kDpiPerStep != 0) throw UsageError(what + " must be a multiple of 50 DPI, not " + text);
    step = *v / kDpiPerStep;
  }
  if (step < 1 || step > static_cast<uint64_t>(maxStep))
    throw UsageError(what + " must be from 1 to " + std::to_string(maxStep) + " steps (" +
                     std::to_string(maxStep * kDpiPerStep) + " DPI), not " + text);
  return static_cast<uint8_t>(step);
}

void setProfile(CliContext& ctx, const std::string& text) {
  ConfigSession session(ctx);
  const int p = parseOrdinal(text, device::kMaxProfiles, "the profile");
  ConfigSession::check(session.sync().SelectProfile(p), "selecting the profile");
  ConfigSession::check(session.sync().PersistSelection(), "storing the selection");
}

void setLevel(CliContext& ctx, const std::string& text) {
  ConfigSession session(ctx);
  const int l = parseOrdinal(text, session.settings().levelCount, "the level");
  ConfigSession::check(session.sync().SelectLevel(l), "selecting the level");
  ConfigSession::check(session.sync().PersistSelection(), "storing the selection");
}

void setDpi(CliContext& ctx, const SetArgs& a) {
  if (a.dpi.size() < 2 || a.dpi.size() > 3) throw UsageError("usage: set dpi LEVEL X [Y]");
  ConfigSession session(ctx);
  const auto& s = session.settings();
  const int level = parseOrdinal(a.dpi[0], s.levelCount, "LEVEL");
  const uint8_t x = dpiStep(a.dpi[1], a.dpiValues, s.maxDpiStep, "X");
  const uint8_t y = a.dpi.size() == 3 ? dpiStep(a.dpi[2], a.dpiValues, s.maxDpiStep, "Y") : x;
  ConfigSession::check(session.sync().SetLevelValues(level, x, y), "setting the level");
  ConfigSession::check(session.sync().FlushLevels(), "writing the level");
}

void setReportRate(CliContext& ctx, const std::string& text) {
  const auto hz = parseNumber(text);
  int code = -1;
  for (int c = 0; c < 8 && hz; ++c)
    if (static_cast<uint64_t>(device::reportRateHz(c)) == *hz) code = c;
  if (code < 0) throw UsageError("HZ must be one of 1000, 500, 333, 250, 200, 166, 142, 125, not \"" + text + "\"");
  ConfigSession session(ctx);
  session.settings().reportRateCode = code;
  ConfigSession::check(session.sync().WriteReportRate(), "writing the report rate");
}

void setAngleSnapping(CliContext& ctx, const std::string& text) {
  if (text != "on" && text != "off") throw UsageError("angle-snapping takes on or off, not \"" + text + "\"");
  ConfigSession session(ctx);
  session.settings().angleSnapping = text == "on";
  ConfigSession::check(session.sync().WriteAngleSnapping(), "writing angle snapping");
}

void setLiftLevel(CliContext& ctx, const std::string& text) {
  const uint32_t v = parseValue(text, 7, "the lift level");
  ConfigSession session(ctx);
  session.settings().liftLevel = static_cast<int>(v);
  ConfigSession::check(session.sync().WriteLiftLevel(), "writing the lift level");
}

void setLift(CliContext& ctx, const std::string& text) {
  const uint32_t v = parseValue(text, 0xFFFF, "the lift value");
  ConfigSession session(ctx);
  ConfigSession::check(session.sync().SetManualLiftValue(static_cast<uint16_t>(v)), "writing the lift value");
}

// ---- button and reset ------------------------------------------------------------------------

struct ButtonArgs {
  std::string profile, button;
  std::vector<std::string> function;
};

void assignButton(CliContext& ctx, const ButtonArgs& a) {
  ConfigSession session(ctx);
  const auto& s = session.settings();
  const int profile = parseOrdinal(a.profile, device::kMaxProfiles, "PROFILE");
  const int k = parseOrdinal(a.button, s.uiButtonCount, "BUTTON");
  const device::ButtonRecord record = parseButtonFunction(a.function, s);
  const int button = s.buttonMap[static_cast<size_t>(k)];
  ConfigSession::check(session.sync().AssignButton(profile, button, record), "assigning the button");
  const auto& e = s.profiles[static_cast<size_t>(profile)].buttons[static_cast<size_t>(button)];
  std::cout << "Profile " << profile + 1 << " button " << k + 1 << ": " << toHex(record.bytes()) << "  "
            << oneLine(buttonText(s, e, session.strings())) << "\n";
}

void reset(CliContext& ctx, bool yes, const std::string& dataDir) {
  if (!yes) throw UsageError("reset rewrites the whole configuration of the mouse and deletes its macros; add --yes");
  ConfigSession session(ctx);
  ProgressBar bar("resetting");
  // A reset also forgets the per-application profile entries of set.ini, as the window does.
  const auto iniPath = userDataFolderFor(dataDir) / settings::kSettingsFileName;
  settings::IniStatus saved = settings::IniStatus::Ok;
  session.sync().hooks().beforeResetConfirmation = [&] {
    settings::Preferences prefs =
        settings::LoadPreferences(iniPath, session.strings(), settings::ExecutableNames::fromEnvironment());
    prefs.apps = settings::DefaultAppEntries(session.strings());
    saved = settings::SavePreferences(iniPath, prefs);
  };
  session.sync().hooks().confirmReset = [] { return true; };
  session.sync().hooks().progress = [&bar](double v) { bar.update(v); };
  const device::SyncResult r = session.sync().ResetToDefaults();
  bar.finish();
  ConfigSession::check(r, "resetting the mouse");
  // The mouse is reset, but the settings file still names the old per-application entries: a
  // failure, not a success with a remark.
  if (saved != settings::IniStatus::Ok)
    throw CommandError("the mouse was reset, but " + iniPath.string() +
                       " could not be saved: " + std::string(settings::describe(saved)));
}

}  // namespace

void registerConfigCommands(CLI::App& app, CliContext& ctx) {
  auto json = std::make_shared<bool>(false);
  CLI::App* dump =
      app.add_subcommand("dump", "Print the configuration of the mouse (--device; default: the first listed)");
  dump->add_flag("--json", *json, "Print JSON with the model's field names and 0-based values");
  dump->callback([&ctx, json] {
    ConfigSession session(ctx);
    if (*json)
      dumpJson(session.settings(), session.strings());
    else
      dumpText(session.settings(), session.strings());
  });

  auto a = std::make_shared<SetArgs>();
  CLI::App* set = app.add_subcommand(
      "set", "Change one setting of the mouse (--device; default: the first listed) as the main window does");
  set->require_subcommand(1);
  set->add_subcommand("profile", "Make profile N (1-5) current and store it")
      ->callback([&ctx, a] { setProfile(ctx, a->profile); })
      ->add_option("N", a->profile, "Profile 1 to 5")
      ->required();
  set->add_subcommand("level", "Make level N (Lv.1-Lv.4) current and store it")
      ->callback([&ctx, a] { setLevel(ctx, a->level); })
      ->add_option("N", a->level, "Level 1 to 4")
      ->required();
  CLI::App* dpi = set->add_subcommand("dpi", "Set the sensitivity of a level: X and Y in steps of 50 DPI");
  dpi->add_option("LEVEL X [Y]", a->dpi, "Level 1 to 4, then X and Y (Y = X when left out)")
      ->required()
      ->expected(2, 3);
  dpi->add_flag("--dpi", a->dpiValues, "X and Y are DPI values (multiples of 50) instead of steps");
  dpi->callback([&ctx, a] { setDpi(ctx, *a); });
  set->add_subcommand("report-rate", "Set the report rate in Hz (1000, 500, 333, 250, 200, 166, 142, 125)")
      ->callback([&ctx, a] { setReportRate(ctx, a->rate); })
      ->add_option("HZ", a->rate, "Report rate")
      ->required();
  set->add_subcommand("angle-snapping", "Turn angle snapping on or off")
      ->callback([&ctx, a] { setAngleSnapping(ctx, a->snapping); })
      ->add_option("STATE", a->snapping, "on or off")
      ->required();
  set->add_subcommand("lift-level", "Set the lift level (0-7)")
      ->callback([&ctx, a] { setLiftLevel(ctx, a->liftLevel); })
      ->add_option("N", a->liftLevel, "0 to 7")
      ->required();
  set->add_subcommand("lift", "Store a lift value (0-65535, decimal or 0x hex)")
      ->callback([&ctx, a] { setLift(ctx, a->lift); })
      ->add_option("VALUE", a->lift, "Lift value")
      ->required();

  auto b = std::make_shared<ButtonArgs>();
  CLI::App* button = app.add_subcommand("button", "Assign a function to a button of a profile");
  button->add_option("PROFILE", b->profile, "Profile 1 to 5")->required();
  button->add_option("BUTTON", b->button, "Button number as the main window shows it, from 1")->required();
  button
      ->add_option("FUNCTION", b->function,
                   "default | none | mouse left|right|middle|back|forward[+...] | scroll up|down | tilt left|right | "
                   "key [ctrl+][shift+][alt+][win+]NAME | consumer USAGE | macro SLOT [once|loop|fire] | dpi+ | dpi- | "
                   "dpi-loop | dpi-firekey X Y | lock-x | lock-y | fire BUTTONS INTERVAL_MS COUNT | profile-switch | "
                   "profile N | raw F P1 P2 P3")
      ->required();
  button->callback([&ctx, b] { assignButton(ctx, *b); });

  auto yes = std::make_shared<bool>(false);
  auto dataDir = std::make_shared<std::string>();
  CLI::App* resetCmd =
      app.add_subcommand("reset", "Reset the mouse (--device; default: the first listed) to its factory configuration");
  resetCmd->add_flag("--yes", *yes, "Confirm: the whole configuration and every stored macro are replaced");
  resetCmd->add_option("--data-dir", *dataDir,
                       "Folder of set.ini (default: the documents folder's \"KORVEN Q-KAL10 20\")");
  resetCmd->callback([&ctx, yes, dataDir] { reset(ctx, *yes, *dataDir); });

  // The whole configuration as a file: export and import.
  registerConfigFileCommands(app, ctx);
}

}  // namespace qkal::cli
