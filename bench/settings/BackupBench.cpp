// Backup and restore of a simulated 8 KB mouse of each generation at 1 ms per feature transfer:
// host CPU per operation (the benchmark's own time; sleeps and latency are virtual), and as
// counters the requests, transfers and virtual milliseconds next to the least that the
// operation's request sequence needs.
//
// Backup runs right after a load, as the window's button does: the configuration block is in
// the cache, so only the 7-byte pieces beyond it (and the live bytes below 16) are read. Restore
// writes 32-byte pieces, selects level 1, applies, and loads the whole configuration again.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "device/Discovery.h"
#include "device/MemoryCache.h"
#include "device/Requests.h"
#include "device/SettingsSync.h"
#include "settings/Backup.h"
#include "sim/SimHidBackend.h"

namespace {

using namespace qkal;
namespace fs = std::filesystem;

struct Least {
  double requests = 0;
  double transfers = 0;
  // One exchange: a busy poll and the request, and the reply poll when a reply is awaited.
  void exchange(bool awaited, int count = 1) {
    requests += count;
    transfers += count * (awaited ? 3 : 2);
  }
  void request(const device::Request& r) { exchange(r.waitMs != device::kNoReply); }
};

device::Generation generationOf(sim::SimKind kind) {
  return kind == sim::SimKind::Short9 ? device::Generation::Short9 : device::Generation::Long64;
}

// The load of a fresh 8 KB mouse (as in the load benchmark).
void addLoad(Least& l, sim::SimKind kind) {
  const bool short9 = kind == sim::SimKind::Short9;
  l.exchange(short9);             // select set (Long64 awaits no reply)
  l.exchange(true);               // select poll
  if (!short9) l.exchange(true);  // mode request
  l.exchange(true, 5);            // memory-end probe
  l.exchange(true);               // state
  if (short9) l.exchange(true);   // counts
  l.exchange(true, short9 ? (0x400 + 6) / 7 : (0x800 + 60) / 61);
}

// 7-byte pieces over [0, memory): a piece needs a read unless the load left all its bytes in
// the cache (the configuration block and the bytes of the memory-end probe; never the live bytes
// below 16); one read fills a chunk of the generation from the piece's address.
Least leastBackup(sim::SimKind kind, uint32_t memory, const device::MemoryCache& afterLoad) {
  const uint32_t chunk = kind == sim::SimKind::Short9 ? 7 : 61;
  Least l;
  uint32_t readFrom = 0, readTo = 0;
  for (uint32_t a = 0; a < memory; a += 7) {
    const uint32_t end = std::min(a + 7, memory);
    const bool fromLoad = afterLoad.holds(a, end - a);
    const bool fromRead = a >= std::max(readFrom, device::MemoryCache::kFirstCachedAddress) && end <= readTo;
    if (fromLoad || fromRead) continue;
    l.exchange(true);
    readFrom = a;
    readTo = a + chunk;
  }
  return l;
}

constexpr uint32_t kLevelByte = 0x02;

// 32-byte block writes, SetLevel, ApplyConfiguration, then the load.
Least leastRestore(sim::SimKind kind, uint32_t memory) {
  const device::Generation g = generationOf(kind);
  Least l;
  const std::vector<uint8_t> piece(32, 0);
  for (uint32_t a = 0; a < memory; a += 32) {
    if (g == device::Generation::Long64) {
      l.request(device::requests::long64WriteBlock(a, piece));
    } else {
      for (const device::Report& r : device::requests::short9Staging(piece)) (void)r, l.exchange(false);
      l.request(device::requests::short9Commit(a, 32));
    }
  }
  // SetLevel: on Long64 after the status query of the mode rule (the mode bit is set by the
  // load, so no mode requests), on Short9 followed by the byte write of the level.
  if (g == device::Generation::Long64) l.exchange(true);
  l.request(device::requests::setLevel(g, 1));
  if (g == device::Generation::Short9) l.request(device::requests::short9WriteByte(kLevelByte, 1));
  l.request(device::requests::applyConfiguration(g));
  addLoad(l, kind);
  return l;
}

struct Rig {
  platform::VirtualClock clock;
  sim::SimHidBackend backend{clock};
  sim::SimMouse* mouse = nullptr;
  std::unique_ptr<device::DeviceLink> link;
  device::DeviceSettings settings;
  std::unique_ptr<device::SettingsSync> sync;

  explicit Rig(sim::SimKind kind) {
    sim::DeviceSetup setup = sim::defaultSetup(kind);
    setup.latencyMs = 1;
    mouse = &backend.add(setup);
    mouse->setLogLimit(0);
    link = std::make_unique<device::DeviceLink>(backend, clock);
    device::EnumerateDevices(*link);
    sync = std::make_unique<device::SettingsSync>(*link, settings);
  }
};

void report(benchmark::State& state, const Least& least, double requests, double transfers, double virtualMs) {
  using C = benchmark::Counter;
  state.counters["requests"] = C(requests, C::kAvgIterations);
  state.counters["least_requests"] = least.requests;
  state.counters["transfers"] = C(transfers, C::kAvgIterations);
  state.counters["least_transfers"] = least.transfers;
  state.counters["virtual_ms"] = C(virtualMs, C::kAvgIterations);
}

void BM_Backup(benchmark::State& state, sim::SimKind kind) {
  Rig rig(kind);
  const fs::path file = fs::temp_directory_path() / ("qkal-bench-" + std::to_string(::getpid()) + ".bf");
  if (!rig.sync->LoadDevice().ok()) {
    state.SkipWithError("load failed");
    return;
  }
  const Least least = leastBackup(kind, rig.settings.macroAreaEnd + 1, rig.link->cache());
  double transfers = 0, requests = 0, virtualMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool loaded = rig.sync->LoadDevice().ok();
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("load failed");
      break;
    }
    const auto c0 = rig.mouse->counts();
    const int64_t t0 = rig.clock.nowMs();
    if (!settings::BackupMouse(*rig.sync, settings::DefaultAppEntries(), file).ok()) {
      state.SkipWithError("backup failed");
      break;
    }
    const auto c1 = rig.mouse->counts();
    transfers += static_cast<double>(c1.transfers - c0.transfers);
    requests += static_cast<double>(c1.setFeature - c0.setFeature);
    virtualMs += static_cast<double>(rig.clock.nowMs() - t0);
  }
  fs::remove(file);
  report(state, least, requests, transfers, virtualMs);
}

void BM_Restore(benchmark::State& state, sim::SimKind kind) {
  Rig rig(kind);
  if (!rig.sync->LoadDevice().ok()) {
    state.SkipWithError("load failed");
    return;
  }
  settings::BackupData data;
  data.image = rig.mouse->memory();
  settings::AppEntries entries;
  double transfers = 0, requests = 0, virtualMs = 0;
  for (auto _ : state) {
    const auto c0 = rig.mouse->counts();
    const int64_t t0 = rig.clock.nowMs();
    if (!settings::RestoreMouse(*rig.sync, data, entries, {}).ok()) {
      state.SkipWithError("restore failed");
      break;
    }
    const auto c1 = rig.mouse->counts();
    transfers += static_cast<double>(c1.transfers - c0.transfers);
    requests += static_cast<double>(c1.setFeature - c0.setFeature);
    virtualMs += static_cast<double>(rig.clock.nowMs() - t0);
  }
  report(state, leastRestore(kind, rig.settings.macroAreaEnd + 1), requests, transfers, virtualMs);
}

BENCHMARK_CAPTURE(BM_Backup, short9_8k, sim::SimKind::Short9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Backup, long64_8k, sim::SimKind::Long64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Restore, short9_8k, sim::SimKind::Short9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Restore, long64_8k, sim::SimKind::Long64)->Unit(benchmark::kMillisecond);

}  // namespace
