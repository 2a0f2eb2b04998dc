#include "device/Framing.h"

#include "device/Generation.h"

namespace qkal::device {

uint8_t xorOf(std::span<const uint8_t> bytes) {
  uint8_t x = 0;
  for (uint8_t b : bytes) x ^= b;
  return x;
}

bool frameRequest(std::span<uint8_t> report) {
  if (report.size() == kShort9ReportLength) {
    report[0] = kShort9ReportId;
    if (report[1] != kStagingCommand) report[8] = xorOf(report.subspan(1, 7));
    return true;
  }
  if (report.size() == kLong64ReportLength) {
    report[0] = kLong64ReportId;
    report[63] = xorOf(report.subspan(1, 62));
    return true;
  }
  return false;
}

}  // namespace qkal::device
