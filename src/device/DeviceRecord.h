#pragma once
// What discovery learns about one attached mouse, kept for the life of the process.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "device/ButtonRecord.h"
#include "device/Generation.h"

namespace qkal::device {

// The device's 256-byte factory table: factory default button assignments from byte 72 on
// (four bytes per button), and on Long64 devices the profile and level counts.
class FactoryTable {
 public:
  static constexpr size_t kSize = 256;
  static constexpr size_t kButtonsOffset = 72;
  static constexpr size_t kProfileCountOffset = 12;      // Long64 only
  static constexpr size_t kLevelCountOffset = 13;        // Long64 only
  static constexpr uint8_t kLargestShort9Function = 50;  // larger function bytes read as 1

  std::array<uint8_t, kSize>& bytes() { return bytes_; }
  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

  // The factory default of button b (0..15 on Short9, 0..23 on Long64; record 0,0,0,0 beyond
  // the table). On Short9 devices a function byte above 50 is looked up as 1 ("No function").
  ButtonRecord button(int b, Generation g) const {
    const size_t at = kButtonsOffset + 4 * static_cast<size_t>(b);
    if (b < 0 || at + 4 > kSize) return {};
    ButtonRecord r{bytes_[at], bytes_[at + 1], bytes_[at + 2], bytes_[at + 3]};
    if (g == Generation::Short9 && r.function > kLargestShort9Function) r.function = 1;
    return r;
  }

  friend bool operator==(const FactoryTable&, const FactoryTable&) = default;

 private:
  std::array<uint8_t, kSize> bytes_{};
};

struct DeviceRecord {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  int protocolRevision = 0;
  int firmwareVersion = 0;
  int firmwareVariant = 0;
  int runMode = 0;
  int modelType = 0;
  int maxDpiStep = 0;
  // Null until the probe reads it; an all-zero table stands in when a device has none.
  std::shared_ptr<const FactoryTable> factoryTable;

  Generation generation() const { return generationOf(protocolRevision); }
  const FactoryTable& table() const {
    static const FactoryTable kEmpty;
    return factoryTable ? *factoryTable : kEmpty;
  }
};

}  // namespace qkal::device
