#include "XTestTypist.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qkal::test {

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

XTestTypist::XTestTypist(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XTestTypist::~XTestTypist() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

void XTestTypist::moveTo(int x, int y) { XTestFakeMotionEvent(dpy(display_), 0, x, y, CurrentTime); }

void XTestTypist::tapKey(unsigned keycode) {
  XTestFakeKeyEvent(dpy(display_), keycode, True, CurrentTime);
  XTestFakeKeyEvent(dpy(display_), keycode, False, CurrentTime);
}

void XTestTypist::click(unsigned button) {
  XTestFakeButtonEvent(dpy(display_), button, True, CurrentTime);
  XTestFakeButtonEvent(dpy(display_), button, False, CurrentTime);
}

void XTestTypist::sync() { XSync(dpy(display_), False); }

}  // namespace qkal::test
