#include "platform/desktop/X11Display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qkal::platform::x11 {

namespace {

std::atomic<unsigned long> errorCount{0};
// One trap at a time: the handler is a process-wide setting of Xlib.
std::recursive_mutex trapMutex;

int countError(Display*, XErrorEvent*) {
  errorCount.fetch_add(1);
  return 0;
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

bool waylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return set("WAYLAND_DISPLAY") || (type != nullptr && std::strcmp(type, "wayland") == 0);
}

DisplayPtr openDisplay(const std::string& name) {
  if (name.empty() && waylandSession()) return nullptr;
  return DisplayPtr(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  trapMutex.lock();
  XSync(display_, False);  // errors of earlier requests belong to whoever made them
  errorsBefore_ = errorCount.load();
  previous_ = XSetErrorHandler(countError);
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
  trapMutex.unlock();
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return errorCount.load() != errorsBefore_;
}

}  // namespace qkal::platform::x11
