#include "device/MemoryCache.h"

#include <algorithm>

namespace qkal::device {

// The image and its validity (140 KB) are made on first use, on the thread that reads the mouse:
// a program that never loads one does not touch them, and the window's start leaves them to the
// load.
MemoryCache::MemoryCache() = default;

void MemoryCache::clearLocked() {
  image_.assign(kSize, 0);
  valid_.assign(kSize, 0);
}

void MemoryCache::select(const std::string& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  selected_ = true;
  clearLocked();
}

bool MemoryCache::serves(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return selected_ && path == path_;
}

void MemoryCache::store(uint32_t address, std::span<const uint8_t> bytes, bool valid) {
  std::lock_guard lock(mutex_);
  if (image_.empty()) clearLocked();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint64_t at = static_cast<uint64_t>(address) + i;
    if (at >= kSize) break;
    image_[at] = bytes[i];
    valid_[at] = (valid && at >= kFirstCachedAddress) ? 1 : 0;
  }
}

bool MemoryCache::holdsLocked(uint32_t address, size_t length) const {
  const uint64_t end = static_cast<uint64_t>(address) + length;
  if (address < kFirstCachedAddress || end > kSize || valid_.empty()) return false;
  return std::all_of(valid_.begin() + address, valid_.begin() + static_cast<std::ptrdiff_t>(end),
                     [](uint8_t v) { return v != 0; });
}

bool MemoryCache::holds(uint32_t address, size_t length) const {
  std::lock_guard lock(mutex_);
  return holdsLocked(address, length);
}

bool MemoryCache::read(uint32_t address, std::span<uint8_t> out) const {
  std::lock_guard lock(mutex_);
  if (!holdsLocked(address, out.size())) return false;
  std::copy_n(image_.begin() + address, out.size(), out.begin());
  return true;
}

}  // namespace qkal::device
