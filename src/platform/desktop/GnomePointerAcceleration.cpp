// Pointer acceleration through GNOME's mouse settings, read and written with the `gsettings`
// program; and the choice of the desktop's implementation.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/PointerAcceleration.h"
#include "platform/desktop/X11Display.h"

extern char** environ;

namespace qkal::platform {

namespace {

constexpr const char* kMouseSchema = "org.gnome.desktop.peripherals.mouse";
constexpr int kProgramTimeoutMs = 3000;  // a settings daemon that does not answer is given up
constexpr size_t kMaxOutput = 4096;

// Runs `argv` (searched in PATH, no shell) with its standard output captured and its standard
// error discarded. True when it ended by itself with status 0 in time.
bool runProgram(const std::vector<std::string>& argv, std::string* out) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  std::string output;
  bool timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramTimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      timedOut = r == 0;
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output.size() < kMaxOutput) output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (out) *out = std::move(output);
  return true;
}

std::string trimmed(std::string s) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && space(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t first = 0;
  while (first < s.size() && space(static_cast<unsigned char>(s[first]))) ++first;
  return s.substr(first);
}

class GnomePointerAcceleration final : public PointerAcceleration {
 public:
  explicit GnomePointerAcceleration(std::string program) : program_(std::move(program)) {
    // Present when the program runs and knows the schema and its key.
    present_ = get("accel-profile").has_value();
  }

  bool available() const override { return present_; }

  std::optional<MouseParameters> parameters() override {
    if (!present_) return std::nullopt;
    const auto profile = get("accel-profile");
    if (!profile) return std::nullopt;
    return *profile == "'flat'" ? kAccelerationOff : kAccelerationOn;
  }

  bool setParameters(const MouseParameters& p) override {
    if (!present_) return false;
    const bool off = p.threshold1 <= 0 || p.acceleration <= 1;
    return set("accel-profile", off ? "'flat'" : "'adaptive'");
  }

  std::optional<int> pointerSpeed() override {
    if (!present_) return std::nullopt;
    const auto text = get("speed");
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || !std::isfinite(v)) return std::nullopt;
    return std::clamp(static_cast<int>(std::lround(v * 10.0)) + kNeutralPointerSpeed, 1, 20);
  }

  bool setPointerSpeed(int speed) override {
    if (!present_ || speed < 1 || speed > 20) return false;
    const int tenths = speed - kNeutralPointerSpeed;  // -9 .. 10
    std::string value = tenths < 0 ? "-" : "";
    value += std::to_string(std::abs(tenths) / 10) + "." + std::to_string(std::abs(tenths) % 10);
    return set("speed", value);
  }

 private:
  std::optional<std::string> get(const char* key) const {
    std::string out;
    if (!runProgram({program_, "get", kMouseSchema, key}, &out)) return std::nullopt;
    out = trimmed(std::move(out));
    if (out.empty()) return std::nullopt;
    return out;
  }
  bool set(const char* key, const std::string& value) const {
    return runProgram({program_, "set", kMouseSchema, key, value}, nullptr);
  }

  std::string program_;
  bool present_ = false;
};

// A desktop whose pointer acceleration the program cannot switch.
class NoPointerAcceleration final : public PointerAcceleration {
 public:
  bool available() const override { return false; }
  std::optional<MouseParameters> parameters() override { return std::nullopt; }
  bool setParameters(const MouseParameters&) override { return false; }
  std::optional<int> pointerSpeed() override { return std::nullopt; }
  bool setPointerSpeed(int) override { return false; }
};

}  // namespace

std::unique_ptr<PointerAcceleration> makeGnomePointerAcceleration(const std::string& program) {
  return std::make_unique<GnomePointerAcceleration>(program);
}

std::unique_ptr<PointerAcceleration> makeDesktopPointerAcceleration() {
  if (!x11::waylandSession()) return makeX11PointerAcceleration();
  // GNOME (and desktops that keep its mouse schema) on Wayland: through its settings.
  auto gnome = makeGnomePointerAcceleration();
  if (gnome->available()) return gnome;
  return std::make_unique<NoPointerAcceleration>();
}

}  // namespace qkal::platform
