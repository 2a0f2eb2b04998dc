#include "device/InputReports.h"

#include <algorithm>

#include "device/Framing.h"

namespace qkal::device {

namespace {
constexpr int kLargestIndex = 4;
}  // namespace

bool IsDecodableLength(size_t length) { return length >= kShortestInputReport && length <= kLongestInputReport; }

std::optional<StateReport> DecodeStateReport(std::span<const uint8_t> r) {
  const size_t n = r.size();
  if (!IsDecodableLength(n) || r[1] != kStateReportType || r[n - 2] != kStateReportSelection) return std::nullopt;
  if (xorOf(r.subspan(1)) != 0) return std::nullopt;
  StateReport s;
  s.level = std::min(r[2] & 0x07, kLargestIndex);
  s.x = r[3];
  s.y = r[4];
  s.profile = std::min(r[5] & 0x07, kLargestIndex);
  s.angleSnapping = (r[6] & 0x01) != 0;
  s.scrollChangesSensitivity = (r[6] & 0x80) != 0;
  s.liftValue = static_cast<uint16_t>(r[7] | r[8] << 8);
  return s;
}

std::optional<EventReport> DecodeEventReport(std::span<const uint8_t> r) {
  if (!IsDecodableLength(r.size())) return std::nullopt;
  if (r[1] != kEventReportType || (r[0] != kEventReportType && r[0] != 1)) return std::nullopt;
  return EventReport{.held = (r[2] & 0x01) != 0, .tiltSteps = static_cast<int8_t>(r[9])};
}

}  // namespace qkal::device
