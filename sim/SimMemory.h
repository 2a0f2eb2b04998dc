#pragma once
// The configuration memory of a simulated mouse. Addresses wrap at the memory size, so a small
// memory shows up mirrored at higher addresses as on the real part. Not locked: its owner
// (SimMouse) serialises access.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qkal::sim {

class SimMemory {
 public:
  // `image` must hold kMinMemoryBytes..kMaxMemoryBytes bytes.
  explicit SimMemory(std::vector<uint8_t> image);

  size_t size() const { return bytes_.size(); }
  uint8_t read(uint32_t address) const { return bytes_[address % bytes_.size()]; }
  void write(uint32_t address, uint8_t value) { bytes_[address % bytes_.size()] = value; }
  void read(uint32_t address, std::span<uint8_t> out) const;
  void write(uint32_t address, std::span<const uint8_t> data);
  uint16_t readU16(uint32_t address) const;
  void writeU16(uint32_t address, uint16_t value);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads a raw memory image. Nothing when the file does not exist; throws SimSetupError when it
// exists but cannot be read or its size is outside kMinMemoryBytes..kMaxMemoryBytes.
std::optional<std::vector<uint8_t>> loadMemoryImage(const std::string& path);

// Writes a raw memory image through a temporary file renamed over the target, so an
// interrupted write leaves the old image. Throws SimSetupError on failure.
void saveMemoryImage(const std::string& path, std::span<const uint8_t> image);

}  // namespace qkal::sim
