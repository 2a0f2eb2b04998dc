#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qkal {

int OpenRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

ReadFileStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0)
    return errno == ENOENT   ? ReadFileStatus::Missing
           : errno == EINVAL ? ReadFileStatus::NotRegular
                             : ReadFileStatus::Failed;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ReadFileStatus::Failed;
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) return ReadFileStatus::TooLarge;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // The file may have grown since fstat: read on, up to the limit.
      if (bytes.size() >= maxBytes + 1) return ReadFileStatus::TooLarge;
      bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadFileStatus::Failed;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) return ReadFileStatus::TooLarge;
  bytes.resize(got);
  out = std::move(bytes);
  return ReadFileStatus::Ok;
}

}  // namespace qkal
