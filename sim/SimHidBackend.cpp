#include "sim/SimHidBackend.h"

#include <filesystem>
#include <stdexcept>

namespace qkal::sim {

namespace {

// Paths compared without regard to the case of ASCII letters. A plain loop: every exchange opens
// its device by path, and the tests make millions of exchanges in unoptimised builds.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const char x = static_cast<char>(a[i] | 0x20);
    if (x != (b[i] | 0x20) || x < 'a' || x > 'z') return false;
  }
  return true;
}

class SimHidDevice final : public platform::HidDevice {
 public:
  SimHidDevice(std::shared_ptr<SimMouse> mouse, size_t interfaceIndex, uint64_t session)
      : mouse_(std::move(mouse)), index_(interfaceIndex), session_(session), info_(mouse_->interfaces()[index_]) {}

  const platform::HidInterfaceInfo& info() const override { return info_; }
  bool getFeature(std::span<uint8_t> report) override { return mouse_->getFeature(index_, session_, report); }
  bool setFeature(std::span<const uint8_t> report) override { return mouse_->setFeature(index_, session_, report); }
  std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) override {
    return mouse_->indexedString(session_, index, maxBytes);
  }
  void cancelIo() override {}

 private:
  std::shared_ptr<SimMouse> mouse_;
  size_t index_;
  uint64_t session_;
  platform::HidInterfaceInfo info_;
};

class SimInputStream final : public platform::HidInputStream {
 public:
  explicit SimInputStream(std::shared_ptr<InputQueue> queue) : queue_(std::move(queue)) {}
  std::optional<std::vector<uint8_t>> read(int timeoutMs) override { return queue_->read(timeoutMs); }
  void interrupt() override { queue_->interrupt(); }

 private:
  std::shared_ptr<InputQueue> queue_;
};

}  // namespace

SimHidBackend::SimHidBackend(platform::Clock& clock) : clock_(clock) {}

SimHidBackend::~SimHidBackend() {
  try {
    saveState();
  } catch (const SimSetupError&) {
    // Reported by an explicit saveState(); a destructor has nobody to tell.
  }
  std::lock_guard lock(mutex_);
  for (auto& mouse : mice_) mouse->setPlugListener(nullptr);
}

SimMouse& SimHidBackend::add(const DeviceSetup& setup) {
  std::shared_ptr<SimMouse> mouse;
  {
    std::lock_guard lock(mutex_);
    mouse = std::make_shared<SimMouse>(setup, static_cast<int>(mice_.size()), clock_);
    mice_.push_back(mouse);
  }
  mouse->setPlugListener([this](bool plugged, const std::vector<platform::HidInterfaceInfo>& interfaces) {
    for (const auto& i : interfaces) {
      hub_.post({plugged ? platform::HotplugEvent::Kind::Arrival : platform::HotplugEvent::Kind::Removal, i.path});
    }
  });
  for (const auto& i : mouse->interfaces()) hub_.post({platform::HotplugEvent::Kind::Arrival, i.path});
  return *mouse;
}

std::vector<SimMouse*> SimHidBackend::devices() const {
  std::lock_guard lock(mutex_);
  std::vector<SimMouse*> out;
  for (const auto& m : mice_) out.push_back(m.get());
  return out;
}

size_t SimHidBackend::deviceCount() const {
  std::lock_guard lock(mutex_);
  return mice_.size();
}

SimMouse& SimHidBackend::device(size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= mice_.size()) throw std::out_of_range("no simulated device " + std::to_string(index));
  return *mice_[index];
}

void SimHidBackend::unplug(size_t index) { device(index).unplug(); }
void SimHidBackend::replug(size_t index) { device(index).replug(); }

void SimHidBackend::saveState() {
  for (SimMouse* mouse : devices()) mouse->saveState();
}

void SimHidBackend::drainHotplug() { hub_.drain(); }

std::vector<platform::HidInterfaceInfo> SimHidBackend::enumerate() {
  std::vector<platform::HidInterfaceInfo> out;
  for (SimMouse* mouse : devices()) {
    if (!mouse->plugged()) continue;
    for (const auto& i : mouse->interfaces()) out.push_back(i);
  }
  return out;
}

std::pair<std::shared_ptr<SimMouse>, size_t> SimHidBackend::find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& mouse : mice_) {
    const auto& interfaces = mouse->interfaces();
    for (size_t i = 0; i < interfaces.size(); ++i)
      if (sameText(interfaces[i].path, path)) return {mouse, i};
  }
  return {nullptr, 0};
}

std::unique_ptr<platform::HidDevice> SimHidBackend::open(const std::string& path) {
  auto [mouse, index] = find(path);
  if (!mouse) return nullptr;
  const uint64_t session = mouse->session();
  if (session == 0) return nullptr;
  // A mouse that switched to its boot loader (or back) since find() presents other interfaces:
  // the path must still be the one at that index (a later switch ends the session instead).
  const auto& interfaces = mouse->interfaces();
  if (index >= interfaces.size() || !sameText(interfaces[index].path, path)) return nullptr;
  return std::make_unique<SimHidDevice>(mouse, index, session);
}

std::unique_ptr<platform::HidInputStream> SimHidBackend::openInput(const std::string& path) {
  auto [mouse, index] = find(path);
  if (!mouse) return nullptr;
  auto queue = mouse->openInput(index, mouse->session());
  if (!queue) return nullptr;
  return std::make_unique<SimInputStream>(std::move(queue));
}

std::unique_ptr<platform::HotplugSubscription> SimHidBackend::watchHotplug(
    std::function<void(const platform::HotplugEvent&)> callback) {
  return hub_.subscribe(std::move(callback));
}

std::unique_ptr<SimHidBackend> makeSimBackend(std::string_view devices, platform::Clock& clock) {
  const auto setups = parseDevices(devices);
  for (size_t i = 0; i < setups.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (!setups[i].statePath.empty() && setups[i].statePath == setups[k].statePath) {
        throw SimSetupError("simulated devices " + std::to_string(k + 1) + " and " + std::to_string(i + 1) +
                            " share the state file \"" + setups[i].statePath + "\"");
      }
    }
  }
  auto backend = std::make_unique<SimHidBackend>(clock);
  for (const auto& setup : setups) backend->add(setup);
  return backend;
}

}  // namespace qkal::sim
