#pragma once
// What the configuration commands share: the first listed mouse loaded into a model, the string
// table of the chosen language, a progress bar for long operations, and the parsing of the
// numbers a user counts from 1.
#include <cstdint>
#include <memory>
#include <string>

#include "cli/CliContext.h"
#include "cli/CommandWords.h"
#include "device/DeviceSettings.h"
#include "device/SettingsSync.h"
#include "settings/Strings.h"

namespace qkal::cli {

// Draws "[#####.....]  45%" on stdout when stdout is a terminal; draws nothing otherwise.
class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  void update(double fraction);
  // Ends the bar's line (only when one was drawn).
  void finish();
  bool enabled() const { return enabled_; }

 private:
  std::string label_;
  bool enabled_ = false;
  bool drawn_ = false;
  int lastPercent_ = -1;
};

// The mouse --device names (default: the first listed), loaded. Throws CommandError "No
// device !!" when none is attached, and when the load fails.
class ConfigSession {
 public:
  explicit ConfigSession(CliContext& ctx);

  device::SettingsSync& sync() { return *sync_; }
  device::DeviceSettings& settings() { return settings_; }
  const settings::StringTable& strings() const { return strings_; }

  // Throws CommandError "<what> failed: <reason>" for a failed operation (UsageError for an
  // argument the mouse does not accept).
  static void check(const device::SyncResult& result, const std::string& what);

 private:
  settings::StringTable strings_;
  device::DeviceSettings settings_;
  std::unique_ptr<device::SettingsSync> sync_;
};

// A number the user counts from 1 (profile, level, button, slot): returns it minus one. Throws
// UsageError naming `what` and the range when the text is no number from 1 to `count`.
int parseOrdinal(const std::string& text, int count, const std::string& what);
// An unsigned number (decimal or 0x hex) up to `max`; UsageError otherwise.
uint32_t parseValue(const std::string& text, uint32_t max, const std::string& what);

}  // namespace qkal::cli
