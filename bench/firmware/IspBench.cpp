// A whole programming run (identify, unlock, erase, every piece, checksums, option words) on each
// simulated chip at 1 ms per transfer: host CPU per run, and the run's transfers and virtual
// seconds as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "firmware/FirmwareSettings.h"
#include "firmware/IspJob.h"
#include "sim/SimHidBackend.h"
#include "sim/SyntheticFirmware.h"

namespace {

using namespace qkal;

struct Chip {
  const char* devices;
  sim::SimKind kind;
  const char* name;
  uint16_t product;
};
const Chip kChips[] = {
    {"isp7500:latency=1", sim::SimKind::Isp7500, "SN8F2288", 0x7500},
    {"isp7b00:latency=1", sim::SimKind::Isp7B00, "SN8F22E88B", 0x7B00},
};

void BM_ProgramChip(benchmark::State& state) {
  const Chip& chip = kChips[state.range(0)];
  const auto image = sim::makeSyntheticImage(chip.kind);
  const auto password = firmware::ispPassword(firmware::firmwareSettingsPath(), chip.name);
  if (!password) {
    state.SkipWithError("firmware.ini with the chip's password is not beside the benchmark");
    return;
  }
  double transfers = 0;
  double virtualSeconds = 0;
  for (auto _ : state) {
    platform::VirtualClock clock;
    auto backend = sim::makeSimBackend(chip.devices, clock);
    backend->device(0).setLogLimit(0);
    firmware::IspJob job(*backend, clock);
    if (!job.setPassword(*password) || !job.setChip(chip.name) || !job.setVendorId(firmware::kIspVendorId) ||
        !job.setProductId(chip.product) || !job.setImage(image) || job.start() != firmware::IspStatus::Ok)
      std::abort();
    if (!job.waitFinished(std::chrono::seconds(60)) || job.status() != firmware::IspStatus::Ok) std::abort();
    transfers = static_cast<double>(job.transfers());
    virtualSeconds = static_cast<double>(job.elapsedMs()) / 1000.0;
  }
  state.counters["transfers"] = transfers;
  state.counters["virtual_s"] = virtualSeconds;
  state.SetLabel(chip.name);
}
BENCHMARK(BM_ProgramChip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
