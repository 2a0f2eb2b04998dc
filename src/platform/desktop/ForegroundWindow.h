#pragma once
// The desktop's foreground (active) window and the executable of the process that owns it: what
// per-application profile switching looks at.
//
// Implementations: the X server's _NET_ACTIVE_WINDOW and _NET_WM_PID as an EWMH window manager
// keeps them (makeX11ForegroundWindow) and a fake with a settable active window (tests).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qkal::platform {

// Identifies a window for as long as it exists; 0 is no window.
using WindowId = uint64_t;

class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  // False when the desktop tells no foreground window (no display, a Wayland session).
  virtual bool available() const = 0;
  // The foreground window; 0 when there is none or it cannot be read.
  virtual WindowId activeWindow() = 0;
  // The full path of the executable file of the process that owns `window`; nothing when the
  // window names no process of this machine or the process cannot be inspected.
  virtual std::optional<std::string> executablePath(WindowId window) = 0;
};

// The X server named by `display` (empty: $DISPLAY; a Wayland session then gets the unavailable
// object, as the X server of XWayland knows only its own clients). The active window is the root
// window's _NET_ACTIVE_WINDOW; its process is its _NET_WM_PID, taken only when the window's
// WM_CLIENT_MACHINE is absent or names this host (a process number of another machine means
// nothing here), and its executable is the link /proc/<pid>/exe.
std::unique_ptr<ForegroundWindow> makeX11ForegroundWindow(const std::string& display = {});

// The executable file of a running process of this machine (the target of /proc/<pid>/exe,
// without the " (deleted)" the kernel appends when the file was removed or replaced); nothing
// when the process is gone or belongs to a user whose processes cannot be inspected.
std::optional<std::string> ProcessExecutablePath(int64_t pid);

class FakeForegroundWindow final : public ForegroundWindow {
 public:
  bool available() const override { return present; }
  WindowId activeWindow() override {
    ++queries;
    return present ? active : 0;
  }
  std::optional<std::string> executablePath(WindowId window) override {
    if (!present) return std::nullopt;
    auto it = executables.find(window);
    if (it == executables.end()) return std::nullopt;
    return it->second;
  }

  bool present = true;
  WindowId active = 0;
  std::map<WindowId, std::string> executables;  // windows without an entry: the process cannot be read
  int queries = 0;
};

}  // namespace qkal::platform
