#include "cli/ConfigSession.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/Hex.h"

namespace qkal::cli {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

// ---- ProgressBar -------------------------------------------------------------------------------

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(isatty(STDOUT_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(double fraction) {
  if (!enabled_) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0 + 0.5);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  const int filled = percent * kBarWidth / 100;
  std::cout << '\r' << label_ << " [" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << percent << "%" << std::flush;
  drawn_ = true;
}

void ProgressBar::finish() {
  if (drawn_) std::cout << "\n" << std::flush;
  drawn_ = false;
}

// ---- ConfigSession -----------------------------------------------------------------------------

ConfigSession::ConfigSession(CliContext& ctx) : strings_(cliStrings(ctx)) {
  sync_ = std::make_unique<device::SettingsSync>(ctx.link(), settings_);
  ProgressBar bar("loading");
  sync_->hooks().progress = [&bar](double v) { bar.update(v); };
  // The mouse --device names (or the first listed) is the one loaded.
  sync_->setPreferredDevice(chosenDevicePath(ctx));
  const device::SyncResult r = sync_->LoadDevice();
  bar.finish();
  sync_->hooks().progress = nullptr;
  if (r.status == device::SyncStatus::NoDevice) throw CommandError("No device !!");
  check(r, "loading the mouse's configuration");
}

void ConfigSession::check(const device::SyncResult& result, const std::string& what) {
  if (result.ok()) return;
  if (result.status == device::SyncStatus::InvalidArgument) throw UsageError(what + ": " + device::describe(result));
  throw CommandError(what + " failed: " + device::describe(result));
}

int parseOrdinal(const std::string& text, int count, const std::string& what) {
  const auto v = parseNumber(text);
  if (!v || *v < 1 || *v > static_cast<uint64_t>(count))
    throw UsageError(what + " must be a number from 1 to " + std::to_string(count) + ", not \"" + text + "\"");
  return static_cast<int>(*v) - 1;
}

uint32_t parseValue(const std::string& text, uint32_t max, const std::string& what) {
  const auto v = parseNumber(text);
  if (!v || *v > max)
    throw UsageError(what + " must be a number from 0 to " + std::to_string(max) + ", not \"" + text + "\"");
  return static_cast<uint32_t>(*v);
}

}  // namespace qkal::cli
