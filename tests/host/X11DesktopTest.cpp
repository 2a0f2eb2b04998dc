// The X11 scroll injector and foreground window against a private Xvfb (skipped when Xvfb cannot
// be started), their unavailable forms, and the executable of a process.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "XvfbServer.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/ScrollInjector.h"

// Xlib's macros (None, Bool, Status, ...) come last: they clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qkal::platform {
namespace {

namespace fs = std::filesystem;

// A mapped window of a client connection of the test's own, with the pointer over it.
class TestWindow {
 public:
  explicit TestWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(d_, w_, ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapWindow(d_, w_);
    XEvent e;
    do XWindowEvent(d_, w_, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    XWarpPointer(d_, None, w_, 0, 0, 0, 0, 100, 100);
    XSync(d_, False);
  }
  ~TestWindow() {
    if (d_) XCloseDisplay(d_);
  }
  Display* display() const { return d_; }
  Window window() const { return w_; }

  // The buttons of the presses that arrive within `ms`.
  std::vector<unsigned> pressedButtons(int ms) {
    std::vector<unsigned> buttons;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == ButtonPress) buttons.push_back(e.xbutton.button);
      }
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return buttons;
  }

  void setCardinal(Window w, const char* name, Atom type, unsigned long value) {
    const long v = static_cast<long>(value);
    XChangeProperty(d_, w, XInternAtom(d_, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&v), 1);
    XSync(d_, False);
  }

 private:
  Display* d_ = nullptr;
  Window w_ = 0;
};

TEST(X11ScrollInjector, TiltStepsArriveAsHorizontalWheelButtonsAtThePointer) {
  test::XvfbServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb cannot be started";
  TestWindow target(server.name());
  ASSERT_NE(target.display(), nullptr);
  auto injector = makeX11ScrollInjector(server.name());
  ASSERT_TRUE(injector->available());
  EXPECT_TRUE(injector->scrollHorizontal(-2));
  EXPECT_TRUE(injector->scrollHorizontal(3));
  EXPECT_TRUE(injector->scrollHorizontal(0));
  EXPECT_EQ(target.pressedButtons(300), (std::vector<unsigned>{6, 6, 7, 7, 7}));
}

TEST(X11ForegroundWindow, ActiveWindowAndTheExecutableOfItsProcess) {
  test::XvfbServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb cannot be started";
  TestWindow client(server.name());
  ASSERT_NE(client.display(), nullptr);
  Display* d = client.display();
  const Window root = DefaultRootWindow(d);
  auto foreground = makeX11ForegroundWindow(server.name());
  ASSERT_TRUE(foreground->available());
  EXPECT_EQ(foreground->activeWindow(), 0u);  // no window manager has named one yet

  // What an EWMH window manager publishes: the active window on the root, the process on the window.
  client.setCardinal(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, client.window());
  ASSERT_EQ(foreground->activeWindow(), client.window());
  EXPECT_EQ(foreground->executablePath(client.window()), std::nullopt);  // no _NET_WM_PID
  client.setCardinal(client.window(), "_NET_WM_PID", XA_CARDINAL, static_cast<unsigned long>(getpid()));
  EXPECT_EQ(foreground->executablePath(client.window()), fs::read_symlink("/proc/self/exe").string());

  // A client of another machine: its process number is not looked up here.
  XTextProperty machine{};
  char other[] = "elsewhere.invalid";
  char* list[] = {other};
  ASSERT_NE(XStringListToTextProperty(list, 1, &machine), 0);
  XSetWMClientMachine(d, client.window(), &machine);
  XFree(machine.value);
  XSync(d, False);
  EXPECT_EQ(foreground->executablePath(client.window()), std::nullopt);

  // A window that is gone answers with an X error, which must not end the program.
  const Window gone = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, gone);
  client.setCardinal(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, gone);
  EXPECT_EQ(foreground->activeWindow(), gone);
  EXPECT_EQ(foreground->executablePath(gone), std::nullopt);
  EXPECT_EQ(foreground->executablePath(0), std::nullopt);
}

TEST(X11DesktopServices, UnavailableWithoutADisplayOrInAWaylandSession) {
  auto injector = makeX11ScrollInjector(":65000");
  EXPECT_FALSE(injector->available());
  EXPECT_FALSE(injector->scrollHorizontal(1));
  auto foreground = makeX11ForegroundWindow(":65000");
  EXPECT_FALSE(foreground->available());
  EXPECT_EQ(foreground->activeWindow(), 0u);

  const char* saved = std::getenv("WAYLAND_DISPLAY");
  const std::string keep = saved ? saved : "";
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_FALSE(makeX11ScrollInjector()->available());
  EXPECT_FALSE(makeX11ForegroundWindow()->available());
  if (saved)
    setenv("WAYLAND_DISPLAY", keep.c_str(), 1);
  else
    unsetenv("WAYLAND_DISPLAY");
}

TEST(ProcessExecutablePath, FollowsTheLinkAndDropsTheDeletedMark) {
  EXPECT_EQ(ProcessExecutablePath(getpid()), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(ProcessExecutablePath(0), std::nullopt);
  EXPECT_EQ(ProcessExecutablePath(-5), std::nullopt);
  EXPECT_EQ(ProcessExecutablePath(0x7ffffff0), std::nullopt);

  // A program whose file was removed while it runs still has its path.
  const fs::path dir = fs::temp_directory_path() / ("qkal-exe-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "sleeper";
  fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
  const pid_t child = fork();
  if (child == 0) {
    execl(copy.c_str(), "sleeper", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  std::optional<std::string> seen;
  for (int i = 0; i < 200 && seen != copy.string(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen = ProcessExecutablePath(child);  // the test program until the exec is done
  }
  EXPECT_EQ(seen, copy.string());
  fs::remove(copy);
  EXPECT_EQ(ProcessExecutablePath(child), copy.string());
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qkal::platform
