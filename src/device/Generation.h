#pragma once
// The two device generations. Every device-facing routine branches on the protocol revision
// a probe found: 0 is the 9-byte generation, 1 or more the 64-byte one.
#include <cstddef>
#include <cstdint>

namespace qkal::device {

enum class Generation { Short9, Long64 };

constexpr Generation generationOf(int protocolRevision) {
  return protocolRevision == 0 ? Generation::Short9 : Generation::Long64;
}

inline constexpr uint16_t kVendorId = 0x5A17;

// Feature report length (report ID byte included), report ID, interface collection.
inline constexpr size_t kShort9ReportLength = 9;
inline constexpr size_t kLong64ReportLength = 64;
inline constexpr uint8_t kShort9ReportId = 0;
inline constexpr uint8_t kLong64ReportId = 1;
inline constexpr uint16_t kShort9UsagePage = 0x0001;
inline constexpr uint16_t kShort9Usage = 0x0002;
inline constexpr uint16_t kLong64UsagePage = 0xFF18;
inline constexpr uint16_t kLong64Usage = 0x0001;

constexpr size_t reportLength(Generation g) {
  return g == Generation::Short9 ? kShort9ReportLength : kLong64ReportLength;
}

}  // namespace qkal::device
