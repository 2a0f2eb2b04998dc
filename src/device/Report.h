#pragma once
// One feature report (report ID first) of either generation, and a request: a report to send
// with the time the device needs before its reply can be read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "device/Generation.h"

namespace qkal::device {

class Report {
 public:
  static constexpr size_t kMaxLength = kLong64ReportLength;

  explicit Report(size_t length = kShort9ReportLength) : length_(std::min(length, kMaxLength)) {}
  explicit Report(Generation g) : Report(reportLength(g)) {}

  size_t size() const { return length_; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  uint8_t operator[](size_t i) const { return bytes_[i]; }
  std::span<uint8_t> bytes() { return {bytes_.data(), length_}; }
  std::span<const uint8_t> bytes() const { return {bytes_.data(), length_}; }

  // Writes `values` from byte `at` on; values past the end are dropped.
  void put(size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) {
      if (at < length_) bytes_[at] = v;
      ++at;
    }
  }

  friend bool operator==(const Report& a, const Report& b) { return std::ranges::equal(a.bytes(), b.bytes()); }

 private:
  std::array<uint8_t, kMaxLength> bytes_{};
  size_t length_;
};

// waitMs as the exchange takes it: < 0 sends without reading a reply.
inline constexpr int kNoReply = -1;

struct Request {
  Report report;
  int waitMs = 0;
};

}  // namespace qkal::device
