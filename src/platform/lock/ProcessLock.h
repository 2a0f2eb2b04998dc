#pragma once
// Locks shared by every process of the user that opens the same name: the transport lock that
// serialises feature-report exchanges and the lock of the device list. They satisfy the
// standard Lockable requirements, so std::lock_guard and std::unique_lock work with them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qkal::platform {

// Names of the two locks of the device link.
inline constexpr std::string_view kTransportLockName = "QKAL10 20G LOAD SETTING MUTEX";
inline constexpr std::string_view kDeviceListLockName = "QKAL10 20devlist MUTEX";

class ProcessLock {
 public:
  virtual ~ProcessLock() = default;
  // Blocks until this thread holds the lock. Not recursive: a thread must not lock twice.
  virtual void lock() = 0;
  // True when the lock was free and is now held by this thread.
  virtual bool try_lock() = 0;
  virtual void unlock() = 0;
};

// Excludes the threads of this process and every other process that locks a file of the same
// name: an in-process mutex orders the threads, flock() on the lock file orders the processes.
// The kernel drops the flock of a process that dies, so a crashed holder frees the lock.
// A forked child may keep using the object (it opens its own descriptor), provided no thread of
// the parent held the lock at the moment of the fork.
class FileProcessLock final : public ProcessLock {
 public:
  // Lock file `directory`/<sanitised name>. Creates nothing yet; `open` does. An empty
  // `directory` leaves only the in-process exclusion, with `directoryError` as the reason.
  FileProcessLock(std::string name, std::string directory, std::string directoryError = {});
  ~FileProcessLock() override;
  FileProcessLock(const FileProcessLock&) = delete;
  FileProcessLock& operator=(const FileProcessLock&) = delete;

  // Creates (mode 0600) and opens the lock file. Returns an empty string on success, otherwise
  // what failed. lock() and try_lock() call it themselves when the file is not open (and after a
  // fork, because a descriptor inherited from the parent shares the parent's flock).
  std::string open();

  void lock() override;
  bool try_lock() override;
  void unlock() override;

  const std::string& filePath() const { return filePath_; }
  // What went wrong with the lock file on the last acquisition; empty when it worked. When the
  // file cannot be opened the lock still excludes the threads of this process.
  std::string lastError() const;

 private:
  bool ensureOpen();
  std::mutex threads_;
  std::string filePath_;
  mutable std::mutex errorMutex_;
  std::string lastError_;
  int fd_ = -1;
  int fdOwnerPid_ = 0;
  bool fileLocked_ = false;
};

// Excludes only the threads of this process, and counts what happened: the fake for tests of
// code that takes a lock.
class InProcessLock final : public ProcessLock {
 public:
  void lock() override;
  bool try_lock() override;
  void unlock() override;

  bool held() const { return held_.load(); }
  uint64_t acquisitions() const { return acquisitions_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> held_{false};
  std::atomic<uint64_t> acquisitions_{0};
};

// The file name a lock name maps to: letters, digits, '-' and '.' stay, every other byte becomes
// '_', and ".lock" is appended ("QKAL10 20devlist MUTEX" -> "QKAL10_20devlist_MUTEX.lock").
std::string lockFileName(std::string_view name);

// The folder for lock files: $XDG_RUNTIME_DIR when set to an absolute path, otherwise
// /tmp/qkal-<uid>, created with mode 0700 and rejected unless it is a real directory owned by
// this user that no one else may write. Empty on failure, with the reason in *error.
std::string lockDirectory(std::string* error = nullptr);

// The cross-process lock of that name in lockDirectory(). When the folder is unusable the lock
// still works within this process, and lastError() says why it does not reach other processes.
std::unique_ptr<FileProcessLock> makeProcessLock(std::string_view name);

}  // namespace qkal::platform
