// A whole simulated upgrade per chip in real time, at 1 ms per transfer: the mouse is switched into
// its boot loader, programmed and verified, and comes back. The run's wall time is set against what
// the table's waits and the transfers add up to (the same run's clock time on a virtual clock, where
// every wait and every 1 ms transfer costs exactly its length and nothing else), and the host CPU
// time of the whole process against the wall time (the run should sleep, not poll).
//
//   wall_s        wall time of the upgrade
//   expected_s    the waits and transfers it is made of
//   wall_ratio    wall_s / expected_s
//   cpu_pct       process CPU time as a share of wall_s, in percent
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "firmware/UpgradeCheck.h"
#include "firmware/UpgradeRun.h"
#include "sim/SimHidBackend.h"
#include "sim/SyntheticFirmware.h"

namespace {

using namespace qkal;

struct Chip {
  const char* devices;  // an old mouse at 1 ms per transfer
  sim::SimKind loader;
  int model;
  const char* name;
};
const Chip kChips[] = {
    {"short9:firmware=30,latency=1", sim::SimKind::Isp7500, 1, "SN8F2288"},
    {"long64:firmware=10,latency=1", sim::SimKind::Isp7B00, 3, "SN8F22E88B"},
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::filesystem::path imageFile(const Chip& chip) {
  const auto bytes = sim::makeSyntheticImage(chip.loader);
  const auto file = std::filesystem::temp_directory_path() / (std::string("qkal_upgrade_bench_") + chip.name + ".bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return file;
}

// One upgrade of a fresh old mouse on `clock`; aborts unless it upgraded.
void upgradeOnce(const Chip& chip, const std::filesystem::path& image, platform::Clock& clock) {
  auto backend = sim::makeSimBackend(chip.devices, clock);
  backend->device(0).setLogLimit(0);
  firmware::UpgradePlan plan;
  plan.action = firmware::UpgradeAction::Upgrade;
  plan.modelIndex = chip.model;
  plan.vendorId = sim::kSimVendorId;
  plan.productId = backend->device(0).setup().productId;
  plan.mousePath = backend->device(0).path();
  firmware::UpgradeRun run(*backend, clock);
  firmware::UpgradeRunOptions options;
  options.imageFile = image;
  if (run.run(plan, options).outcome != firmware::UpgradeOutcome::Upgraded) std::abort();
}

void BM_UpgradeInRealTime(benchmark::State& state) {
  const Chip& chip = kChips[state.range(0)];
  const auto image = imageFile(chip);
  platform::VirtualClock virtualClock;
  upgradeOnce(chip, image, virtualClock);
  const double expected = static_cast<double>(virtualClock.nowMs()) / 1000.0;

  double wall = 0;
  double cpu = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = cpuSeconds();
    upgradeOnce(chip, image, platform::systemClock());
    cpu = cpuSeconds() - cpuBefore;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  state.counters["wall_s"] = wall;
  state.counters["expected_s"] = expected;
  state.counters["wall_ratio"] = wall / expected;
  state.counters["cpu_pct"] = 100.0 * cpu / wall;
  state.SetLabel(chip.name);
}
BENCHMARK(BM_UpgradeInRealTime)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
