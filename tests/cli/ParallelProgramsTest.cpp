// Several qkalctl processes on one simulated mouse at the same time (one state file): each
// request runs on the image the file holds and leaves its change there, so none is lost.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceSettings.h"
#include "device/MemoryMap.h"
#include "sim/SimMemory.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

pid_t start(const std::vector<std::string>& args) {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "qkalctl";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(99);
    ::unsetenv("QKAL_SIMULATE");
    ::unsetenv("QKAL_TRACE");
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(98);
  }
  return pid;
}

TEST(ParallelPrograms, SixteenButtonAssignmentsAtOnceAreAllKept) {
  const fs::path dir = fs::temp_directory_path() / ("qkal-parallel-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string state = (dir / "mouse.bin").string();
  const std::string simulate = "--simulate=short9:state=" + state;
  // Create the state file first, so that every process starts from the same image.
  const pid_t first = start({simulate, "list"});
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);

  // Profiles 1-4, UI buttons 9-12: key records 05 00 <usage> 00, a different usage each.
  std::vector<pid_t> pids;
  for (int p = 1; p <= 4; ++p)
    for (int b = 9; b <= 12; ++b)
      pids.push_back(start({simulate, "button", std::to_string(p), std::to_string(b), "raw", "5", "0",
                            std::to_string(0x10 + 4 * p + b), "0"}));
  for (pid_t pid : pids) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const auto image = sim::loadMemoryImage(state);
  ASSERT_TRUE(image);
  const auto& map = device::kShort9Map;
  for (int p = 1; p <= 4; ++p)
    for (int b = 9; b <= 12; ++b) {
      const int button = device::kShort9ButtonMap[static_cast<size_t>(b - 1)];
      EXPECT_EQ((*image)[device::buttonAddress(map, p - 1, button, 0)], 5) << "profile " << p << " button " << b;
      EXPECT_EQ((*image)[device::buttonAddress(map, p - 1, button, 2)], 0x10 + 4 * p + b)
          << "profile " << p << " button " << b;
    }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qkal::cli
