// The full load of one simulated mouse of each generation at 1 ms per feature transfer: host CPU
// time per load (the benchmark's own time; sleeps and transfer latency are virtual), and as
// counters the requests, transfers and virtual milliseconds of one load next to the least the
// load's request sequence needs.
#include <benchmark/benchmark.h>

#include "device/Discovery.h"
#include "device/SettingsSync.h"
#include "sim/SimHidBackend.h"

namespace {

using namespace qkal;

struct Least {
  double requests = 0;
  double transfers = 0;
  // One exchange: a busy poll and the request, and the reply poll when a reply is awaited.
  void exchange(bool awaited, int count = 1) {
    requests += count;
    transfers += count * (awaited ? 3 : 2);
  }
};

// A fresh 8 KB mouse: selection (set, poll), the mode request (Long64), the memory-end probe
// (the two top bytes, then 0x7FFF, 0x3FFF, 0x1FFF, 0x0FFF), state, counts (Short9 asks), and
// the configuration block in the largest reads (1 KB of 7-byte reads, 2 KB of 61-byte reads).
Least leastLoad(sim::SimKind kind) {
  const bool short9 = kind == sim::SimKind::Short9;
  Least l;
  l.exchange(!short9 ? false : true);  // Long64 select set awaits no reply
  l.exchange(true);                    // select poll
  if (!short9) l.exchange(true);       // mode request
  l.exchange(true, 5);                 // memory-end probe
  l.exchange(true);                    // state
  if (short9) l.exchange(true);        // counts
  l.exchange(true, short9 ? (0x400 + 6) / 7 : (0x800 + 60) / 61);
  return l;
}

void BM_LoadDevice(benchmark::State& state, sim::SimKind kind) {
  platform::VirtualClock clock;
  sim::SimHidBackend backend(clock);
  sim::DeviceSetup setup = sim::defaultSetup(kind);
  setup.latencyMs = 1;
  sim::SimMouse& mouse = backend.add(setup);
  mouse.setLogLimit(0);
  device::DeviceLink link(backend, clock);
  device::EnumerateDevices(link);
  device::DeviceSettings settings;
  device::SettingsSync sync(link, settings);

  double transfers = 0, requests = 0, virtualMs = 0;
  for (auto _ : state) {
    const auto c0 = mouse.counts();
    const int64_t t0 = clock.nowMs();
    if (!sync.LoadDevice().ok()) {
      state.SkipWithError("load failed");
      break;
    }
    const auto c1 = mouse.counts();
    transfers += static_cast<double>(c1.transfers - c0.transfers);
    requests += static_cast<double>(c1.setFeature - c0.setFeature);
    virtualMs += static_cast<double>(clock.nowMs() - t0);
  }
  const Least least = leastLoad(kind);
  using C = benchmark::Counter;
  state.counters["requests"] = C(requests, C::kAvgIterations);
  state.counters["least_requests"] = least.requests;
  state.counters["transfers"] = C(transfers, C::kAvgIterations);
  state.counters["least_transfers"] = least.transfers;
  state.counters["virtual_ms"] = C(virtualMs, C::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_LoadDevice, short9, sim::SimKind::Short9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDevice, long64, sim::SimKind::Long64)->Unit(benchmark::kMillisecond);

}  // namespace
