#pragma once
// The whole configuration a user sets on a mouse as a JSON file (docs/config-file.md): what
// `qkalctl export` writes and `qkalctl import` reads. This part holds no device I/O: it turns
// a loaded model and the mouse's macros into the file's text, and a file's text into a checked
// ConfigFile, refusing a bad file with its path and the line of the fault.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliContext.h"
#include "device/ButtonFunctions.h"
#include "device/ButtonRecord.h"
#include "device/DeviceSettings.h"
#include "device/Generation.h"
#include "macro/MacroItem.h"

namespace qkal::cli {

inline constexpr std::string_view kConfigFormatName = "qkal-config";
// The version export writes. Version 2 added the enable flags and the profiles' skip flags; a
// version 1 file (without them) is still read.
inline constexpr int kConfigFormatVersion = 2;
inline constexpr int kOldestConfigFormatVersion = 1;
// The most enable-flag bits any mouse has.
inline constexpr int kMaxConfigEnableFlags = 5;
// Larger files are refused unread: a real configuration is a few kilobytes.
inline constexpr size_t kMaxConfigFileBytes = 1 << 20;
// The largest counts any mouse has; a file may hold fewer.
inline constexpr int kMaxConfigButtons = 18;
inline constexpr int kMaxConfigNameUnits = 13;
inline constexpr int kMaxDpiSteps = 255;

// A bad file: the message reads "PATH:LINE: what is wrong" (LINE left out when the fault is
// the file as a whole).
struct ConfigFileError : CommandError {
  using CommandError::CommandError;
};

// One button of a profile. A macro button names a slot of the file's macros (or, when the file
// has no "macros", a slot of the mouse); its address is only known once the macro is stored.
struct ConfigButton {
  std::string words;  // as written in the file
  bool macro = false;
  int macroSlot = 0;                              // 0-based, when `macro`
  std::optional<device::MacroRunMode> macroMode;  // nothing: the slot's own mode
  device::ButtonRecord record;                    // when not `macro`
  size_t line = 0;
};

struct ConfigProfile {
  std::optional<std::u16string> name;
  std::optional<device::ProfileColour> colour;
  std::optional<bool> skip;           // the profile takes no part in per-application switching
  std::vector<ConfigButton> buttons;  // in the window's order, from button 1
  size_t line = 0;
};

struct ConfigLevel {
  uint8_t x = 0;  // steps of 50 DPI
  uint8_t y = 0;
};

struct ConfigMacro {
  int slot = 0;  // 0-based
  std::u16string name;
  device::MacroRunMode mode = device::MacroRunMode::OneTime;
  std::vector<macro::MacroItem> items;
};

// A checked file. Every member left empty was not in the file and leaves that setting alone.
struct ConfigFile {
  device::Generation generation = device::Generation::Long64;
  std::optional<int> modelType;
  std::optional<int> currentProfile;  // 0-based
  std::optional<int> currentLevel;    // 0-based
  std::optional<std::vector<ConfigLevel>> levels;
  std::optional<int> reportRateCode;
  std::optional<bool> angleSnapping;
  std::optional<int> liftLevel;
  std::optional<uint16_t> liftValue;
  // The enable-flag check boxes, bit 0 first (4 of a Short9, 5 of a Long64).
  std::optional<std::vector<bool>> enableFlags;
  std::vector<ConfigProfile> profiles;             // from profile 1
  std::optional<std::vector<ConfigMacro>> macros;  // present: exactly these slots are occupied
  // Lines of the values the import may still refuse for the mouse it meets.
  size_t liftValueLine = 0;
  size_t macrosLine = 0;
  int version = kConfigFormatVersion;
};

// Checks `text` whole and returns what it holds; `path` only names the file in messages.
// Throws ConfigFileError for anything that is not a valid file of this version.
ConfigFile parseConfigFile(std::string_view text, const std::string& path);

// A macro stored in the mouse, for the export.
struct ExportedMacro {
  int slot = 0;  // 0-based
  std::u16string name;
  device::MacroRunMode mode = device::MacroRunMode::OneTime;
  std::vector<macro::MacroItem> items;
};

// The file's text for the loaded model `s` of a mouse of model type `modelType` and its stored
// macros.
std::string exportConfigFile(const device::DeviceSettings& s, int modelType, const std::vector<ExportedMacro>& macros);

// "#rrggbb" of a colour, and back (nothing for any other text).
std::string colourText(const device::ProfileColour& c);
std::optional<device::ProfileColour> parseColourText(std::string_view text);

// The 1-based line of the value that the JSON pointer `pointer` ("/profiles/0/buttons/3") names
// in the valid JSON `text`; the line of the nearest enclosing value that exists when it is absent.
size_t lineOfPointer(std::string_view text, std::string_view pointer);

}  // namespace qkal::cli
