#pragma once
// The decoded configuration of the current mouse: what the windows, the backup file and the
// macro store work on. The load fills it from the configuration memory; every change is made
// here first and then written to the mouse.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/ButtonRecord.h"
#include "device/Generation.h"
#include "device/MacroCheck.h"
#include "device/MemoryMap.h"
#include "device/Models.h"

namespace qkal::device {

inline constexpr int kMaxButtons = 32;  // entries per profile; 16 or 24 are used
inline constexpr int kMaxProfiles = 5;
inline constexpr int kMaxLevels = 4;  // levels the user edits

struct LevelPair {
  uint8_t x = 0;  // steps of 50 DPI
  uint8_t y = 0;
  bool dirty = false;
  friend bool operator==(const LevelPair&, const LevelPair&) = default;
};

struct ProfileColour {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const ProfileColour&, const ProfileColour&) = default;
};

struct ButtonEntry {
  ButtonRecord record;  // function 0 is kept as the factory default it stands for
  friend bool operator==(const ButtonEntry&, const ButtonEntry&) = default;
};

struct ProfileSettings {
  std::u16string name;
  ProfileColour colour;
  int profileSkip = 0;
  std::array<ButtonEntry, kMaxButtons> buttons{};
  std::array<ButtonRecord, kMaxButtons> factoryButtons{};  // the mouse's factory default per button
  friend bool operator==(const ProfileSettings&, const ProfileSettings&) = default;
};

// Host copy of one entry of the mouse's macro directory.
struct MacroSlot {
  std::u16string name;
  uint16_t start = 0;        // 0: the slot is empty
  uint16_t dataAddress = 0;  // start + name field + 1
  uint16_t totalLength = 0;
  uint8_t mode = 8;  // 8, 9 or 10
  friend bool operator==(const MacroSlot&, const MacroSlot&) = default;
};

struct DeviceSettings {
  std::string currentDevicePath;  // empty when no device is loaded
  int protocolRevision = 0;
  int firmwareVersion = 0;
  int modelType = 0;  // as the mouse reports it; read it through loadedModelType()
  int maxDpiStep = 0;
  uint32_t macroAreaEnd = kDefaultMemoryEnd;

  int currentProfile = 0;  // 0..4
  int currentLevel = 0;    // 0..4
  int profileCount = 5;    // device value clamped to 5
  int levelCount = 4;      // device value clamped to 4

  std::array<LevelPair, kLevelPairCount> levels{};  // entry 4 mirrors the lift value's bytes
  uint16_t liftValue = 0;
  bool angleSnapping = false;
  int liftLevel = 0;
  int reportRateCode = 0;
  uint8_t enableFlags = 0;  // five bits

  std::array<ProfileSettings, kMaxProfiles> profiles{};
  std::array<MacroSlot, kMacroSlotCount> macroSlots{};
  // What the last load or store operation found inconsistent between the macro directory and the
  // buttons (broken entries are already empty slots here, their buttons factory defaults).
  std::vector<MacroFinding> macroFindings;

  int uiButtonCount = 0;
  std::array<int, 18> buttonMap{};
  int soleLeftClickButton = -1;

  Generation generation() const { return generationOf(protocolRevision); }
  bool levelOffered(int i) const { return levelCount > i; }
};

// The buttons the user interface shows, in its order, as device button indices.
inline constexpr std::array<int, 12> kShort9ButtonMap{0, 1, 2, 15, 14, 3, 8, 9, 10, 11, 12, 13};
inline constexpr std::array<int, 18> kLong64ButtonMap{0, 1, 2, 22, 23, 8, 7, 3, 9, 4, 5, 6, 10, 11, 12, 13, 14, 15};

// Sets uiButtonCount and buttonMap for the generation.
void applyButtonMap(DeviceSettings& s);

// Index (0..15) of the only button of `profile` that performs a left click (function 4 with
// parameter 1 equal to 1, or button 0 holding function 0); -1 when none or several do.
int soleLeftClickButton(const ProfileSettings& profile);

// ---- what the model alone tells (no device I/O; the window and the device worker use them alike) ----

// Model type of the loaded mouse; 0 when none is loaded.
int loadedModelType(const DeviceSettings& s);

// The model record of a button whose stored record is `stored`: function 0 stands for the
// button's factory default (kept as it is while no mouse is loaded).
ButtonRecord modelRecord(const DeviceSettings& s, int button, const ButtonRecord& stored);
// Stores a record in the model (function 0 as the default it stands for) and, for the current
// profile, finds its sole left-click button again.
void storeModelButton(DeviceSettings& s, int profile, int button, const ButtonRecord& stored);
// A level slider's value in the model: stores the steps of level 0..4 and marks the level for
// writing. False (nothing changed) for a level out of range.
bool setLevelValues(DeviceSettings& s, int level, uint8_t x, uint8_t y);

// The device's profile and level counts as the model keeps them.
constexpr int clampProfileCount(int n) { return n < 0 ? 0 : (n > kMaxProfiles ? kMaxProfiles : n); }
constexpr int clampLevelCount(int n) { return n < 0 ? 0 : (n > kMaxLevels ? kMaxLevels : n); }

// Macro mode byte as the model keeps it: 8, 9 or 10; anything else reads as 8.
constexpr uint8_t normaliseMacroMode(uint8_t mode) { return (mode >= 8 && mode <= 10) ? mode : 8; }

}  // namespace qkal::device
