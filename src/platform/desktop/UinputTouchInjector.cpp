// The virtual touchscreen. One contact in slot 0: Down gives it a new tracking ID and sets
// BTN_TOUCH, Up ends it (tracking ID -1) and clears BTN_TOUCH. In range without contact (Hover,
// Up) is BTN_TOOL_FINGER alone, as a touchscreen that senses a finger above it reports it; the
// single-touch axes ABS_X/Y follow the contact for clients that read only those.
#include <linux/input-event-codes.h>
#include <linux/input.h>

#include "platform/desktop/TouchInjector.h"
#include "platform/desktop/Uinput.h"

namespace qkal::platform {

namespace {

UinputDeviceSpec touchDeviceSpec(int width, int height) {
  UinputDeviceSpec spec;
  spec.name = "qkal-config virtual touch";
  spec.codes = {{EV_KEY, BTN_TOUCH}, {EV_KEY, BTN_TOOL_FINGER}};
  spec.axes = {{ABS_X, 0, width - 1, 0},
               {ABS_Y, 0, height - 1, 0},
               {ABS_MT_SLOT, 0, 0, 0},
               {ABS_MT_TRACKING_ID, 0, 0xFFFF, 0},
               {ABS_MT_POSITION_X, 0, width - 1, 0},
               {ABS_MT_POSITION_Y, 0, height - 1, 0}};
  spec.properties = {INPUT_PROP_DIRECT};
  return spec;
}

class UinputTouchInjector final : public TouchInjector {
 public:
  UinputTouchInjector(std::unique_ptr<UinputDevice> device, int width, int height)
      : device_(std::move(device)), width_(width), height_(height) {}

  bool available() const override { return true; }

  bool inject(TouchPhase phase, int x, int y) override {
    // A point off the screen (another monitor's edge) is held at the border of the axes.
    x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
    y = y < 0 ? 0 : (y >= height_ ? height_ - 1 : y);
    std::vector<InputEvent> frame;
    switch (phase) {
      case TouchPhase::Hover:
        frame = {{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}, {EV_KEY, BTN_TOOL_FINGER, 1}};
        break;
      case TouchPhase::Down:
        trackingId_ = (trackingId_ + 1) & 0xFFFF;
        frame = {{EV_ABS, ABS_MT_SLOT, 0},
                 {EV_ABS, ABS_MT_TRACKING_ID, trackingId_},
                 {EV_ABS, ABS_MT_POSITION_X, x},
                 {EV_ABS, ABS_MT_POSITION_Y, y},
                 {EV_ABS, ABS_X, x},
                 {EV_ABS, ABS_Y, y},
                 {EV_KEY, BTN_TOUCH, 1},
                 {EV_KEY, BTN_TOOL_FINGER, 1}};
        break;
      case TouchPhase::Drag:
        frame = {{EV_ABS, ABS_MT_SLOT, 0},
                 {EV_ABS, ABS_MT_POSITION_X, x},
                 {EV_ABS, ABS_MT_POSITION_Y, y},
                 {EV_ABS, ABS_X, x},
                 {EV_ABS, ABS_Y, y}};
        break;
      case TouchPhase::Up:
        frame = {{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}};
        break;
      case TouchPhase::Leave:
        frame = {{EV_KEY, BTN_TOOL_FINGER, 0}};
        break;
    }
    frame.push_back({EV_SYN, SYN_REPORT, 0});
    return device_->write(frame);
  }

 private:
  std::unique_ptr<UinputDevice> device_;
  int width_;
  int height_;
  int32_t trackingId_ = 0;
};

}  // namespace

std::unique_ptr<TouchInjector> makeUinputTouchInjector(Uinput& uinput, int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "no screen size";
    return nullptr;
  }
  auto device = uinput.create(touchDeviceSpec(width, height), error);
  if (!device) return nullptr;
  return std::make_unique<UinputTouchInjector>(std::move(device), width, height);
}

}  // namespace qkal::platform
