#pragma once
// A minimal host side for the simulator's tests: frames a request (report ID, checksum),
// sends it and reads the reply, without the device link's polling and pacing. ask() waits
// kReplyWaitMs on the simulator's clock between the two, the longest time the firmware takes to
// answer a request; send() and read() alone do not wait.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "sim/SimHidBackend.h"

namespace qkal::sim::test {

inline std::vector<uint8_t> frame(const platform::HidInterfaceInfo& info, std::initializer_list<uint8_t> fromByte1) {
  std::vector<uint8_t> r(info.featureReportLength, 0);
  r[0] = info.featureReportIdZero ? 0 : 1;
  size_t i = 1;
  for (uint8_t b : fromByte1) r[i++] = b;
  uint8_t sum = 0;
  if (r.size() == 9) {
    if (r[1] != 0x09) {
      for (size_t k = 1; k < 8; ++k) sum ^= r[k];
      r[8] = sum;
    }
  } else {
    for (size_t k = 1; k < 63; ++k) sum ^= r[k];
    r[63] = sum;
  }
  return r;
}

inline constexpr int64_t kReplyWaitMs = 15;

class SimLink {
 public:
  SimLink(platform::HidBackend& backend, const std::string& path)
      : device_(backend.open(path)), clock_(simClock(backend)) {}
  explicit operator bool() const { return device_ != nullptr; }
  platform::HidDevice& device() { return *device_; }
  const platform::HidInterfaceInfo& info() const { return device_->info(); }

  bool send(std::initializer_list<uint8_t> fromByte1) { return device_->setFeature(frame(info(), fromByte1)); }
  // The reply as read (status byte unmasked), empty when the read failed.
  std::vector<uint8_t> read() {
    std::vector<uint8_t> reply(200, 0);
    reply[0] = info().featureReportIdZero ? 0 : 1;
    if (!device_->getFeature(reply)) return {};
    reply.resize(info().featureReportLength);
    return reply;
  }
  std::vector<uint8_t> ask(std::initializer_list<uint8_t> fromByte1) {
    if (!send(fromByte1)) return {};
    waitReply();
    return read();
  }
  // Lets the firmware finish the last request (kReplyWaitMs of the simulator's clock).
  void waitReply() {
    if (clock_) clock_->sleepMs(kReplyWaitMs);
  }

 private:
  static platform::Clock* simClock(platform::HidBackend& backend) {
    auto* sim = dynamic_cast<SimHidBackend*>(&backend);
    return sim ? &sim->clock() : nullptr;
  }

  std::unique_ptr<platform::HidDevice> device_;
  platform::Clock* clock_ = nullptr;
};

}  // namespace qkal::sim::test
