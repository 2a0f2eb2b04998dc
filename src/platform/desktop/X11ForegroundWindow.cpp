// The foreground window as an EWMH window manager publishes it on the X server's root window.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/X11Display.h"

namespace qkal::platform {

namespace {

// One 32-bit item of a window property (Xlib hands format 32 out as an array of long).
std::optional<unsigned long> cardinalProperty(Display* d, Window w, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &items, &after, &data) != Success)
    return std::nullopt;
  std::optional<unsigned long> value;
  if (data != nullptr && actualType == type && format == 32 && items == 1)
    value = reinterpret_cast<const unsigned long*>(data)[0];
  if (data != nullptr) XFree(data);
  return value;
}

std::string hostName() {
  std::vector<char> buffer(HOST_NAME_MAX + 1, '\0');
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return buffer.data();
}

class X11ForegroundWindow final : public ForegroundWindow {
 public:
  explicit X11ForegroundWindow(x11::DisplayPtr display) : display_(std::move(display)) {
    if (!display_) return;
    activeAtom_ = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
    pidAtom_ = XInternAtom(display_.get(), "_NET_WM_PID", False);
  }

  bool available() const override { return display_ != nullptr; }

  WindowId activeWindow() override {
    if (!display_) return 0;
    x11::ErrorTrap trap(display_.get());
    const auto w = cardinalProperty(display_.get(), DefaultRootWindow(display_.get()), activeAtom_, XA_WINDOW);
    if (trap.failed() || !w) return 0;
    return *w;
  }

  std::optional<std::string> executablePath(WindowId window) override {
    if (!display_ || window == 0) return std::nullopt;
    std::optional<unsigned long> pid;
    {
      x11::ErrorTrap trap(display_.get());
      const auto w = static_cast<Window>(window);
      pid = cardinalProperty(display_.get(), w, pidAtom_, XA_CARDINAL);
      // A client of another machine: its process number says nothing about this one's.
      XTextProperty machine{};
      if (pid && XGetWMClientMachine(display_.get(), w, &machine) != 0) {
        std::string name;
        if (machine.value != nullptr && machine.format == 8)
          name.assign(reinterpret_cast<const char*>(machine.value), machine.nitems);
        if (machine.value != nullptr) XFree(machine.value);
        if (!name.empty() && name != hostName()) pid.reset();
      }
      if (trap.failed()) return std::nullopt;
    }
    if (!pid || *pid == 0 || *pid > static_cast<unsigned long>(INT_MAX)) return std::nullopt;
    return ProcessExecutablePath(static_cast<int64_t>(*pid));
  }

 private:
  x11::DisplayPtr display_;
  Atom activeAtom_ = None;
  Atom pidAtom_ = None;
};

}  // namespace

std::unique_ptr<ForegroundWindow> makeX11ForegroundWindow(const std::string& display) {
  return std::make_unique<X11ForegroundWindow>(x11::openDisplay(display));
}

std::optional<std::string> ProcessExecutablePath(int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      constexpr std::string_view kDeleted = " (deleted)";
      if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
      if (path.empty() || path.front() != '/') return std::nullopt;  // not a file ("[vdso]"-like names)
      return path;
    }
    if (buffer.size() >= 65536) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace qkal::platform
