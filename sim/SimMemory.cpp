#include "sim/SimMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/AtomicFile.h"
#include "sim/DeviceSetup.h"

namespace qkal::sim {

SimMemory::SimMemory(std::vector<uint8_t> image) : bytes_(std::move(image)) {
  if (bytes_.size() < kMinMemoryBytes || bytes_.size() > kMaxMemoryBytes)
    throw SimSetupError("memory image of " + std::to_string(bytes_.size()) + " bytes (expected " +
                        std::to_string(kMinMemoryBytes) + ".." + std::to_string(kMaxMemoryBytes) + ")");
}

void SimMemory::read(uint32_t address, std::span<uint8_t> out) const {
  for (size_t i = 0; i < out.size(); ++i) out[i] = read(static_cast<uint32_t>(address + i));
}

void SimMemory::write(uint32_t address, std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size(); ++i) write(static_cast<uint32_t>(address + i), data[i]);
}

uint16_t SimMemory::readU16(uint32_t address) const {
  return static_cast<uint16_t>(read(address) | read(address + 1) << 8);
}

void SimMemory::writeU16(uint32_t address, uint16_t value) {
  write(address, static_cast<uint8_t>(value & 0xFF));
  write(address + 1, static_cast<uint8_t>(value >> 8));
}

std::optional<std::vector<uint8_t>> loadMemoryImage(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec) throw SimSetupError("state file \"" + path + "\": " + ec.message());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimSetupError("state file \"" + path + "\" cannot be opened: " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxMemoryBytes) break;
  }
  if (in.bad()) throw SimSetupError("state file \"" + path + "\" cannot be read");
  if (bytes.size() < kMinMemoryBytes || bytes.size() > kMaxMemoryBytes) {
    throw SimSetupError("state file \"" + path + "\" holds " + (bytes.size() > kMaxMemoryBytes ? "more than " : "") +
                        std::to_string(bytes.size() > kMaxMemoryBytes ? kMaxMemoryBytes : bytes.size()) +
                        " bytes (a memory image holds " + std::to_string(kMinMemoryBytes) + ".." +
                        std::to_string(kMaxMemoryBytes) + ")");
  }
  return bytes;
}

void saveMemoryImage(const std::string& path, std::span<const uint8_t> image) {
  if (const std::error_code ec = WriteFileAtomically(path, image))
    throw SimSetupError("state file \"" + path + "\" cannot be written: " + ec.message());
}

}  // namespace qkal::sim
