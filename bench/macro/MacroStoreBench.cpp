// Writing a 200-byte macro into the memory of a simulated mouse of each generation at 1 ms per
// feature transfer, once into free memory and once where the free space is split so that the
// write compacts first. Host CPU time per write; counters: requests, transfers and virtual
// milliseconds of one write next to the least its request sequence needs.
#include <benchmark/benchmark.h>

#include "device/Discovery.h"
#include "device/SettingsSync.h"
#include "macro/DeviceMacroStore.h"
#include "sim/SimHidBackend.h"

namespace {

using namespace qkal;

constexpr uint32_t kMacroTotal = 200;
constexpr uint32_t kMovedTotal = 100;

struct Least {
  double requests = 0;
  double transfers = 0;
  void exchange(bool awaited, int count = 1) {
    requests += count;
    transfers += count * (awaited ? 3 : 2);
  }
  // A block write of `len` (1..32) bytes: Long64 one request; Short9 six-byte staging packets
  // and a commit that is answered.
  void block(bool short9, size_t len) {
    if (!short9) return exchange(false);
    exchange(false, static_cast<int>((len + 5) / 6));
    exchange(true);
  }
  void memory(bool short9, size_t len) {
    for (size_t done = 0; done < len; done += 32) block(short9, std::min<size_t>(32, len - done));
  }
  void byte(bool short9) { short9 ? exchange(false) : block(false, 1); }
};

// The write: the size byte, the 32-byte name field, the instruction bytes in 128-byte steps,
// the mode byte, the directory entry.
Least leastWrite(bool short9) {
  Least l;
  l.byte(short9);
  l.memory(short9, 32);
  const size_t n = kMacroTotal - 33;
  for (size_t done = 0; done < n; done += 128) l.memory(short9, std::min<size_t>(128, n - done));
  l.byte(short9);
  l.memory(short9, 4);
  return l;
}

// The compaction before it: the one image that moves is read and written with its entry, then
// the configuration is applied.
Least leastCompaction(bool short9) {
  Least l;
  l.exchange(true, static_cast<int>((kMovedTotal + (short9 ? 6 : 60)) / (short9 ? 7 : 61)));
  l.memory(short9, kMovedTotal);
  l.memory(short9, 4);
  l.exchange(short9);  // ApplyConfiguration: answered on Short9 only
  return l;
}

void BM_WriteMacroToSlot(benchmark::State& state, sim::SimKind kind, bool compaction) {
  const bool short9 = kind == sim::SimKind::Short9;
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
  macro::DeviceMacroStore store(sync);
  if (!sync.LoadDevice().ok()) {
    state.SkipWithError("load failed");
    return;
  }
  std::vector<macro::MacroItem> items;
  for (uint32_t i = 0; i < (kMacroTotal - 34) / 2; ++i) items.push_back(macro::MakeMacroItem({macro::kOpWaitShort, 5}));

  if (compaction) {
    // [filler][gap 100][moved 100][gap 100 to the usable end]: 200 bytes free, no gap of 200.
    const uint32_t start = device::memoryMap(settings.generation()).macroAreaStart;
    const uint32_t usable = settings.macroAreaEnd - 1 - start;
    const uint32_t filler = usable - 3 * kMovedTotal;
    auto place = [&](int slot, uint32_t at, uint32_t total) {
      std::vector<macro::MacroItem> waits((total - 34) / 2, macro::MakeMacroItem({macro::kOpWaitShort, 1}));
      if (store.WriteMacroToSlot(slot, macro::MacroRunMode::OneTime, u"fill", waits) != macro::StoreStatus::Ok)
        return false;
      return settings.macroSlots[static_cast<size_t>(slot)].start == at;
    };
    // The filler first at the area start, a 100-byte spacer, the image that will move, then
    // the spacer deleted.
    if (!place(0, start, filler) || !place(1, start + filler, kMovedTotal) ||
        !place(2, start + filler + kMovedTotal, kMovedTotal) || store.DeleteMacroSlot(1) != macro::StoreStatus::Ok ||
        store.freeMemory() != 2 * kMovedTotal) {
      state.SkipWithError("could not split the free space");
      return;
    }
  }
  const std::vector<uint8_t> image = mouse.memory();

  double transfers = 0, requests = 0, virtualMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mouse.poke(0, image);
    const bool loaded = sync.LoadDevice().ok();
    state.ResumeTiming();
    const auto c0 = mouse.counts();
    const int64_t t0 = clock.nowMs();
    if (!loaded || store.WriteMacroToSlot(5, macro::MacroRunMode::Loop, u"bench", items) != macro::StoreStatus::Ok) {
      state.SkipWithError("write failed");
      break;
    }
    const auto c1 = mouse.counts();
    transfers += static_cast<double>(c1.transfers - c0.transfers);
    requests += static_cast<double>(c1.setFeature - c0.setFeature);
    virtualMs += static_cast<double>(clock.nowMs() - t0);
  }
  Least least = leastWrite(short9);
  if (compaction) {
    const Least c = leastCompaction(short9);
    least.requests += c.requests;
    least.transfers += c.transfers;
  }
  using C = benchmark::Counter;
  state.counters["requests"] = C(requests, C::kAvgIterations);
  state.counters["least_requests"] = least.requests;
  state.counters["transfers"] = C(transfers, C::kAvgIterations);
  state.counters["least_transfers"] = least.transfers;
  state.counters["virtual_ms"] = C(virtualMs, C::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_WriteMacroToSlot, short9_free, sim::SimKind::Short9, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMacroToSlot, long64_free, sim::SimKind::Long64, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMacroToSlot, short9_compaction, sim::SimKind::Short9, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMacroToSlot, long64_compaction, sim::SimKind::Long64, true)->Unit(benchmark::kMillisecond);

}  // namespace
