// Reads any bytes as a firmware image, with the full inspection and with the programming job's
// checks for both chips. An image accepted for a chip has exactly that chip's size and its body
// sum; a refused image leaves the output as it was; the inspection's status is its first problem.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "firmware/FirmwareImage.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::firmware;
  const std::span<const uint8_t> bytes(data, size);

  const ImageReport report = inspectImage(bytes);
  check(report.length == size);
  check(std::is_sorted(report.problems.begin(), report.problems.end()));
  check(report.ok() == report.problems.empty());
  if (!report.ok()) check(report.status == report.problems.front());
  if (size <= kImageHeaderSize) check(report.status == ImageStatus::TooShort);

  for (const char* chip : {"SN8F2288", "SN8F22E88B"}) {
    PreparedImage out;
    out.body = {0xA5};
    out.checksum = 0x1234;
    const IspStatus status = prepareImage(bytes, chip, out);
    if (status != IspStatus::Ok) {
      check(out.body.size() == 1 && out.body[0] == 0xA5 && out.checksum == 0x1234);
      continue;
    }
    const FamilyParams* params = familyParams(*chipFamily(chip));
    check(params != nullptr && size == params->imageSize && out.body.size() == size - kImageHeaderSize);
    check(out.checksum == report.bodySum);
  }
  return 0;
}
