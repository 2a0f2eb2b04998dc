#pragma once
// A simulated mouse (or several), the device link, the model and its synchronisation, in
// virtual time; and helpers to see which memory bytes an operation changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/Discovery.h"
#include "device/SettingsSync.h"
#include "sim/SimHidBackend.h"
#include "sim/SimModel.h"

namespace qkal::device::testing {

// address -> (before, after) for every byte that differs.
using MemoryDiff = std::map<uint32_t, std::pair<uint8_t, uint8_t>>;

inline MemoryDiff diffImages(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  MemoryDiff d;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) d[static_cast<uint32_t>(i)] = {before[i], after[i]};
  return d;
}

class SyncRig {
 public:
  explicit SyncRig(const sim::DeviceSetup& setup) : backend_(std::make_unique<sim::SimHidBackend>(clock_)) {
    backend_->add(setup);
    init();
  }
  explicit SyncRig(const std::string& devices) : backend_(sim::makeSimBackend(devices, clock_)) { init(); }

  platform::VirtualClock& clock() { return clock_; }
  sim::SimHidBackend& backend() { return *backend_; }
  sim::SimMouse& mouse(size_t i = 0) { return backend_->device(i); }
  DeviceLink& link() { return *link_; }
  DeviceSettings& settings() { return settings_; }
  SettingsSync& sync() { return *sync_; }
  const MemoryMap& map() { return memoryMap(settings_.generation()); }

  // Enumerates and loads; the test fails when the load does not succeed.
  void load() {
    const SyncResult r = sync_->RunLoader();
    ASSERT_TRUE(r.ok()) << describe(r);
  }
  // Memory of mouse 0 now, and the bytes changed since `before`.
  std::vector<uint8_t> image() { return mouse().memory(); }
  MemoryDiff changedSince(const std::vector<uint8_t>& before) { return diffImages(before, image()); }

 private:
  void init() {
    link_ = std::make_unique<DeviceLink>(*backend_, clock_);
    sync_ = std::make_unique<SettingsSync>(*link_, settings_);
  }

  platform::VirtualClock clock_;
  std::unique_ptr<sim::SimHidBackend> backend_;
  std::unique_ptr<DeviceLink> link_;
  DeviceSettings settings_;
  std::unique_ptr<SettingsSync> sync_;
};

}  // namespace qkal::device::testing
