#pragma once
// Reading a whole file that must be an ordinary file. The file is opened without blocking and
// checked before a byte is read, so a FIFO, a device node (/dev/zero) or a folder given where a
// file is expected is refused at once instead of hanging the caller or filling its memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qkal {

enum class ReadFileStatus {
  Ok,
  Missing,     // no such file
  NotRegular,  // a folder, FIFO, socket or device node
  TooLarge,    // larger than the caller's limit: nothing was read
  Failed,      // cannot be opened (permissions) or a read failed
};

// Reads the whole regular file `path` into `out` when it holds at most `maxBytes` bytes.
// On any status but Ok `out` is left empty.
ReadFileStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::vector<uint8_t>& out);

// Opens `path` for reading without blocking on a FIFO and returns the descriptor only when it is a
// regular file (the descriptor is switched back to blocking reads); -1 otherwise, with errno set
// (EINVAL for a file that is not regular).
int OpenRegularFile(const std::filesystem::path& path);

}  // namespace qkal
