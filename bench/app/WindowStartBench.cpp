// Start-up time and idle memory of qkal-config against a minimal Qt Widgets window, side by side on
// one X server of its own (Xvfb, started here).
//
//   bench_window_start [--runs N] [--idle-ms MS] [--simulate DEVICES] [--compare PROGRAM]
//                      [--no-session-bus]
//
// Each run starts the minimal window and then qkal-config --simulate=DEVICES (each with a fresh home
// and runtime folder) and measures, from just before exec:
//   map_ms      until the program's top-level window is mapped,
//   visible_ms  until that window shows its first frame (at least half of its pixels drawn: the
//               server's root is black and Qt leaves a new window's background unpainted),
// and the resident memory (VmRSS) after the program has been idle for --idle-ms. It prints every
// run, the medians, and the ratios qkal-config / minimal window. --compare runs another build of
// qkal-config (an older binary, say) as a third series in the same rounds, so a change is measured
// side by side with what it replaces. Both programs run on a session bus of the benchmark's own
// (dbus-daemon), as on a desktop; --no-session-bus leaves them without one.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Sample {
  double mapMs = -1;
  double visibleMs = -1;
  double rssMb = -1;
};

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double rssMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return -1;
}

// A program that serves the benchmark for its whole run and writes one line to a pipe once it
// does (Xvfb its display number, dbus-daemon its address); ended with SIGTERM.
struct Helper {
  pid_t pid = -1;

  // Starts `args`, where "{fd}" inside an argument stands for the pipe's descriptor, and returns
  // the first line written to it (empty when none comes within ten seconds).
  std::string start(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    for (std::string& a : args)
      if (const size_t at = a.find("{fd}"); at != std::string::npos)
        a = a.substr(0, at) + std::to_string(fds[1]) + a.substr(at + 4);
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    char buf[512] = {};
    size_t got = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (got < sizeof buf - 1 && poll(&p, 1, 10000) > 0) {
      const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(buf, '\n', got)) break;
    }
    close(fds[0]);
    return std::string(buf, std::strcspn(buf, "\n"));
  }
  ~Helper() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Xvfb on the first free display.
struct XServer {
  Helper helper;
  std::string display;

  bool start() {
    const std::string number =
        helper.start({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-br"});
    if (number.empty()) return false;
    display = ":";
    display += std::to_string(std::atoi(number.c_str()));  // not ":" + ...: GCC 12 warns wrongly (-Wrestrict)
    return true;
  }
};

// A session bus of its own, as every desktop session has one. Without it each Qt program that
// shows a window asks libdbus for the bus (the accessibility bridge does), which then forks to
// autolaunch one: a cost no desktop user pays, and one that grows with the size of the process.
struct SessionBus {
  Helper helper;
  std::string address;

  bool start() {
    address = helper.start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"});
    return !address.empty();
  }
};

class Watcher {
 public:
  explicit Watcher(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
    ok_ = true;
  }
  ~Watcher() {
    if (conn_) xcb_disconnect(conn_);
  }
  bool ok() const { return ok_; }

  // The next top-level window mapped, waiting at most `ms`.
  std::optional<xcb_window_t> nextMap(int ms) {
    const Clock::time_point t0 = Clock::now();
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
        const bool map = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
        const xcb_window_t w = m->window;
        const bool override = m->override_redirect;
        std::free(e);
        if (map && !override) return w;
      }
      const int left = ms - static_cast<int>(msSince(t0));
      if (left <= 0 || xcb_connection_has_error(conn_)) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      poll(&p, 1, left);
    }
  }

  // Share of the window's pixels that are not black, or -1 when it cannot be read. It is read
  // from every 16th row: reading the whole window every millisecond (3 MiB) would keep the X
  // server, which also has to draw the program's frame, busy copying pictures for the benchmark.
  // A frame arrives whole (Qt sends the window's picture at once), so the sample sees it when
  // the whole window would.
  double drawnShare(xcb_window_t w) {
    auto* geo = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
    if (!geo) return -1;
    const uint16_t width = geo->width, height = geo->height;
    std::free(geo);
    constexpr int kRowStep = 16;
    std::vector<xcb_get_image_cookie_t> rows;
    for (int y = 0; y < height; y += kRowStep)
      rows.push_back(xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, static_cast<int16_t>(y), width, 1, ~0u));
    size_t drawn = 0, n = 0;
    bool failed = false;
    for (const xcb_get_image_cookie_t& cookie : rows) {
      auto* img = xcb_get_image_reply(conn_, cookie, nullptr);  // every reply is collected
      if (!img) {
        failed = true;
        continue;
      }
      const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
      const size_t count = static_cast<size_t>(xcb_get_image_data_length(img)) / 4;
      for (size_t i = 0; i < count; ++i) drawn += (data[i] & 0xFFFFFFu) != 0;
      n += count;
      std::free(img);
    }
    if (failed || n == 0) return -1;
    return static_cast<double>(drawn) / static_cast<double>(n);
  }

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  bool ok_ = false;
};

std::string makeHome() {
  char tmpl[] = "/tmp/qkal-winstart-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return {};
  const std::string home = dir;
  mkdir((home + "/run").c_str(), 0700);
  return home;
}

void removeTree(const std::string& path) {
  if (path.rfind("/tmp/qkal-winstart-", 0) != 0) return;
  const std::string cmd = "rm -rf '" + path + "'";
  (void)!std::system(cmd.c_str());
}

Sample runOnce(Watcher& x, const std::string& display, const std::vector<std::string>& argv, int idleMs) {
  Sample s;
  const std::string home = makeHome();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  if (const auto w = x.nextMap(10000)) {
    s.mapMs = msSince(t0);
    while (msSince(t0) < 10000) {
      if (x.drawnShare(*w) >= 0.5) {
        s.visibleMs = msSince(t0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
  s.rssMb = rssMb(pid);
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    if (i == 499) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  removeTree(home);
  return s;
}

struct Series {
  const char* name;
  std::vector<std::string> argv;
  std::vector<Sample> samples;

  std::vector<double> field(double Sample::*f) const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.*f);
    return v;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  int idleMs = 2000;
  std::string simulate = "long64";
  std::string compare;
  bool sessionBus = true;
  const auto usage = [&] {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--idle-ms MS] [--simulate DEVICES] [--compare PROGRAM] [--no-session-bus]\n",
                 argv[0]);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-session-bus") {
      sessionBus = false;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (a == "--runs")
      runs = std::max(1, std::atoi(value));
    else if (a == "--idle-ms")
      idleMs = std::max(0, std::atoi(value));
    else if (a == "--simulate")
      simulate = value;
    else if (a == "--compare")
      compare = value;
    else
      return usage();
  }
  XServer server;
  if (!server.start()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  SessionBus bus;
  if (sessionBus) {
    if (!bus.start()) {
      std::fprintf(stderr, "cannot start dbus-daemon (run with --no-session-bus to measure without one)\n");
      return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  Watcher x(server.display);
  if (!x.ok()) {
    std::fprintf(stderr, "cannot connect to %s\n", server.display.c_str());
    return 1;
  }
  Series minimal{"minimal window", {QKAL_MINIMAL_WINDOW_EXE}, {}};
  Series program{"qkal-config", {QKAL_CONFIG_EXE, "--simulate=" + simulate}, {}};
  Series other{"compared", {compare, "--simulate=" + simulate}, {}};
  std::vector<Series*> series{&minimal, &program};
  if (!compare.empty()) series.push_back(&other);
  // One start of each before measuring: the first start of a program pays for a cold file cache.
  for (Series* s : series) (void)runOnce(x, server.display, s->argv, 200);
  std::printf("%-15s %4s %9s %11s %8s\n", "program", "run", "map_ms", "visible_ms", "rss_mb");
  for (int r = 0; r < runs; ++r) {
    for (Series* s : series) {
      const Sample v = runOnce(x, server.display, s->argv, idleMs);
      s->samples.push_back(v);
      std::printf("%-15s %4d %9.1f %11.1f %8.1f\n", s->name, r + 1, v.mapMs, v.visibleMs, v.rssMb);
      std::fflush(stdout);
    }
  }
  std::printf("\nmedians of %d runs (idle %d ms before reading the resident memory; %s)\n", runs, idleMs,
              sessionBus ? "session bus" : "no session bus");
  for (const Series* s : series) {
    std::printf("%-15s map %7.1f ms  visible %7.1f ms  rss %6.1f MB\n", s->name, median(s->field(&Sample::mapMs)),
                median(s->field(&Sample::visibleMs)), median(s->field(&Sample::rssMb)));
  }
  const double visibleRatio = median(program.field(&Sample::visibleMs)) / median(minimal.field(&Sample::visibleMs));
  const double rssRatio = median(program.field(&Sample::rssMb)) / median(minimal.field(&Sample::rssMb));
  std::printf("ratio qkal-config / minimal: visible %.2f  rss %.2f\n", visibleRatio, rssRatio);
  if (!compare.empty()) {
    std::printf("ratio compared / minimal: visible %.2f  rss %.2f\n",
                median(other.field(&Sample::visibleMs)) / median(minimal.field(&Sample::visibleMs)),
                median(other.field(&Sample::rssMb)) / median(minimal.field(&Sample::rssMb)));
  }
  return 0;
}
