#include "platform/lock/ProcessLock.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace qkal::platform {
namespace {

namespace fs = std::filesystem;

class ProcessLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal-lock-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Counters in memory shared with forked children.
struct Shared {
  std::atomic<int> inside{0};
  std::atomic<int> violations{0};
  std::atomic<int> entries{0};
};

// Enters the lock `rounds` times from `threads` threads; records any overlap.
void hammer(ProcessLock& lock, Shared& shared, int threads, int rounds) {
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        std::lock_guard guard(lock);
        if (shared.inside.fetch_add(1) != 0) ++shared.violations;
        ++shared.entries;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        shared.inside.fetch_sub(1);
      }
    });
  }
  for (auto& th : pool) th.join();
}

TEST_F(ProcessLockTest, ProcessesAndTheirThreadsNeverHoldTheLockTogether) {
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = new (mem) Shared;

  // Opened before the fork: the children must not share the parent's flock through the
  // inherited descriptor.
  FileProcessLock lock(std::string(kTransportLockName), dir_.string());
  ASSERT_EQ(lock.open(), "");
  constexpr int kChildren = 3, kThreads = 2, kRounds = 150;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      hammer(lock, *shared, kThreads, kRounds);
      _exit(lock.lastError().empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  hammer(lock, *shared, kThreads, kRounds);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(shared->violations.load(), 0);
  EXPECT_EQ(shared->entries.load(), (kChildren + 1) * kThreads * kRounds);
  munmap(mem, sizeof(Shared));
}

TEST_F(ProcessLockTest, AKilledHolderFreesTheLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileProcessLock held(std::string(kDeviceListLockName), dir_.string());
    held.lock();
    const char byte = held.lastError().empty() ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 'y');

  FileProcessLock lock(std::string(kDeviceListLockName), dir_.string());
  EXPECT_FALSE(lock.try_lock());
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST_F(ProcessLockTest, TwoObjectsOfOneNameExcludeEachOtherInOneProcess) {
  FileProcessLock a("same name", dir_.string());
  FileProcessLock b("same name", dir_.string());
  FileProcessLock other("other name", dir_.string());
  ASSERT_TRUE(a.try_lock());
  EXPECT_FALSE(a.try_lock() && (a.unlock(), true));  // not recursive
  std::thread([&] { EXPECT_FALSE(b.try_lock()); }).join();
  std::thread([&] {
    ASSERT_TRUE(other.try_lock());
    other.unlock();
  }).join();
  a.unlock();
  std::thread([&] {
    ASSERT_TRUE(b.try_lock());
    b.unlock();
  }).join();
}

TEST_F(ProcessLockTest, LockFileIsPrivateAndNamedAfterTheLock) {
  FileProcessLock lock(std::string(kTransportLockName), dir_.string());
  ASSERT_EQ(lock.open(), "");
  EXPECT_EQ(lock.filePath(), (dir_ / "QKAL10_20G_LOAD_SETTING_MUTEX.lock").string());
  struct stat st {};
  ASSERT_EQ(stat(lock.filePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::pair<const char*, const char*> names[] = {
      {"QKAL10 20devlist MUTEX", "QKAL10_20devlist_MUTEX.lock"},
      {"../../etc/passwd", ".._.._etc_passwd.lock"},
      {"", ".lock"},
      {"a\\b:c\xff", "a_b_c_.lock"},
  };
  for (const auto& [name, file] : names) EXPECT_EQ(lockFileName(name), file) << name;
}

// Puts an environment variable back as it was when the test ends, however it ends.
class RestoreEnv {
 public:
  explicit RestoreEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~RestoreEnv() {
    if (had_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }
  RestoreEnv(const RestoreEnv&) = delete;
  RestoreEnv& operator=(const RestoreEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

TEST_F(ProcessLockTest, LockDirectoryFollowsXdgRuntimeDirOrMakesAPrivateTmpFolder) {
  const RestoreEnv restore("XDG_RUNTIME_DIR");

  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(lockDirectory(), dir_.string());
  auto lock = makeProcessLock(kTransportLockName);
  EXPECT_EQ(lock->lastError(), "");
  EXPECT_TRUE(fs::exists(dir_ / "QKAL10_20G_LOAD_SETTING_MUTEX.lock"));

  unsetenv("XDG_RUNTIME_DIR");
  std::string error;
  const std::string tmp = lockDirectory(&error);
  EXPECT_EQ(tmp, "/tmp/qkal-" + std::to_string(getuid())) << error;
  struct stat st {};
  ASSERT_EQ(lstat(tmp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(ProcessLockTest, AnUnusableFolderStillExcludesThreadsAndSaysWhy) {
  FileProcessLock lock("x", (dir_ / "missing" / "deeper").string());
  EXPECT_NE(lock.open(), "");
  Shared shared;
  hammer(lock, shared, 4, 200);
  EXPECT_EQ(shared.violations.load(), 0);
  EXPECT_NE(lock.lastError().find("cannot open lock file"), std::string::npos);

  FileProcessLock noFolder("y", "", "folder is gone");
  EXPECT_EQ(noFolder.lastError(), "no folder for lock files: folder is gone");
}

TEST(InProcessLockTest, CountsAcquisitionsAndKnowsWhenItIsHeld) {
  InProcessLock lock;
  EXPECT_FALSE(lock.held());
  {
    std::lock_guard guard(lock);
    EXPECT_TRUE(lock.held());
    std::thread([&] { EXPECT_FALSE(lock.try_lock()); }).join();
  }
  EXPECT_FALSE(lock.held());
  Shared shared;
  hammer(lock, shared, 4, 100);
  EXPECT_EQ(shared.violations.load(), 0);
  EXPECT_EQ(lock.acquisitions(), 401u);
}

}  // namespace
}  // namespace qkal::platform
