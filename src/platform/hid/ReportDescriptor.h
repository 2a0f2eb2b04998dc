#pragma once
// Reads what the HID layer of an operating system derives from a report descriptor: the usage of
// the top-level collection, and per report ID the size of its input, output and feature reports.
// The lengths are counted as Windows counts them, which is what the device link compares against.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qkal::platform {

struct ReportSizes {
  uint8_t reportId = 0;  // 0 when the descriptor numbers no reports
  uint32_t inputBits = 0;
  uint32_t outputBits = 0;
  uint32_t featureBits = 0;
};

// An application collection at the outermost level. Windows lists each of them as an interface
// of its own, with the lengths of the reports inside it.
struct TopLevelCollection {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  std::vector<ReportSizes> reports;  // by rising report ID

  uint16_t inputReportLength() const;
  uint16_t outputReportLength() const;
  uint16_t featureReportLength() const;
};

struct ReportDescriptor {
  // Usage of the first application collection at the outermost level (0/0 when there is none).
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  bool hasApplicationCollection = false;
  // True when any Report ID item appears; reports are then numbered.
  bool usesReportIds = false;
  // Every report that has at least one main item, by rising report ID.
  std::vector<ReportSizes> reports;
  // The application collections at the outermost level, in order.
  std::vector<TopLevelCollection> collections;

  // Largest report of that kind in bytes plus one byte for the report ID, which is counted also
  // when the descriptor numbers no reports. 0 when there is no such report.
  uint16_t inputReportLength() const;
  uint16_t outputReportLength() const;
  uint16_t featureReportLength() const;
  // The sizes of one report ID; nothing when the descriptor does not declare it.
  std::optional<ReportSizes> report(uint8_t reportId) const;
};

// Parses a report descriptor. Never reads outside `bytes`. Returns nothing on a truncated item,
// a Report ID of 0, a push/pop or collection imbalance, a report too large to describe or more
// than 64 top-level collections, and then puts "offset N: <what>" in *error.
std::optional<ReportDescriptor> parseReportDescriptor(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace qkal::platform
