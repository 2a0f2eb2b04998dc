#pragma once
// What the X11 desktop services share: opening the X server (refused in a Wayland session) and
// catching the protocol errors of requests about windows that may vanish at any moment.
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace qkal::platform::x11 {

struct DisplayCloser {
  void operator()(Display* d) const {
    if (d) XCloseDisplay(d);
  }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// True when the session is a Wayland one: WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says so.
bool waylandSession();

// A connection of its own to the X server `name`; empty means $DISPLAY, and in a Wayland session
// no connection at all. Null when the server cannot be reached.
DisplayPtr openDisplay(const std::string& name);

// While it lives, X protocol errors are counted instead of ending the process (Xlib's default
// handler exits on the first BadWindow). The previous handler comes back at the end.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server's answers to the requests so far; true when any of them failed.
  bool failed();

 private:
  Display* display_;
  XErrorHandler previous_;
  unsigned long errorsBefore_;
};

}  // namespace qkal::platform::x11
