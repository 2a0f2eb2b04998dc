#pragma once
// The HID backend of the simulated mice: enumerates their interfaces, opens handles and input
// streams on them, and reports their hot-plug events. Thread-safe.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"
#include "sim/DeviceSetup.h"
#include "sim/HotplugHub.h"
#include "sim/SimMouse.h"

namespace qkal::sim {

class SimHidBackend final : public platform::HidBackend {
 public:
  explicit SimHidBackend(platform::Clock& clock);
  // Writes back every memory image that has a state file (errors are swallowed; call
  // saveState() first to see them).
  ~SimHidBackend() override;

  // Adds a plugged-in device (announced to hot-plug subscribers). Throws SimSetupError.
  SimMouse& add(const DeviceSetup& setup);
  std::vector<SimMouse*> devices() const;
  size_t deviceCount() const;
  SimMouse& device(size_t index) const;  // throws std::out_of_range
  void unplug(size_t index);
  void replug(size_t index);
  // Writes every memory image that has a state file. Throws SimSetupError on the first failure.
  void saveState();
  // Waits until every hot-plug event so far has reached the subscribers (for tests).
  void drainHotplug();
  platform::Clock& clock() const { return clock_; }

  std::vector<platform::HidInterfaceInfo> enumerate() override;
  std::unique_ptr<platform::HidDevice> open(const std::string& path) override;
  std::unique_ptr<platform::HidInputStream> openInput(const std::string& path) override;
  std::unique_ptr<platform::HotplugSubscription> watchHotplug(
      std::function<void(const platform::HotplugEvent&)> callback) override;
  bool simulated() const override { return true; }

 private:
  // The mouse and interface index of a path (compared without regard to case).
  std::pair<std::shared_ptr<SimMouse>, size_t> find(const std::string& path) const;

  platform::Clock& clock_;
  HotplugHub hub_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<SimMouse>> mice_;
};

// Parses a device string (see DeviceSetup.h) and builds a backend holding those devices.
// Throws SimSetupError for a bad string, a state file that cannot be used, or two devices
// sharing one state file.
std::unique_ptr<SimHidBackend> makeSimBackend(std::string_view devices, platform::Clock& clock);

}  // namespace qkal::sim
