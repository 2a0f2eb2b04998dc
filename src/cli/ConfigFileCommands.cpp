// qkalctl export and import. The import reads and checks the whole file, then compares it with
// the loaded mouse into a plan of single changes, each with its line of output, and only then
// writes: nothing is written for a file that is refused, for a setting that already holds the
// file's value, or with --dry-run. The changes run in the order the window writes them back:
// stored macros, the selection, profile names, colours and skip flags, buttons, levels, report
// rate, angle snapping, lift level, enable flags, lift value, and last the stored selection.
#include "cli/ConfigFileCommands.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/RegularFile.h"
#include "base/Utf.h"
#include "cli/ButtonGrammar.h"
#include "cli/CommandWords.h"
#include "cli/ConfigFile.h"
#include "cli/ConfigSession.h"
#include "cli/TerminalText.h"
#include "device/Commands.h"
#include "device/ConfigCodec.h"
#include "device/MemoryMap.h"
#include "device/Models.h"
#include "macro/DeviceMacroStore.h"

namespace qkal::cli {

namespace {

constexpr uint8_t kShort9ColourScale = 85;  // a Short9 keeps 0..3 per colour component

void checkStore(macro::StoreStatus status, const macro::DeviceMacroStore& store, const std::string& what) {
  if (status == macro::StoreStatus::Ok) return;
  if (status == macro::StoreStatus::DeviceError)
    throw CommandError(what + " failed: " + std::string(device::describe(store.lastDeviceStatus())));
  throw CommandError(what + " failed: " + toUtf8(macro::StoreStatusMessage(status)));
}

void checkDevice(device::Status status, const std::string& what) {
  if (!device::ok(status)) throw CommandError(what + " failed: " + std::string(device::describe(status)));
}

std::string inQuotes(std::u16string_view text) { return "\"" + terminalText(text) + "\""; }

// ---- export ------------------------------------------------------------------------------------

void exportConfig(CliContext& ctx, const std::string& path) {
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  const auto& s = session.settings();
  std::vector<ExportedMacro> macros;
  for (int slot = 0; slot < device::kMacroSlotCount; ++slot) {
    if (s.macroSlots[static_cast<size_t>(slot)].start == 0) continue;
    macro::StoredMacro m;
    checkStore(store.ReadMacroFromSlot(slot, m), store, "reading macro slot " + std::to_string(slot + 1));
    macros.push_back({slot, m.name, m.mode, m.items});
  }
  const std::string text = exportConfigFile(s, session.sync().modelType(), macros);
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (const std::error_code e = WriteFileAtomically(path, bytes))
    throw CommandError("cannot write " + path + ": " + e.message());
  std::cout << "exported the configuration of " << device::generationModel(s.generation()).name << " (5 profiles, "
            << macros.size() << " macros) to " << path << "\n";
}

// ---- import ------------------------------------------------------------------------------------

struct Step {
  std::string text;
  std::function<void()> apply;
};

struct Plan {
  std::vector<std::string> leftOut;
  std::vector<Step> steps;
};

std::string readConfigText(const std::string& path) {
  std::vector<uint8_t> bytes;
  switch (ReadRegularFile(path, kMaxConfigFileBytes, bytes)) {
    case ReadFileStatus::Ok:
      break;
    case ReadFileStatus::Missing:
      throw CommandError(path + ": no such file");
    case ReadFileStatus::NotRegular:
      throw CommandError(path + ": not a regular file");
    case ReadFileStatus::TooLarge:
      throw ConfigFileError(path + ": the file is larger than " + std::to_string(kMaxConfigFileBytes) + " bytes");
    case ReadFileStatus::Failed:
      throw CommandError(path + ": cannot be read");
  }
  return std::string(bytes.begin(), bytes.end());
}

class Planner {
 public:
  Planner(ConfigSession& session, macro::DeviceMacroStore& store, const ConfigFile& file, const std::string& path)
      : session_(session),
        store_(store),
        s_(session.settings()),
        f_(file),
        path_(path),
        map_(device::memoryMap(s_.generation())) {}

  Plan make() {
    planMacros();
    planSelection();
    planProfiles();
    planLevels();
    planSettings();
    if (selectionChanged_)
      plan_.steps.push_back({"stored selection", [this] {
                               ConfigSession::check(session_.sync().PersistSelection(), "storing the selection");
                             }});
    return std::move(plan_);
  }

 private:
  [[noreturn]] void fail(size_t line, const std::string& message) const {
    throw ConfigFileError(path_ + ":" + std::to_string(line) + ": " + message);
  }
  void leaveOut(std::string what) { plan_.leftOut.push_back(std::move(what)); }
  void add(std::string text, std::function<void()> apply) {
    plan_.steps.push_back({std::move(text), std::move(apply)});
  }
  std::string model() const { return std::string(device::generationModel(s_.generation()).name); }

  // The slot whose macro a record of the loaded mouse runs, and how; nothing for other records.
  std::optional<std::pair<int, device::MacroRunMode>> macroOf(const device::ButtonRecord& r) const {
    const device::ButtonFunction f = device::DecodeButton(r);
    if (f.kind != device::ButtonKind::Macro) return std::nullopt;
    for (int i = 0; i < device::kMacroSlotCount; ++i) {
      const auto& slot = s_.macroSlots[static_cast<size_t>(i)];
      if (slot.start != 0 && slot.dataAddress == f.address) return std::make_pair(i, f.mode);
    }
    return std::nullopt;
  }

  // ---- macros ----
  void planMacros() {
    if (!f_.macros) return;
    std::array<bool, device::kMacroSlotCount> inFile{};
    for (const ConfigMacro& m : *f_.macros) inFile[static_cast<size_t>(m.slot)] = true;
    macro::MacroSlotTable after = s_.macroSlots;
    for (int i = 0; i < device::kMacroSlotCount; ++i) {
      const auto& slot = s_.macroSlots[static_cast<size_t>(i)];
      if (slot.start == 0 || inFile[static_cast<size_t>(i)]) continue;
      after[static_cast<size_t>(i)] = {};
      add("macro slot " + std::to_string(i + 1) + ": delete " + inQuotes(slot.name),
          [this, i] { checkStore(store_.DeleteMacroSlot(i), store_, "deleting macro slot " + std::to_string(i + 1)); });
    }
    int64_t needed = 0;
    for (const ConfigMacro& m : *f_.macros) {
      const auto& slot = s_.macroSlots[static_cast<size_t>(m.slot)];
      const std::string label = "macro slot " + std::to_string(m.slot + 1);
      if (slot.start != 0 && sameMacro(m)) {
        macroModes_[static_cast<size_t>(m.slot)] = m.mode;
        continue;
      }
      after[static_cast<size_t>(m.slot)] = {};
      needed += static_cast<int64_t>(macro::MacroSize(m.items));
      macroModes_[static_cast<size_t>(m.slot)] = m.mode;
      add(label + ": store " + inQuotes(m.name) + " (" + runModeWord(m.mode) + ", " + std::to_string(m.items.size()) +
              " instructions)" + (slot.start != 0 ? " in place of " + inQuotes(slot.name) : ""),
          [this, &m, label] {
            checkStore(store_.WriteMacroToSlot(m.slot, m.mode, m.name, m.items), store_, "storing " + label);
          });
    }
    const int64_t free = macro::FreeMacroMemory(after, map_.macroAreaStart, s_.macroAreaEnd);
    if (needed > free)
      fail(f_.macrosLine, "the macros need " + std::to_string(needed) + " bytes, the " + model() + " has " +
                              std::to_string(std::max<int64_t>(free, 0)) + " bytes for them");
  }

  bool sameMacro(const ConfigMacro& m) {
    const auto& slot = s_.macroSlots[static_cast<size_t>(m.slot)];
    if (slot.name != m.name || slot.mode != static_cast<uint8_t>(m.mode) ||
        slot.totalLength != macro::MacroSize(m.items))
      return false;
    macro::StoredMacro stored;
    checkStore(store_.ReadMacroFromSlot(m.slot, stored), store_, "reading macro slot " + std::to_string(m.slot + 1));
    if (stored.items.size() != m.items.size()) return false;
    for (size_t k = 0; k < m.items.size(); ++k)
      if (!std::ranges::equal(stored.items[k].bytes(), m.items[k].bytes())) return false;
    return true;
  }

  // ---- selection ----
  void planSelection() {
    if (f_.currentLevel) {
      const int level = *f_.currentLevel;
      if (level >= s_.levelCount)
        leaveOut("current level Lv." + std::to_string(level + 1) + " (the " + model() + " has " +
                 std::to_string(s_.levelCount) + " levels)");
      else if (level != s_.currentLevel) {
        selectionChanged_ = true;
        add("current level: Lv." + std::to_string(level + 1) + " (was Lv." + std::to_string(s_.currentLevel + 1) + ")",
            [this, level] { ConfigSession::check(session_.sync().SelectLevel(level), "selecting the level"); });
      }
    }
    if (f_.currentProfile) {
      const int profile = *f_.currentProfile;
      if (profile >= s_.profileCount)
        leaveOut("current profile " + std::to_string(profile + 1));
      else if (profile != s_.currentProfile) {
        selectionChanged_ = true;
        add("current profile: " + std::to_string(profile + 1) + " (was " + std::to_string(s_.currentProfile + 1) + ")",
            [this, profile] { ConfigSession::check(session_.sync().SelectProfile(profile), "selecting the profile"); });
      }
    }
  }

  // ---- profiles ----
  void planProfiles() {
    const int profiles = std::min(static_cast<int>(f_.profiles.size()), s_.profileCount);
    if (static_cast<int>(f_.profiles.size()) > profiles)
      leaveOut("profiles " + std::to_string(profiles + 1) + " to " + std::to_string(f_.profiles.size()) + " (the " +
               model() + " has " + std::to_string(s_.profileCount) + ")");
    for (int p = 0; p < profiles; ++p) planProfileFields(p, f_.profiles[static_cast<size_t>(p)]);
    for (int p = 0; p < profiles; ++p) planButtons(p, f_.profiles[static_cast<size_t>(p)]);
  }

  void planProfileFields(int p, const ConfigProfile& fp) {
    const auto& current = s_.profiles[static_cast<size_t>(p)];
    const std::string label = "profile " + std::to_string(p + 1);
    if (fp.name) {
      std::u16string name = *fp.name;
      const auto units = static_cast<size_t>(map_.profile.nameUnits);
      if (name.size() > units) {
        name.resize(units);
        leaveOut(label + " name: the end of " + inQuotes(*fp.name) + " (the " + model() + " keeps " +
                 std::to_string(units) + " characters)");
      }
      if (name != current.name)
        add(label + " name: " + inQuotes(name) + " (was " + inQuotes(current.name) + ")",
            [this, p, name] { writeName(p, name); });
    }
    if (fp.colour) {
      device::ProfileColour colour = *fp.colour;
      if (s_.generation() == device::Generation::Short9) {
        const auto level = [](uint8_t c) {
          return static_cast<uint8_t>((c + kShort9ColourScale / 2) / kShort9ColourScale);
        };
        colour = {static_cast<uint8_t>(level(colour.r) * kShort9ColourScale),
                  static_cast<uint8_t>(level(colour.g) * kShort9ColourScale),
                  static_cast<uint8_t>(level(colour.b) * kShort9ColourScale)};
        if (colour != *fp.colour)
          leaveOut(label + " colour " + colourText(*fp.colour) + " is shown as " + colourText(colour) + " (the " +
                   model() + " has four steps per colour)");
      }
      if (colour != current.colour)
        add(label + " colour: " + colourText(colour) + " (was " + colourText(current.colour) + ")",
            [this, p, colour] { writeColour(p, colour); });
    }
    if (fp.skip && *fp.skip != (current.profileSkip != 0)) {
      const bool skip = *fp.skip;
      add(label + " skip: " + (skip ? "on" : "off") + " (was " + (skip ? "off" : "on") + ")",
          [this, p, skip] { writeSkip(p, skip); });
    }
  }

  void writeSkip(int p, bool skip) {
    writeProfileField(p, "writing the skip flag of profile " + std::to_string(p + 1), [&](std::span<uint8_t> image) {
      device::EncodeProfileSkip(image, s_.generation(), p, skip ? 1 : 0);
    });
    session_.settings().profiles[static_cast<size_t>(p)].profileSkip = skip ? 1 : 0;
  }

  void writeName(int p, const std::u16string& name) {
    writeProfileField(p, "writing the name of profile " + std::to_string(p + 1),
                      [&](std::span<uint8_t> image) { device::EncodeProfileName(image, s_.generation(), p, name); });
    session_.settings().profiles[static_cast<size_t>(p)].name = name;
  }

  void writeColour(int p, const device::ProfileColour& c) {
    writeProfileField(p, "writing the colour of profile " + std::to_string(p + 1),
                      [&](std::span<uint8_t> image) { device::EncodeProfileColour(image, s_.generation(), p, c); });
    session_.settings().profiles[static_cast<size_t>(p)].colour = c;
  }

  // Reads the profile's block, lets `encode` change its field in a memory image, writes the bytes
  // that changed and has the mouse apply its configuration, as a button assignment does.
  void writeProfileField(int p, const std::string& what, const std::function<void(std::span<uint8_t>)>& encode) {
    writeField(device::profileAddress(map_, p), map_.profile.size, what, encode);
  }

  // The same for the `size` bytes at `base` of the configuration block.
  void writeField(uint32_t base, uint32_t size, const std::string& what,
                  const std::function<void(std::span<uint8_t>)>& encode) {
    auto& link = session_.sync().link();
    const std::string& path = s_.currentDevicePath;
    std::vector<uint8_t> image(base + size, 0);
    const auto block = std::span(image).subspan(base);
    checkDevice(device::ReadMemory(link, base, block, true, path), what);
    const std::vector<uint8_t> before(block.begin(), block.end());
    encode(image);
    size_t first = before.size(), last = 0;
    for (size_t i = 0; i < before.size(); ++i)
      if (block[i] != before[i]) {
        first = std::min(first, i);
        last = i;
      }
    if (first > last) return;
    checkDevice(device::ModeRequest(link, path), what);
    checkDevice(
        device::WriteMemory(link, base + static_cast<uint32_t>(first), block.subspan(first, last - first + 1), path),
        what);
    checkDevice(device::ApplyConfiguration(link, path), what);
  }

  void planButtons(int p, const ConfigProfile& fp) {
    const auto& current = s_.profiles[static_cast<size_t>(p)];
    const int count = std::min(static_cast<int>(fp.buttons.size()), s_.uiButtonCount);
    if (static_cast<int>(fp.buttons.size()) > count)
      leaveOut("profile " + std::to_string(p + 1) + " buttons " + std::to_string(count + 1) + " to " +
               std::to_string(fp.buttons.size()) + " (the " + model() + " has " + std::to_string(s_.uiButtonCount) +
               ")");
    for (int k = 0; k < count; ++k) {
      const ConfigButton& b = fp.buttons[static_cast<size_t>(k)];
      const int button = s_.buttonMap[static_cast<size_t>(k)];
      const device::ButtonRecord& now = current.buttons[static_cast<size_t>(button)].record;
      const std::string label = "profile " + std::to_string(p + 1) + " button " + std::to_string(k + 1);
      const std::string was = " (was " + formatButtonFunction(now, s_) + ")";
      if (b.macro) {
        const auto slot = static_cast<size_t>(b.macroSlot);
        std::optional<device::MacroRunMode> slotMode = macroModes_[slot];
        if (!f_.macros) {
          if (s_.macroSlots[slot].start == 0)
            fail(b.line, "button function \"" + b.words + "\": the " + model() + " has no macro in slot " +
                             std::to_string(b.macroSlot + 1));
          slotMode = device::RunModeFromByte(s_.macroSlots[slot].mode);
        }
        const device::MacroRunMode mode = b.macroMode.value_or(*slotMode);
        // A rewritten slot keeps the buttons that ran it pointed at it, so comparing slots is enough.
        if (macroOf(now) == std::make_pair(b.macroSlot, mode)) continue;
        add(label + ": macro " + std::to_string(b.macroSlot + 1) + " " + runModeWord(mode) + was,
            [this, p, button, slot, mode] {
              const uint16_t address = session_.settings().macroSlots[slot].dataAddress;
              ConfigSession::check(session_.sync().AssignButton(p, button, device::Macro(mode, address)),
                                   "assigning the button");
            });
        continue;
      }
      if (device::modelRecord(s_, button, b.record) == now) continue;
      const device::ButtonRecord record = b.record;
      add(label + ": " + b.words + was, [this, p, button, record] {
        ConfigSession::check(session_.sync().AssignButton(p, button, record), "assigning the button");
      });
    }
  }

  // ---- levels and the other settings ----
  void planLevels() {
    if (!f_.levels) return;
    const int count = std::min(static_cast<int>(f_.levels->size()), s_.levelCount);
    if (static_cast<int>(f_.levels->size()) > count)
      leaveOut("levels Lv." + std::to_string(count + 1) + " to Lv." + std::to_string(f_.levels->size()) + " (the " +
               model() + " offers " + std::to_string(s_.levelCount) + ")");
    const auto defaults = device::defaultLevelSteps(session_.sync().modelType());
    for (int i = 0; i < count; ++i) {
      ConfigLevel l = (*f_.levels)[static_cast<size_t>(i)];
      const std::string label = "Lv." + std::to_string(i + 1);
      // The window offers up to the mouse's largest step; the mouse's own reset value of a level
      // may lie above it and is taken as well.
      const int maxStep =
          std::max<int>(s_.maxDpiStep > 0 ? s_.maxDpiStep : kMaxDpiSteps, defaults[static_cast<size_t>(i)]);
      if (l.x > maxStep || l.y > maxStep) {
        leaveOut(label + " " + std::to_string(l.x * device::kDpiPerStep) + " x " +
                 std::to_string(l.y * device::kDpiPerStep) + " DPI is set to the " + model() + "'s largest, " +
                 std::to_string(maxStep * device::kDpiPerStep) + " DPI");
        l.x = static_cast<uint8_t>(std::min<int>(l.x, maxStep));
        l.y = static_cast<uint8_t>(std::min<int>(l.y, maxStep));
      }
      const auto& now = s_.levels[static_cast<size_t>(i)];
      if (now.x == l.x && now.y == l.y) continue;
      add(label + ": " + std::to_string(l.x * device::kDpiPerStep) + " x " + std::to_string(l.y * device::kDpiPerStep) +
              " DPI (was " + std::to_string(now.x * device::kDpiPerStep) + " x " +
              std::to_string(now.y * device::kDpiPerStep) + ")",
          [this, i, l] {
            ConfigSession::check(session_.sync().SetLevelValues(i, l.x, l.y), "setting the level");
            ConfigSession::check(session_.sync().FlushLevels(), "writing the level");
          });
    }
  }

  void planSettings() {
    auto& sync = session_.sync();
    if (f_.reportRateCode && *f_.reportRateCode != s_.reportRateCode) {
      const int code = *f_.reportRateCode;
      add("report rate: " + std::to_string(device::reportRateHz(code)) + " Hz (was " +
              std::to_string(device::reportRateHz(s_.reportRateCode)) + ")",
          [this, code] {
            session_.settings().reportRateCode = code;
            ConfigSession::check(session_.sync().WriteReportRate(), "writing the report rate");
          });
    }
    if (f_.angleSnapping && *f_.angleSnapping != s_.angleSnapping) {
      const bool on = *f_.angleSnapping;
      if (!device::angleSnappingOffered(s_.protocolRevision, s_.firmwareVersion))
        leaveOut("angle snapping (the firmware of this " + model() + " does not offer it)");
      else
        add(std::string("angle snapping: ") + (on ? "on" : "off") + " (was " + (on ? "off" : "on") + ")", [this, on] {
          session_.settings().angleSnapping = on;
          ConfigSession::check(session_.sync().WriteAngleSnapping(), "writing angle snapping");
        });
    }
    if (f_.liftLevel && *f_.liftLevel != s_.liftLevel) {
      const int level = *f_.liftLevel;
      add("lift level: " + std::to_string(level) + " (was " + std::to_string(s_.liftLevel) + ")", [this, level] {
        session_.settings().liftLevel = level;
        ConfigSession::check(session_.sync().WriteLiftLevel(), "writing the lift level");
      });
    }
    planEnableFlags();
    if (f_.liftValue) {
      // A lift value is a calibration of one sensor: it only means the same on the same kind of mouse.
      const int modelType = sync.modelType();
      if (f_.generation != s_.generation() || (f_.modelType && *f_.modelType != modelType)) {
        leaveOut("lift value " + std::to_string(*f_.liftValue) + " (calibrated on another kind of mouse)");
      } else if (*f_.liftValue != s_.liftValue) {
        const uint16_t value = *f_.liftValue;
        if (device::modelTraits(modelType).liftInLowByte && value > device::kLowByteLiftMaximum)
          fail(f_.liftValueLine, "the lift value " + std::to_string(value) + " is more than this " + model() +
                                     " keeps (" + std::to_string(device::kLowByteLiftMaximum) + ")");
        add("lift value: " + std::to_string(value) + " (was " + std::to_string(s_.liftValue) + ")", [this, value] {
          ConfigSession::check(session_.sync().SetManualLiftValue(value), "writing the lift value");
        });
      }
    }
  }

  // The check boxes the mouse offers take the file's ticks; the bits the file does not give stay.
  void planEnableFlags() {
    if (!f_.enableFlags) return;
    const std::vector<bool>& ticks = *f_.enableFlags;
    if (!device::enableFlagsOffered(s_.generation(), s_.firmwareVersion)) {
      if (std::find(ticks.begin(), ticks.end(), true) != ticks.end())
        leaveOut("enable flags (the firmware of this " + model() + " offers no enable flags)");
      return;
    }
    const int bits = map_.enableFlagBits;
    uint8_t flags = s_.enableFlags;
    for (size_t k = 0; k < ticks.size(); ++k) {
      if (static_cast<int>(k) >= bits) {
        if (ticks[k])
          leaveOut("enable flag " + std::to_string(k + 1) + " (the " + model() + " has " + std::to_string(bits) + ")");
        continue;
      }
      const auto bit = static_cast<uint8_t>(1u << k);
      flags = static_cast<uint8_t>(ticks[k] ? (flags | bit) : (flags & ~bit));
    }
    if (flags == s_.enableFlags) return;
    const auto text = [bits](uint8_t v) {
      std::string t;
      for (int k = 0; k < bits; ++k) t += ((v >> k) & 1) ? '1' : '0';
      return t;
    };
    add("enable flags: " + text(flags) + " (was " + text(s_.enableFlags) + ")", [this, flags] {
      writeField(map_.enableFlags, 1, "writing the enable flags",
                 [&](std::span<uint8_t> image) { device::EncodeEnableFlags(image, s_.generation(), flags); });
      session_.settings().enableFlags = flags;
    });
  }

  ConfigSession& session_;
  macro::DeviceMacroStore& store_;
  const device::DeviceSettings& s_;
  const ConfigFile& f_;
  const std::string& path_;
  const device::MemoryMap& map_;
  Plan plan_;
  bool selectionChanged_ = false;
  // The run mode each slot has once the file's macros are stored.
  std::array<std::optional<device::MacroRunMode>, device::kMacroSlotCount> macroModes_{};
};

void importConfig(CliContext& ctx, const std::string& path, bool dryRun) {
  const ConfigFile file = parseConfigFile(readConfigText(path), path);
  ConfigSession session(ctx);
  macro::DeviceMacroStore store(session.sync());
  // The plan's steps call back into the planner: it lives until the last step has run.
  Planner planner(session, store, file, path);
  const Plan plan = planner.make();
  for (const std::string& note : plan.leftOut) std::cout << "left out: " << note << "\n";
  if (plan.steps.empty()) {
    std::cout << "nothing to change\n";
    return;
  }
  if (dryRun) {
    for (const Step& step : plan.steps) std::cout << "would change " << step.text << "\n";
    std::cout << plan.steps.size() << " changes; nothing written (--dry-run)\n";
    return;
  }
  device::FlagGuard busy(session.sync().bulkWriteBusy());
  size_t done = 0;
  for (const Step& step : plan.steps) {
    try {
      step.apply();
    } catch (const CommandError& e) {
      throw CommandError(std::string(e.what()) + " (" + std::to_string(done) + " of " +
                         std::to_string(plan.steps.size()) + " changes were made)");
    }
    std::cout << "changed " << step.text << "\n" << std::flush;
    ++done;
  }
  std::cout << done << " changes\n";
}

}  // namespace

void registerConfigFileCommands(CLI::App& app, CliContext& ctx) {
  auto exportPath = std::make_shared<std::string>();
  CLI::App* exportCmd = app.add_subcommand(
      "export",
      "Write the whole configuration of the mouse (profiles, buttons, levels, settings, macros) to a JSON file");
  exportCmd->add_option("FILE", *exportPath, "The file to write (FILE.json)")->required();
  exportCmd->callback([&ctx, exportPath] { exportConfig(ctx, *exportPath); });

  auto importPath = std::make_shared<std::string>();
  auto dryRun = std::make_shared<bool>(false);
  CLI::App* importCmd = app.add_subcommand(
      "import", "Apply a configuration file written by export to the mouse, changing only what differs");
  importCmd->add_option("FILE", *importPath, "The file to read (FILE.json)")->required();
  importCmd->add_flag("--dry-run", *dryRun, "Print what would change and write nothing");
  importCmd->callback([&ctx, importPath, dryRun] { importConfig(ctx, *importPath, *dryRun); });
}

}  // namespace qkal::cli
