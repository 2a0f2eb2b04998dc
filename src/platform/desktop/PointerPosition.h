#pragma once
// Where the pointer is on the desktop, in the screen's pixels, and how large that screen is: what
// the virtual touch needs to put its contact under the pointer.
//
// Implementations: the X server's root window (makeX11PointerPosition). A Wayland session tells
// no client where the pointer is outside its own windows, so there the object is unavailable.
#include <memory>
#include <optional>
#include <string>

namespace qkal::platform {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

class PointerPosition {
 public:
  virtual ~PointerPosition() = default;
  virtual bool available() const = 0;
  // The size of the whole screen (all monitors) the pointer moves on.
  virtual ScreenPoint screenSize() const = 0;
  // Empty when it cannot be read. Used by one thread at a time.
  virtual std::optional<ScreenPoint> position() = 0;
  // Why the pointer cannot be read, for the log; empty while available().
  virtual std::string unavailableReason() const { return available() ? std::string() : "no pointer position"; }
};

// `display` as for the other X11 services: empty means $DISPLAY, refused in a Wayland session
// (XWayland tells an X client the pointer only while it is over an X window).
std::unique_ptr<PointerPosition> makeX11PointerPosition(const std::string& display = {});

}  // namespace qkal::platform
