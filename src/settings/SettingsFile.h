#pragma once
// The program's own preferences in "set.ini" (section "VUV" of the user data folder): the
// interface language, the level pop-up switch, the pointer-acceleration switch, the macro
// recording hot key and the five per-application profile entries.
//
//   Preferences prefs = LoadPreferences(folder / "set.ini", strings, ExecutableNames::fromEnvironment());
//   host::ApplyAccelerationPolicy(prefs.disableAcceleration, pointer);   // when disable_acc is not 0
//   prefs.apps[2].enabled = 1;
//   SavePreferences(folder / "set.ini", prefs);                     // never writes "language"
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Ini.h"
#include "settings/Strings.h"

namespace qkal::settings {

inline constexpr std::u16string_view kSettingsSection = u"VUV";
inline constexpr std::string_view kSettingsFileName = "set.ini";
inline constexpr int kAppEntryCount = 5;
inline constexpr int32_t kDefaultLanguageId = 1033;
inline constexpr int32_t kDefaultHotkey = 68;  // F10 (scan code set 1)
// The recording hotkey in memory (Preferences::hotkey, the recorder's option) is a key code: the
// set-1 make code, with 0xE000 added for a key that comes with an E0 prefix (Right Ctrl, the
// arrows) and 0xC5 for Pause, so that keys sharing a make code stay apart.
inline constexpr int32_t kPrefixedKeyBase = 0xE000;
inline constexpr int32_t kPauseKeyCode = 0xC5;
// Pause comes as E1 1D 45: its first make code is what a bare scan code names it by.
inline constexpr int32_t kPauseMakeCode = 0x1D;
// Text values are read into a buffer of 1000 units.
inline constexpr size_t kMaxSettingsText = 999;

// One per-application profile entry: entry i belongs to profile i.
struct AppEntry {
  int32_t enabled = 0;  // 1: switching to profile i is active for this application
  std::u16string path;  // full path of the executable; empty when the entry names none
  std::u16string name;  // display name (also the label of profile i in the level pop-up)
  friend bool operator==(const AppEntry&, const AppEntry&) = default;
};
using AppEntries = std::array<AppEntry, kAppEntryCount>;

struct Preferences {
  int32_t languageId = kDefaultLanguageId;  // "language"
  int32_t osd = 1;                          // "osd": the level pop-up is shown
  int32_t disableAcceleration = 1;          // "disable_acc"
  int32_t hotkey = kDefaultHotkey;          // "hotkey": a key code (above), stored as its make code
  // "virtual_touch": 0 turns the virtual-touch button off. Only read: no window offers it, and a
  // save keeps the line the user wrote.
  int32_t virtualTouch = 1;
  AppEntries apps;  // "app_enable%d", "app%d", "app_name%d"
  friend bool operator==(const Preferences&, const Preferences&) = default;
};

// "Profile 1" .. "Profile 5": the profile label of the table, a blank and i + 1.
std::u16string DefaultAppEntryName(int i, const StringTable& strings = defaultStrings());
// Every entry disabled, without a path, named Profile 1 to Profile 5.
AppEntries DefaultAppEntries(const StringTable& strings = defaultStrings());
// Every key at its default.
Preferences DefaultPreferences(const StringTable& strings = defaultStrings());

// Where the display name of an executable is looked up on this platform: the folders holding
// .desktop entries, most important first, and the folders of $PATH (for entries whose Exec names
// a program without a folder).
struct ExecutableNames {
  std::vector<std::filesystem::path> applicationFolders;
  std::vector<std::filesystem::path> programFolders;
  // $XDG_DATA_HOME/applications (default ~/.local/share), then each of $XDG_DATA_DIRS
  // (default /usr/local/share:/usr/share) + /applications; $PATH.
  static ExecutableNames fromEnvironment();
};

// The display name of an executable given by its full path. The file name without folder
// (after the last "\" or "/") and without extension; for a ".exe" path (any case) the file
// description of its version resource when it has one; for any other path the Name of the first
// installed .desktop entry whose Exec runs that file.
std::u16string ExecutableDisplayName(std::u16string_view path, const ExecutableNames& names);
// The file name without folder and extension.
std::u16string ExecutableBaseName(std::u16string_view path);
// The Name of the first .desktop entry (in the folders' order) whose Exec runs `executable`.
std::u16string DesktopEntryName(const std::filesystem::path& executable, const ExecutableNames& names);

// The make code a key code is stored under in "hotkey" (its prefix dropped; Pause 0x1D).
int32_t HotkeyMakeCode(int32_t keyCode);
// The key code of a stored hotkey: the file's make code names the key without a prefix, unless
// the exact key code kept beside it ("hotkey_code") still has that make code. Values a former
// version wrote (0xE0xx for a prefixed key, 0xC5 for Pause) read as those keys.
int32_t HotkeyFromFile(int32_t stored, std::optional<int32_t> exactKeyCode);

// Reads every key; absent keys (or a missing file) give the defaults. An entry without a path
// gets its stored name, else the name of its executable (with a path) or Profile i + 1.
Preferences LoadPreferences(const IniDocument& file, const StringTable& strings, const ExecutableNames& names);
Preferences LoadPreferences(const std::filesystem::path& file, const StringTable& strings,
                            const ExecutableNames& names);

// Writes osd, disable_acc, hotkey (the make code, followed by the exact key code as
// "hotkey_code") and the three keys of each entry (in that order) into the file, keeping every
// other line of it; "language" is never written. Atomic: a failed save
// leaves the old file as it was. A symbolic link at `file` that leads out of its folder is
// refused (LinkLeavesFolder) before anything is read or written.
IniStatus SavePreferences(const std::filesystem::path& file, const Preferences& prefs);
// Everything SavePreferences would do except the write: the link check, the read of the existing
// file, every value set, and a folder that can take the file (or a writable folder above it that
// it can be created in). Ok when only a failure of the write itself could still stop the save.
IniStatus CheckPreferencesSave(const std::filesystem::path& file, const Preferences& prefs);

}  // namespace qkal::settings
