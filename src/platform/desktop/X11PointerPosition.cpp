// The pointer on the X server's root window of the default screen, whose size is the screen's.
#include "platform/desktop/PointerPosition.h"
#include "platform/desktop/X11Display.h"

namespace qkal::platform {

namespace {

class X11PointerPosition final : public PointerPosition {
 public:
  explicit X11PointerPosition(x11::DisplayPtr display) : display_(std::move(display)) {}

  bool available() const override { return display_ != nullptr; }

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
};

}  // namespace

std::unique_ptr<PointerPosition> makeX11PointerPosition(const std::string& display) {
  return std::make_unique<X11PointerPosition>(x11::openDisplay(display));
}

}  // namespace qkal::platform
