#pragma once
// Virtual input devices through the kernel's uinput: the scroll and touch injectors describe the
// device they need (its event codes, absolute axes and properties) and write events into it. The
// events reach every client of the desktop the same way as a real device's, on X11 and on Wayland.
//
//   std::string error;
//   auto dev = uinput.create(spec, &error);   // null and a reason when /dev/uinput refuses
//   dev->write({{EV_REL, REL_HWHEEL, 1}, {EV_SYN, SYN_REPORT, 0}});
//
// Implementations: libevdev's uinput functions (makeLibevdevUinput) and a fake that records the
// devices asked for and every event written (tests; there is no /dev/uinput in a test run).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qkal::platform {

struct InputEvent {
  uint16_t type = 0;
  uint16_t code = 0;
  int32_t value = 0;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

struct AbsAxis {
  uint16_t code = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t resolution = 0;  // units per millimetre; 0 when unknown
  friend bool operator==(const AbsAxis&, const AbsAxis&) = default;
};

// What the virtual device offers. Codes are (event type, code) pairs; every EV_ABS code needs an
// entry in `axes` instead.
struct UinputDeviceSpec {
  std::string name;
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::vector<std::pair<uint16_t, uint16_t>> codes;
  std::vector<AbsAxis> axes;
  std::vector<unsigned> properties;  // INPUT_PROP_*
  bool offers(uint16_t type, uint16_t code) const;
  const AbsAxis* axis(uint16_t code) const;
};

class UinputDevice {
 public:
  virtual ~UinputDevice() = default;
  // Writes the events in order (the caller ends each frame with EV_SYN/SYN_REPORT). False when
  // the kernel refused one of them.
  virtual bool write(const std::vector<InputEvent>& events) = 0;
};

class Uinput {
 public:
  virtual ~Uinput() = default;
  // The device, removed again when the object goes; null when it cannot be created (no
  // /dev/uinput, no permission), with the reason in `error`.
  virtual std::unique_ptr<UinputDevice> create(const UinputDeviceSpec& spec, std::string* error) = 0;
};

// /dev/uinput through libevdev (libevdev_uinput_create_from_device, managed mode).
std::shared_ptr<Uinput> makeLibevdevUinput();

// Records every device asked for and every event written; `refuse` makes creation fail with
// `refusal` as the reason. Thread-safe.
class FakeUinput final : public Uinput {
 public:
  std::unique_ptr<UinputDevice> create(const UinputDeviceSpec& spec, std::string* error) override;

  std::vector<UinputDeviceSpec> created() const {
    std::lock_guard lock(state_->mutex);
    return state_->specs;
  }
  // The events written to the device created n-th (0 first), in order.
  std::vector<InputEvent> events(size_t device = 0) const {
    std::lock_guard lock(state_->mutex);
    return device < state_->events.size() ? state_->events[device] : std::vector<InputEvent>{};
  }
  // Devices created and not destroyed yet.
  int live() const {
    std::lock_guard lock(state_->mutex);
    return state_->live;
  }

  bool refuse = false;
  std::string refusal = "Permission denied";

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<UinputDeviceSpec> specs;
    std::deque<std::vector<InputEvent>> events;  // a new device keeps the older logs in place
    int live = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qkal::platform
