// Horizontal scrolling through XTest: the X server's buttons 6 and 7 are the horizontal wheel.
#include <X11/extensions/XTest.h>

#include <cstdlib>

#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/X11Display.h"

namespace qkal::platform {

namespace {

constexpr unsigned kWheelLeft = 6;
constexpr unsigned kWheelRight = 7;

class X11ScrollInjector final : public ScrollInjector {
 public:
  explicit X11ScrollInjector(x11::DisplayPtr display) : display_(std::move(display)) {
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_.get(), &event, &error, &major, &minor) == True;
  }

  bool available() const override { return display_ && xtest_; }

  // The connection belongs to the one thread that delivers the scrolling.
  bool scrollHorizontal(int steps) override {
    if (!available()) return false;
    if (steps == 0) return true;
    const unsigned button = steps < 0 ? kWheelLeft : kWheelRight;
    const long long clicks = std::llabs(static_cast<long long>(steps));
    for (long long i = 0; i < clicks; ++i) {
      XTestFakeButtonEvent(display_.get(), button, True, CurrentTime);
      XTestFakeButtonEvent(display_.get(), button, False, CurrentTime);
    }
    XSync(display_.get(), False);
    return true;
  }

 private:
  x11::DisplayPtr display_;
  bool xtest_ = false;
};

}  // namespace

std::unique_ptr<ScrollInjector> makeX11ScrollInjector(const std::string& display) {
  return std::make_unique<X11ScrollInjector>(x11::openDisplay(display));
}

}  // namespace qkal::platform
