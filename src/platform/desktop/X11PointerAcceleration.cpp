// Pointer acceleration through the X server's core pointer control.
#include <X11/Xlib.h>

#include "platform/desktop/PointerAcceleration.h"
#include "platform/desktop/X11Display.h"

namespace qkal::platform {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const {
    if (d) XCloseDisplay(d);
  }
};

class X11PointerAcceleration final : public PointerAcceleration {
 public:
  // In a Wayland session the X server (if any) does not move the pointer: no connection.
  X11PointerAcceleration() : display_(x11::openDisplay({}).release()) {}

  bool available() const override { return display_ != nullptr; }

  std::optional<MouseParameters> parameters() override {
    if (!display_) return std::nullopt;
    int numerator = 1, denominator = 1, threshold = 0;
    XGetPointerControl(display_.get(), &numerator, &denominator, &threshold);
    if (denominator <= 0 || numerator <= denominator) return kAccelerationOff;
    const int factor = (numerator + denominator / 2) / denominator;
    const int t = threshold > 0 ? threshold : 1;
    return MouseParameters{t, 3 * t, factor > 1 ? factor : 2};
  }

  bool setParameters(const MouseParameters& p) override {
    if (!display_) return false;
    const bool off = p.threshold1 <= 0 || p.acceleration <= 1;
    const int numerator = off ? 1 : p.acceleration;
    const int threshold = off ? 0 : p.threshold1;
    XChangePointerControl(display_.get(), True, True, numerator, 1, threshold);
    XSync(display_.get(), False);
    return true;
  }

  std::optional<int> pointerSpeed() override { return std::nullopt; }
  bool setPointerSpeed(int) override { return false; }

 private:
  std::unique_ptr<Display, DisplayCloser> display_;
};

}  // namespace

std::unique_ptr<PointerAcceleration> makeX11PointerAcceleration() { return std::make_unique<X11PointerAcceleration>(); }

}  // namespace qkal::platform
