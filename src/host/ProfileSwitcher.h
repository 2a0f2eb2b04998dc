#pragma once
// Per-application profile switching: when the foreground window changes to one of a program named
// by an enabled per-application entry, the mouse is switched to that entry's profile.
//
//   ProfileSwitcher switcher(*foreground);
//   if (auto p = switcher.check(prefs.apps, model)) { model.currentProfile = *p; SetProfile(*p); }
//
// The check is cheap while the foreground window stays the same: it asks the desktop for the
// active window and returns.
#include <optional>
#include <string>
#include <string_view>

#include "device/DeviceSettings.h"
#include "platform/desktop/ForegroundWindow.h"
#include "settings/SettingsFile.h"

namespace qkal::host {

// The executable's file name: what follows the last '/' of the path (the whole text without one).
std::u16string ExecutableFileName(std::string_view executablePath);

// True when `entryPath` names the file `fileName`: its last characters equal the file name
// exactly (case matters) and the entry holds nothing more or a folder separator ('/' or '\')
// before them, so "superkart.bin" is not taken for "kart.bin".
bool EntryNamesFile(std::u16string_view entryPath, std::u16string_view fileName);

// The first profile p (0, 1, ... in order, below `profileCount`) whose entry is enabled, whose
// profile takes part in switching (skip flag 0) and whose path names `fileName`; nothing when none
// does or the file name is empty.
std::optional<int> MatchingProfile(std::u16string_view fileName, const settings::AppEntries& apps,
                                   const device::DeviceSettings& model);

class ProfileSwitcher {
 public:
  explicit ProfileSwitcher(platform::ForegroundWindow& foreground) : foreground_(foreground) {}

  // Looks at the foreground window. Returns the profile to switch the mouse to when the window
  // changed since the last check, belongs to a program of a matching entry and that profile is not
  // `model.currentProfile` already; nothing otherwise. The caller makes the profile current.
  std::optional<int> check(const settings::AppEntries& apps, const device::DeviceSettings& model);

  // The next check looks at the foreground window even when it did not change.
  void forget() { last_ = 0; }
  platform::WindowId lastWindow() const { return last_; }

 private:
  platform::ForegroundWindow& foreground_;
  platform::WindowId last_ = 0;
};

}  // namespace qkal::host
