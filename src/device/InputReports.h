#pragma once
// Decoding of the unsolicited input reports the mouse sends through its vendor collections.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qkal::device {

// Profile, level and the level's values as the mouse reports them after a change made on
// the mouse itself.
struct StateReport {
  int level = 0;  // 0..4 (a reported 5..7 reads as 4)
  uint8_t x = 0;  // steps of the current level
  uint8_t y = 0;
  int profile = 0;  // 0..4 (a reported 5..7 reads as 4)
  bool angleSnapping = false;
  bool scrollChangesSensitivity = false;
  uint16_t liftValue = 0;
  friend bool operator==(const StateReport&, const StateReport&) = default;
};

// Wheel tilt counts and the held state.
struct EventReport {
  bool held = false;
  int8_t tiltSteps = 0;  // added to a running total by the scroll injection
  friend bool operator==(const EventReport&, const EventReport&) = default;
};

inline constexpr uint8_t kStateReportType = 0x0C;
inline constexpr uint8_t kStateReportSelection = 13;
inline constexpr uint8_t kEventReportType = 11;

// Only reports longer than 10 bytes are looked at (both kinds are 16 or 64 bytes long), and
// nothing of 1000 bytes or more, which no mouse of the family sends.
inline constexpr size_t kShortestInputReport = 11;
inline constexpr size_t kLongestInputReport = 999;
bool IsDecodableLength(size_t length);

// A state report: byte 1 = 0x0C, byte n-2 = 13 and the XOR of bytes 1..n-1 is 0. Nothing for
// any other report, including one of a length IsDecodableLength refuses.
std::optional<StateReport> DecodeStateReport(std::span<const uint8_t> report);

// An event report: bytes 0 and 1 are 11 and 11, or 1 and 11 (no checksum), of a length
// IsDecodableLength accepts. Nothing otherwise.
std::optional<EventReport> DecodeEventReport(std::span<const uint8_t> report);

}  // namespace qkal::device
