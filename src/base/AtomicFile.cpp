#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qkal {

namespace fs = std::filesystem;

std::error_code WriteFileAtomically(const fs::path& linkOrPath, std::span<const uint8_t> bytes, SymlinkPolicy links) {
  std::error_code ec;
  fs::path path = linkOrPath;
  if (links == SymlinkPolicy::ReplaceTarget && fs::is_symlink(linkOrPath, ec)) {
    path = fs::weakly_canonical(linkOrPath, ec);
    if (ec) return ec;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string name(".");
  name += path.filename().string();
  name += ".XXXXXX";
  std::string temp = (folder / name).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {errno, std::generic_category()};
  int error = 0;
  struct stat st {};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) error = errno;
  size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else if (n == 0)
      error = EIO;
    else
      done += static_cast<size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return {error, std::generic_category()};
  }
  return {};
}

}  // namespace qkal
