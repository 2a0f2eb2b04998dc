#include "platform/desktop/Uinput.h"

#include <algorithm>

namespace qkal::platform {

bool UinputDeviceSpec::offers(uint16_t type, uint16_t code) const {
  return std::find(codes.begin(), codes.end(), std::pair{type, code}) != codes.end();
}

const AbsAxis* UinputDeviceSpec::axis(uint16_t code) const {
  const auto it = std::find_if(axes.begin(), axes.end(), [code](const AbsAxis& a) { return a.code == code; });
  return it == axes.end() ? nullptr : &*it;
}

namespace {

class FakeUinputDevice final : public UinputDevice {
 public:
  FakeUinputDevice(std::shared_ptr<void> state, std::mutex& mutex, std::vector<InputEvent>& log, int& live)
      : state_(std::move(state)), mutex_(mutex), log_(log), live_(live) {}
  ~FakeUinputDevice() override {
    std::lock_guard lock(mutex_);
    --live_;
  }
  bool write(const std::vector<InputEvent>& events) override {
    std::lock_guard lock(mutex_);
    log_.insert(log_.end(), events.begin(), events.end());
    return true;
  }

 private:
  std::shared_ptr<void> state_;  // keeps the fake's record alive as long as the device
  std::mutex& mutex_;
  std::vector<InputEvent>& log_;
  int& live_;
};

}  // namespace

std::unique_ptr<UinputDevice> FakeUinput::create(const UinputDeviceSpec& spec, std::string* error) {
  std::lock_guard lock(state_->mutex);
  if (refuse) {
    if (error) *error = refusal;
    return nullptr;
  }
  state_->specs.push_back(spec);
  state_->events.emplace_back();
  ++state_->live;
  return std::make_unique<FakeUinputDevice>(state_, state_->mutex, state_->events.back(), state_->live);
}

}  // namespace qkal::platform
