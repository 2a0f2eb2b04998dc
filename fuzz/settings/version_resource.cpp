// Reads any bytes as a Windows executable for the file description of its version resource.
// Nothing may be read outside the bytes; a description found is never empty and holds no NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "settings/VersionResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto description = qkal::settings::FileDescriptionOf(std::span<const uint8_t>(data, size));
  if (description && (description->empty() || description->find(u'\0') != std::u16string::npos)) std::abort();
  return 0;
}
