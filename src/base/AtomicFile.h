#pragma once
// Replacing a file so that a crash or a full disk never leaves half of it: the bytes go to a new
// file in the same folder, are flushed to the disk, and the new file is renamed over the old one.
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace qkal {

enum class SymlinkPolicy {
  ReplaceTarget,  // a symbolic link at the path keeps pointing where it did; the file it names is replaced
  ReplaceLink,    // the link itself is replaced by the file (nothing outside the folder is touched)
};

// Writes `bytes` as the file `path`. The new file keeps the permissions of the file it replaces
// (0644 for a new one). Returns an empty error code on success; on failure the old file is as it
// was and no temporary file is left behind.
std::error_code WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                    SymlinkPolicy links = SymlinkPolicy::ReplaceTarget);

}  // namespace qkal
