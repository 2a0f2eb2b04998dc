// Horizontal scrolling through a virtual mouse. The device also names the relative axes and
// buttons of a mouse (never used) so that udev and libinput take it for a pointer device; a
// device with only a wheel is ignored by some desktops.
#include <linux/input-event-codes.h>

#include <cstdlib>

#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/Uinput.h"

namespace qkal::platform {

namespace {

constexpr int32_t kHiResPerDetent = 120;  // REL_*_HI_RES units of one wheel detent

UinputDeviceSpec scrollDeviceSpec() {
  UinputDeviceSpec spec;
  spec.name = "qkal-config horizontal scroll";
  spec.codes = {{EV_REL, REL_X},
                {EV_REL, REL_Y},
                {EV_REL, REL_WHEEL},
                {EV_REL, REL_HWHEEL},
                {EV_REL, REL_WHEEL_HI_RES},
                {EV_REL, REL_HWHEEL_HI_RES},
                {EV_KEY, BTN_LEFT},
                {EV_KEY, BTN_RIGHT},
                {EV_KEY, BTN_MIDDLE}};
  return spec;
}

class UinputScrollInjector final : public ScrollInjector {
 public:
  explicit UinputScrollInjector(std::unique_ptr<UinputDevice> device) : device_(std::move(device)) {}

  bool available() const override { return true; }

  // One frame per detent, as a real wheel sends them: a desktop that counts frames (not values)
  // still scrolls by the whole amount.
  bool scrollHorizontal(int steps) override {
    if (steps == 0) return true;
    const int32_t direction = steps < 0 ? -1 : 1;
    const long long detents = std::llabs(static_cast<long long>(steps));
    std::vector<InputEvent> frames;
    frames.reserve(static_cast<size_t>(detents) * 3);
    for (long long i = 0; i < detents; ++i) {
      frames.push_back({EV_REL, REL_HWHEEL, direction});
      frames.push_back({EV_REL, REL_HWHEEL_HI_RES, direction * kHiResPerDetent});
      frames.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return device_->write(frames);
  }

 private:
  std::unique_ptr<UinputDevice> device_;
};

}  // namespace

std::unique_ptr<ScrollInjector> makeUinputScrollInjector(Uinput& uinput, std::string* error) {
  auto device = uinput.create(scrollDeviceSpec(), error);
  if (!device) return nullptr;
  return std::make_unique<UinputScrollInjector>(std::move(device));
}

}  // namespace qkal::platform
