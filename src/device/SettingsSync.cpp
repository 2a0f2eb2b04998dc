#include "device/SettingsSync.h"

#include <algorithm>

namespace qkal::device {

std::string describe(const SyncResult& result) {
  switch (result.status) {
    case SyncStatus::Ok:
      return "ok";
    case SyncStatus::NoDevice:
      return "No device !!";
    case SyncStatus::Cancelled:
      return "cancelled";
    case SyncStatus::AlreadyLoading:
      return "a load is already running";
    case SyncStatus::InvalidArgument:
      return "value out of range for this mouse";
    case SyncStatus::DeviceFailed:
      return std::string(describe(result.device));
  }
  return "unknown";
}

// ---- ReloadEvent -----------------------------------------------------------------------------

int ReloadEvent::add(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void ReloadEvent::remove(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ReloadEvent::pulse() {
  std::vector<Listener> now;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) now.push_back(l.second);
  }
  pulses_.fetch_add(1);
  for (const auto& l : now)
    if (l) l();
}

// ---- SettingsSync ----------------------------------------------------------------------------

SettingsSync::SettingsSync(DeviceLink& link, DeviceSettings& settings)
    : link_(link), settings_(settings), storeLock_(platform::makeProcessLock(kStoreLockName)) {}

void SettingsSync::publishProgress(double value) {
  value = std::clamp(value, 0.0, 1.0);
  progress_.store(value);
  if (hooks_.progress) hooks_.progress(value);
}

void SettingsSync::showProgress(bool shown) { progressShown_.store(shown); }

}  // namespace qkal::device
