// Feeds arbitrary bytes to the report-descriptor parser and checks what it returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/hid/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto d = qkal::platform::parseReportDescriptor(std::span(data, size), &error);
  if (!d) {
    if (error.rfind("offset ", 0) != 0) std::abort();  // every rejection says where
    return 0;
  }
  int previous = -1;
  for (const auto& r : d->reports) {
    if (r.reportId <= previous) std::abort();  // sorted, unique
    if (r.reportId != 0 && !d->usesReportIds) std::abort();
    previous = r.reportId;
  }
  // Lengths include the report ID byte; never wrap around.
  for (uint16_t n : {d->inputReportLength(), d->outputReportLength(), d->featureReportLength()}) {
    if (n == 1) std::abort();
  }
  // A top-level collection holds part of the reports: never longer than the whole.
  for (const auto& c : d->collections) {
    if (c.featureReportLength() > d->featureReportLength() || c.inputReportLength() > d->inputReportLength()) {
      std::abort();
    }
  }
  if (d->hasApplicationCollection != !d->collections.empty()) std::abort();
  return 0;
}
