#pragma once
// Framing of feature reports: the report ID in byte 0 and the checksum in the last byte.
//   9 bytes:  report ID 0, byte 8 = XOR of bytes 1..7, except when byte 1 is 0x09 (the
//             staging packet of a block write carries data in byte 8);
//   64 bytes: report ID 1, byte 63 = XOR of bytes 1..62.
// In replies byte 1 is the status byte: bit 7 busy, bit 6 a flag the exchange clears.
#include <cstdint>
#include <span>

namespace qkal::device {

inline constexpr uint8_t kStagingCommand = 0x09;
inline constexpr uint8_t kStatusBusy = 0x80;
inline constexpr uint8_t kStatusMask = 0x3F;

uint8_t xorOf(std::span<const uint8_t> bytes);

// Sets the report ID and the checksum. False (report unchanged) for a length other than 9 or 64.
bool frameRequest(std::span<uint8_t> report);

// True when a reply's status byte says the device is busy.
inline bool replyBusy(std::span<const uint8_t> reply) { return reply.size() > 1 && (reply[1] & kStatusBusy) != 0; }

}  // namespace qkal::device
