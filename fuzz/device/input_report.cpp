// Decoding of unsolicited input reports (state and event) from arbitrary bytes: must never
// read out of bounds, and a decoded state must stay within the model's ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/InputReports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> report(data, size);
  if (auto state = qkal::device::DecodeStateReport(report)) {
    if (state->level < 0 || state->level > 4 || state->profile < 0 || state->profile > 4) std::abort();
    if (size < 9 || report[1] != 0x0C) std::abort();
  }
  if (auto event = qkal::device::DecodeEventReport(report)) {
    if (size < 10 || report[1] != 11) std::abort();
    if (event->tiltSteps != static_cast<int8_t>(report[9])) std::abort();
  }
  return 0;
}
