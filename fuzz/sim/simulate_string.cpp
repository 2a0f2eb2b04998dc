// Fuzzes the --simulate device string parser: any input either parses into devices whose
// fields lie in their ranges or throws SimSetupError with a one-line message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/DeviceSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::sim;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto devices = parseDevices(text);
    if (devices.empty() || devices.size() > kMaxSimDevices) std::abort();
    for (const auto& d : devices) {
      if (d.kind == SimKind::Isp7500 || d.kind == SimKind::Isp7B00) {
        // A boot loader in programming mode: its fixed product, no mouse options.
        if (d.productId != (d.kind == SimKind::Isp7500 ? 0x7500 : 0x7B00) || d.protocolRevision != 0) std::abort();
        if (!d.ispPassword.empty() &&
            (d.ispPassword.size() != 8 || d.ispPassword.find_first_not_of("0123456789") != std::string::npos))
          std::abort();
        if (d.latencyMs < 0 || d.latencyMs > 10000 || !d.statePath.empty()) std::abort();
        continue;
      }
      if (d.kind != SimKind::Short9 && d.kind != SimKind::Long64) std::abort();
      if (d.memoryBytes < kMinMemoryBytes || d.memoryBytes > kMaxMemoryBytes) std::abort();
      const bool long64 = d.kind == SimKind::Long64;
      if (long64 != (d.protocolRevision >= 1)) std::abort();
      if (long64 ? (d.productId != 0x0E03 && d.productId != 0x0E04) : (d.productId != 0x0E01 && d.productId != 0x0E02))
        std::abort();
      if (d.firmwareVersion < 0 || d.firmwareVersion > 255 || d.latencyMs < 0 || d.busyPolls < 0) std::abort();
    }
  } catch (const SimSetupError& e) {
    const std::string_view what = e.what();
    if (what.empty() || what.find('\n') != std::string_view::npos || what.size() > 600) std::abort();
  }
  return 0;
}
