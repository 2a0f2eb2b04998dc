// The pointer on the X server's root window of the default screen, whose size is the screen's.
#include "platform/desktop/PointerPosition.h"
#include "platform/desktop/X11Display.h"

namespace qkal::platform {

namespace {

class X11PointerPosition final : public PointerPosition {
 public:
  X11PointerPosition(x11::DisplayPtr display, std::string whyNot)
      : display_(std::move(display)), whyNot_(std::move(whyNot)) {}

  bool available() const override { return display_ != nullptr; }
  std::string unavailableReason() const override { return display_ ? std::string() : whyNot_; }

  ScreenPoint screenSize() const override {
    if (!display_) return {};
    const int screen = DefaultScreen(display_.get());
    return {DisplayWidth(display_.get(), screen), DisplayHeight(display_.get(), screen)};
  }

  std::optional<ScreenPoint> position() override {
    if (!display_) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // False when the pointer is on another screen of the server: then it is not on this one.
    if (!XQueryPointer(display_.get(), DefaultRootWindow(display_.get()), &root, &child, &rootX, &rootY, &winX, &winY,
                       &mask))
      return std::nullopt;
    return ScreenPoint{rootX, rootY};
  }

 private:
  x11::DisplayPtr display_;
  std::string whyNot_;
};

}  // namespace

std::unique_ptr<PointerPosition> makeX11PointerPosition(const std::string& display) {
  if (display.empty() && x11::waylandSession())
    return std::make_unique<X11PointerPosition>(nullptr, "a Wayland session tells no program where the pointer is");
  x11::DisplayPtr opened = x11::openDisplay(display);
  const std::string name = display.empty() ? "$DISPLAY" : display;
  return std::make_unique<X11PointerPosition>(std::move(opened), "no X11 display (" + name + ") could be opened");
}

}  // namespace qkal::platform
