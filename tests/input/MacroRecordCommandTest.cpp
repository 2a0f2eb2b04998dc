// qkalctl macro record under a private Xvfb: the program (linked without X11) loads the X11
// capture module, XTest types and clicks into the server from here, and the macro file it
// writes holds those instructions.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "XTestTypist.h"
#include "base/Hex.h"
#include "base/Utf.h"
#include "host/XvfbServer.h"
#include "macro/MacroFile.h"

namespace qkal::macro {
namespace {

// One instruction as hex digits without blanks ("83e4").
std::string compactHex(const MacroItem& item) {
  std::string hex = toHex(item.bytes());
  std::erase(hex, ' ');
  return hex;
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordRun {
 public:
  RecordRun(const std::string& display, const std::vector<std::string>& args) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "qkalctl";
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!std::freopen((dir / "out.txt").c_str(), "w", stdout)) ::_exit(99);
      if (!std::freopen((dir / "err.txt").c_str(), "w", stderr)) ::_exit(99);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("XDG_SESSION_TYPE");
      ::setenv("QKAL_DATA_DIR", dir.c_str(), 1);  // no set.ini: the hotkey is F10
      std::vector<std::string> all{exe.string(), "macro", "record", file().string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(98);
    }
  }
  ~RecordRun() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  fs::path file() const { return dir / "typed.mf"; }
  std::string out() const { return readFile(dir / "out.txt"); }
  std::string err() const { return readFile(dir / "err.txt"); }

  // Waits until the program says it records (true), or it ended or 10 s passed (false).
  bool waitUntilRecording() {
    for (int i = 0; i < 200; ++i) {
      if (out().find("recording from x11 input") != std::string::npos) return true;
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The exit status, or -1 when it has not ended within `timeout`.
  int wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!exited_ && std::chrono::steady_clock::now() < until) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_)
        exited_ = true;
      else
        std::this_thread::sleep_for(20ms);
    }
    if (!exited_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  const fs::path dir = fs::temp_directory_path() / ("qkal-record-" + std::to_string(::getpid()));

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

std::string instructions(const fs::path& file, MacroFileData& data) {
  if (LoadMacroFile(file, data) != MacroFileStatus::Ok) return "(unreadable)";
  std::string hex;
  for (const auto& item : data.items) hex += (hex.empty() ? "" : " ") + compactHex(item);
  return hex;
}

TEST(MacroRecordCommand, RecordsTypedKeysClicksAndWheelForItsDuration) {
  test::XvfbServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  RecordRun run(server.name(),
                {"--name", "Typed", "--mode", "loop", "--duration", "1", "--no-delays", "--click-positions"});
  ASSERT_TRUE(run.waitUntilRecording()) << run.out() << run.err();

  test::XTestTypist typist(server.name());
  ASSERT_TRUE(typist.connected());
  typist.moveTo(200, 100);
  typist.tapKey(30 + 8);   // A
  typist.tapKey(97 + 8);   // Right Ctrl
  typist.tapKey(119 + 8);  // Pause
  typist.click(1);
  typist.click(5);
  typist.sync();

  ASSERT_EQ(run.wait(10s), 0) << run.out() << run.err();
  EXPECT_NE(run.out().find("typed.mf: 10 instructions, 20 bytes"), std::string::npos) << run.out();
  MacroFileData data;
  EXPECT_EQ(instructions(run.file(), data), "8304 8404 83e4 84e4 8348 8448 c0c8006400 21 41 7f");
  EXPECT_EQ(data.header.name, u"Typed");
  EXPECT_EQ(data.header.mode, 9);
}

TEST(MacroRecordCommand, TheHotkeyEndsTheRecordingAndIsNotRecorded) {
  test::XvfbServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  RecordRun run(server.name(), {"--until-hotkey"});
  ASSERT_TRUE(run.waitUntilRecording()) << run.out() << run.err();
  EXPECT_NE(run.out().find("until F10 is pressed"), std::string::npos) << run.out();

  test::XTestTypist typist(server.name());
  ASSERT_TRUE(typist.connected());
  typist.tapKey(30 + 8);  // A
  typist.tapKey(68 + 8);  // F10
  typist.sync();

  ASSERT_EQ(run.wait(5s), 0) << run.out() << run.err();
  MacroFileData data;
  const std::string hex = instructions(run.file(), data);
  // A press, a wait of whatever the two taps were apart (none when they came within a
  // millisecond), the release; nothing of F10.
  EXPECT_TRUE(hex == "8304 8404" || (hex.rfind("8304 88", 0) == 0 && hex.size() == 14 && hex.substr(10) == "8404"))
      << hex;
  EXPECT_EQ(data.header.name, u"typed");
  EXPECT_EQ(data.header.mode, 8);
}

TEST(MacroRecordCommand, WithoutAnyCaptureItSaysWhy) {
  RecordRun run("", {"--duration", "1"});
  // No DISPLAY at all: X11 is not tried; evdev finds nothing it may read here, or records.
  const int status = run.wait(10s);
  if (status == 0) GTEST_SKIP() << "this machine lets the test read evdev devices";
  EXPECT_EQ(status, 1);
  EXPECT_NE(run.err().find("cannot record: no global input capture works here (X11: "), std::string::npos) << run.err();
  EXPECT_FALSE(fs::exists(run.file()));
}

}  // namespace
}  // namespace qkal::macro
