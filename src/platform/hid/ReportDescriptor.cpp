#include "platform/hid/ReportDescriptor.h"

#include <algorithm>
#include <array>

#include "base/Hex.h"

namespace qkal::platform {

namespace {

// Item prefix: bits 0-1 data size code, bits 2-3 type, bits 4-7 tag.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
constexpr uint8_t kLongItemPrefix = 0xFE;

// Main item tags.
constexpr uint8_t kInput = 0x8, kOutput = 0x9, kFeature = 0xB, kCollection = 0xA, kEndCollection = 0xC;
// Global item tags.
constexpr uint8_t kUsagePage = 0x0, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB;
// Local item tags.
constexpr uint8_t kUsage = 0x0;
constexpr uint32_t kApplicationCollection = 0x01;

constexpr size_t kMaxPushDepth = 16;
constexpr size_t kMaxCollectionDepth = 64;
constexpr size_t kMaxTopLevelCollections = 64;
// Largest report whose byte length plus the report ID byte still fits the 16-bit lengths.
constexpr uint64_t kMaxReportBits = 8ull * 0xFFFE;

constexpr size_t dataSize(uint8_t prefix) {
  constexpr std::array<size_t, 4> sizes{0, 1, 2, 4};
  return sizes[prefix & 3];
}

struct Globals {
  uint16_t usagePage = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;
};

struct Locals {
  bool hasUsage = false;
  bool usageHasPage = false;  // a four-byte Usage carries its own page in the high half
  uint32_t usage = 0;
};

uint32_t readLe(std::span<const uint8_t> data) {
  uint32_t v = 0;
  for (size_t i = 0; i < data.size(); ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
  return v;
}

uint16_t lengthFor(uint32_t bits) { return bits == 0 ? 0 : static_cast<uint16_t>((bits + 7) / 8 + 1); }

uint16_t longest(const std::vector<ReportSizes>& reports, uint32_t ReportSizes::*bits) {
  uint16_t n = 0;
  for (const auto& r : reports) n = std::max(n, lengthFor(r.*bits));
  return n;
}

// Adds `bits` to the sizes of one report; false when the report grows too large.
bool addBits(ReportSizes& r, uint8_t tag, uint64_t bits) {
  uint32_t& total = tag == kInput ? r.inputBits : tag == kOutput ? r.outputBits : r.featureBits;
  if (total + bits > kMaxReportBits) return false;
  total = static_cast<uint32_t>(total + bits);
  return true;
}

ReportSizes& reportIn(std::vector<ReportSizes>& reports, uint8_t id) {
  auto it = std::lower_bound(reports.begin(), reports.end(), id,
                             [](const ReportSizes& r, uint8_t v) { return r.reportId < v; });
  if (it == reports.end() || it->reportId != id) it = reports.insert(it, ReportSizes{id, 0, 0, 0});
  return *it;
}

}  // namespace

uint16_t TopLevelCollection::inputReportLength() const { return longest(reports, &ReportSizes::inputBits); }
uint16_t TopLevelCollection::outputReportLength() const { return longest(reports, &ReportSizes::outputBits); }
uint16_t TopLevelCollection::featureReportLength() const { return longest(reports, &ReportSizes::featureBits); }
uint16_t ReportDescriptor::inputReportLength() const { return longest(reports, &ReportSizes::inputBits); }
uint16_t ReportDescriptor::outputReportLength() const { return longest(reports, &ReportSizes::outputBits); }
uint16_t ReportDescriptor::featureReportLength() const { return longest(reports, &ReportSizes::featureBits); }

std::optional<ReportSizes> ReportDescriptor::report(uint8_t reportId) const {
  for (const auto& r : reports) {
    if (r.reportId == reportId) return r;
  }
  return std::nullopt;
}

std::optional<ReportDescriptor> parseReportDescriptor(std::span<const uint8_t> bytes, std::string* error) {
  size_t pos = 0;
  auto fail = [&](const std::string& what) -> std::optional<ReportDescriptor> {
    if (error != nullptr) *error = "offset " + std::to_string(pos) + ": " + what;
    return std::nullopt;
  };

  ReportDescriptor out;
  std::array<ReportSizes, 256> sizes{};
  std::array<bool, 256> declared{};
  Globals globals;
  std::array<Globals, kMaxPushDepth> stack{};
  size_t stackDepth = 0;
  Locals locals;
  size_t collectionDepth = 0;
  bool inTopLevel = false;  // inside the last of out.collections

  while (pos < bytes.size()) {
    const uint8_t prefix = bytes[pos];
    if (prefix == kLongItemPrefix) {
      // Long items carry no information the HID layer uses; skip them whole.
      if (bytes.size() - pos < 3) return fail("truncated long item");
      const size_t size = bytes[pos + 1];
      if (bytes.size() - pos - 3 < size) return fail("long item needs " + std::to_string(size) + " data bytes");
      pos += 3 + size;
      continue;
    }
    const size_t size = dataSize(prefix);
    if (bytes.size() - pos - 1 < size) {
      return fail("item " + toHex(std::span(&prefix, 1)) + " needs " + std::to_string(size) + " data bytes, " +
                  std::to_string(bytes.size() - pos - 1) + " left");
    }
    const auto data = bytes.subspan(pos + 1, size);
    const uint32_t value = readLe(data);
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;

    if (type == kMain) {
      switch (tag) {
        case kInput:
        case kOutput:
        case kFeature: {
          const uint64_t bits = uint64_t{globals.reportSize} * globals.reportCount;
          const std::string tooLarge = "report " + std::to_string(globals.reportId) + " is too large";
          if (!addBits(sizes[globals.reportId], tag, bits)) return fail(tooLarge);
          declared[globals.reportId] = true;
          if (inTopLevel && !addBits(reportIn(out.collections.back().reports, globals.reportId), tag, bits)) {
            return fail(tooLarge);
          }
          break;
        }
        case kCollection:
          if (collectionDepth == kMaxCollectionDepth) return fail("collections nested too deeply");
          if (collectionDepth == 0 && value == kApplicationCollection) {
            if (out.collections.size() == kMaxTopLevelCollections) return fail("too many top-level collections");
            TopLevelCollection c;
            c.usagePage = locals.usageHasPage ? static_cast<uint16_t>(locals.usage >> 16) : globals.usagePage;
            c.usage = static_cast<uint16_t>(locals.usage);
            if (!out.hasApplicationCollection) {
              out.hasApplicationCollection = true;
              out.usagePage = c.usagePage;
              out.usage = c.usage;
            }
            out.collections.push_back(std::move(c));
            inTopLevel = true;
          }
          ++collectionDepth;
          break;
        case kEndCollection:
          if (collectionDepth == 0) return fail("End Collection without a collection");
          if (--collectionDepth == 0) inTopLevel = false;
          break;
        default:
          break;
      }
      locals = Locals{};
    } else if (type == kGlobal) {
      switch (tag) {
        case kUsagePage:
          globals.usagePage = static_cast<uint16_t>(value);
          break;
        case kReportSize:
          globals.reportSize = value;
          break;
        case kReportCount:
          globals.reportCount = value;
          break;
        case kReportId:
          if (value == 0 || value > 255) return fail("invalid Report ID " + std::to_string(value));
          globals.reportId = static_cast<uint8_t>(value);
          out.usesReportIds = true;
          break;
        case kPush:
          if (stackDepth == kMaxPushDepth) return fail("Push nested too deeply");
          stack[stackDepth++] = globals;
          break;
        case kPop:
          if (stackDepth == 0) return fail("Pop without Push");
          globals = stack[--stackDepth];
          break;
        default:
          break;
      }
    } else if (type == kLocal) {
      if (tag == kUsage && !locals.hasUsage) {
        locals.hasUsage = true;
        locals.usage = value;
        locals.usageHasPage = size == 4;
      }
    }
    pos += 1 + size;
  }
  if (collectionDepth != 0) return fail("collection not closed");

  for (size_t id = 0; id < sizes.size(); ++id) {
    if (!declared[id]) continue;
    sizes[id].reportId = static_cast<uint8_t>(id);
    out.reports.push_back(sizes[id]);
  }
  return out;
}

}  // namespace qkal::platform
