#include "platform/lock/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qkal::platform {

namespace {

std::string errnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool keptInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string lockFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 5);
  for (char c : name) out.push_back(keptInFileName(c) ? c : '_');
  out += ".lock";
  return out;
}

std::string lockDirectory(std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;

  const std::string dir = "/tmp/qkal-" + std::to_string(getuid());
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return std::string();
  };
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errnoText("cannot create", dir));
  // Someone else may have created the folder first; a lock folder they control is no lock.
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return fail(errnoText("cannot inspect", dir));
  if (!S_ISDIR(st.st_mode)) return fail(dir + " is not a directory");
  if (st.st_uid != getuid()) return fail(dir + " belongs to another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fail(dir + " is writable by other users");
  return dir;
}

std::unique_ptr<FileProcessLock> makeProcessLock(std::string_view name) {
  std::string error;
  std::string dir = lockDirectory(&error);
  auto lock = std::make_unique<FileProcessLock>(std::string(name), dir, error);
  if (!dir.empty()) lock->open();
  return lock;
}

FileProcessLock::FileProcessLock(std::string name, std::string directory, std::string directoryError) {
  if (!directory.empty()) {
    filePath_ = directory + "/" + lockFileName(name);
  } else {
    lastError_ = "no folder for lock files";
    if (!directoryError.empty()) lastError_ += ": " + directoryError;
  }
}

FileProcessLock::~FileProcessLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FileProcessLock::open() {
  std::lock_guard guard(threads_);
  ensureOpen();
  return lastError();
}

std::string FileProcessLock::lastError() const {
  std::lock_guard guard(errorMutex_);
  return lastError_;
}

// Called with threads_ held.
bool FileProcessLock::ensureOpen() {
  if (filePath_.empty()) return false;  // lastError_ says why
  const int pid = static_cast<int>(getpid());
  if (fd_ >= 0 && fdOwnerPid_ == pid) return true;
  if (fd_ >= 0) {
    // Inherited across fork: it shares the parent's open file description and therefore the
    // parent's flock. Closing our copy leaves the parent's lock alone.
    ::close(fd_);
    fd_ = -1;
  }
  const int fd = ::open(filePath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  std::lock_guard guard(errorMutex_);
  if (fd < 0) {
    lastError_ = errnoText("cannot open lock file", filePath_);
    return false;
  }
  fd_ = fd;
  fdOwnerPid_ = pid;
  lastError_.clear();
  return true;
}

void FileProcessLock::lock() {
  threads_.lock();
  if (!ensureOpen()) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    std::lock_guard guard(errorMutex_);
    lastError_ = errnoText("cannot lock", filePath_);
    return;
  }
  fileLocked_ = true;
}

bool FileProcessLock::try_lock() {
  if (!threads_.try_lock()) return false;
  if (!ensureOpen()) return true;
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      std::lock_guard guard(errorMutex_);
      lastError_ = errnoText("cannot lock", filePath_);
      return true;
    }
    threads_.unlock();
    return false;
  }
  fileLocked_ = true;
  return true;
}

void FileProcessLock::unlock() {
  if (fileLocked_) {
    flock(fd_, LOCK_UN);
    fileLocked_ = false;
  }
  threads_.unlock();
}

void InProcessLock::lock() {
  mutex_.lock();
  held_ = true;
  ++acquisitions_;
}

bool InProcessLock::try_lock() {
  if (!mutex_.try_lock()) return false;
  held_ = true;
  ++acquisitions_;
  return true;
}

void InProcessLock::unlock() {
  held_ = false;
  mutex_.unlock();
}

}  // namespace qkal::platform
