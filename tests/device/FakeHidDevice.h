#pragma once
// A scripted HID interface for transport tests: get-feature answers come from a callback,
// every call is logged, and each transfer can charge virtual time.
#include <functional>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::device::testing {

class FakeHidDevice : public platform::HidDevice {
 public:
  struct Call {
    char kind;  // 'G' get, 'S' set, 'C' cancel
    std::vector<uint8_t> bytes;
  };

  FakeHidDevice(platform::VirtualClock& clock, size_t reportLength) : clock_(clock) {
    info_.path = "fake";
    info_.featureReportLength = static_cast<uint16_t>(reportLength);
  }

  const platform::HidInterfaceInfo& info() const override { return info_; }

  bool getFeature(std::span<uint8_t> report) override {
    clock_.advance(transferMs);
    ++gets;
    const bool ok = onGet ? onGet(report) : true;
    calls.push_back({'G', {report.begin(), report.end()}});
    return ok;
  }
  bool setFeature(std::span<const uint8_t> report) override {
    clock_.advance(transferMs);
    calls.push_back({'S', {report.begin(), report.end()}});
    return setSucceeds;
  }
  std::optional<std::vector<uint8_t>> indexedString(int, size_t) override { return std::nullopt; }
  void cancelIo() override { calls.push_back({'C', {}}); }

  std::vector<std::vector<uint8_t>> sent() const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& c : calls)
      if (c.kind == 'S') out.push_back(c.bytes);
    return out;
  }

  std::function<bool(std::span<uint8_t>)> onGet;
  int transferMs = 0;
  bool setSucceeds = true;
  int gets = 0;
  std::vector<Call> calls;

 private:
  platform::VirtualClock& clock_;
  platform::HidInterfaceInfo info_;
};

}  // namespace qkal::device::testing

namespace qkal::device::testing {

// A backend whose open() hands out a factory's devices; nothing to enumerate.
class FakeBackend : public platform::HidBackend {
 public:
  std::function<std::unique_ptr<platform::HidDevice>(const std::string&)> opener;
  std::vector<platform::HidInterfaceInfo> enumerate() override { return {}; }
  std::unique_ptr<platform::HidDevice> open(const std::string& path) override {
    return opener ? opener(path) : nullptr;
  }
  std::unique_ptr<platform::HidInputStream> openInput(const std::string&) override { return nullptr; }
  std::unique_ptr<platform::HotplugSubscription> watchHotplug(
      std::function<void(const platform::HotplugEvent&)>) override {
    return nullptr;
  }
};

}  // namespace qkal::device::testing
