#pragma once
// Host copy of the current device's configuration memory. Bytes read from the device are
// valid; bytes written are stored but invalid, so the next read of them goes to the device.
// Addresses below 16 (the live settings) are never valid; addresses from 70000 on are outside.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace qkal::device {

class MemoryCache {
 public:
  static constexpr uint32_t kSize = 70000;
  static constexpr uint32_t kFirstCachedAddress = 16;

  MemoryCache();

  // Binds the cache to `path` and clears image and validity.
  void select(const std::string& path);
  // True once select() has run and `path` is the selected device.
  bool serves(const std::string& path) const;

  // Stores bytes at `address` (the part at or above kSize is dropped) as valid or invalid.
  void store(uint32_t address, std::span<const uint8_t> bytes, bool valid);
  // Copies [address, address + out.size()) when every byte is valid; false otherwise.
  bool read(uint32_t address, std::span<uint8_t> out) const;
  // True when every byte of [address, address + length) is valid.
  bool holds(uint32_t address, size_t length) const;

 private:
  bool holdsLocked(uint32_t address, size_t length) const;
  void clearLocked();  // sets every byte to 0 and invalid

  mutable std::mutex mutex_;
  std::string path_;
  bool selected_ = false;
  std::vector<uint8_t> image_;
  std::vector<uint8_t> valid_;
};

}  // namespace qkal::device
