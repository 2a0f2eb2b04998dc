// Host CPU per exchange against the simulated mouse, and what a 2 KB memory read costs on each
// generation at 1 ms per transfer (transfers and virtual milliseconds as counters).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "device/Commands.h"
#include "device/Discovery.h"
#include "device/Requests.h"
#include "device/Transport.h"
#include "sim/SimHidBackend.h"

namespace {

using namespace qkal;

struct Rig {
  explicit Rig(const char* devices) : backend(sim::makeSimBackend(devices, clock)), link(*backend, clock) {
    if (device::EnumerateDevices(link) != 1) std::abort();
    path = device::DevicePathAt(link, 0);
    if (device::SelectDevice(link, path) != device::Status::Ok) std::abort();
    mouse().setLogLimit(0);
    mouse().clearLog();
  }
  sim::SimMouse& mouse() { return backend->device(0); }
  device::Generation generation() { return *link.generation(path); }

  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> backend;
  device::DeviceLink link;
  std::string path;
};

const char* devicesOf(int64_t arg) { return arg == 0 ? "short9" : "long64"; }

// One read request on a handle that stays open: framing, lock, polls, the simulated firmware.
void BM_Exchange(benchmark::State& state) {
  Rig rig(devicesOf(state.range(0)));
  auto handle = rig.backend->open(rig.path);
  const device::Request request = device::requests::readMemory(rig.generation(), 0x100);
  device::Report out = request.report;
  device::Report reply(request.report.size());
  for (auto _ : state) {
    out = request.report;
    if (device::Exchange(rig.link, *handle, out.bytes(), reply.bytes(), request.waitMs) != device::Status::Ok)
      std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetLabel(devicesOf(state.range(0)));
}
BENCHMARK(BM_Exchange)->Arg(0)->Arg(1);

// The same request as a command: open, exchange, close.
void BM_SendCommand(benchmark::State& state) {
  Rig rig(devicesOf(state.range(0)));
  const device::Request request = device::requests::readMemory(rig.generation(), 0x100);
  device::Report reply(request.report.size());
  for (auto _ : state) {
    if (device::SendCommand(rig.link, rig.path, request, &reply) != device::Status::Ok) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetLabel(devicesOf(state.range(0)));
}
BENCHMARK(BM_SendCommand)->Arg(0)->Arg(1);

// ReadMemory of 2048 bytes without the cache at a simulated 1 ms per transfer.
void BM_ReadMemory2K(benchmark::State& state) {
  Rig rig(state.range(0) == 0 ? "short9:latency=1" : "long64:latency=1");
  std::vector<uint8_t> bytes(2048);
  uint64_t transfers = 0;
  int64_t virtualMs = 0;
  int64_t reads = 0;
  for (auto _ : state) {
    const uint64_t t0 = rig.mouse().counts().transfers;
    const int64_t v0 = rig.clock.nowMs();
    if (device::ReadMemory(rig.link, 0, bytes, false, rig.path) != device::Status::Ok) std::abort();
    transfers += rig.mouse().counts().transfers - t0;
    virtualMs += rig.clock.nowMs() - v0;
    ++reads;
  }
  state.counters["transfers"] = static_cast<double>(transfers) / static_cast<double>(reads);
  state.counters["virtual_ms"] = static_cast<double>(virtualMs) / static_cast<double>(reads);
  state.SetLabel(devicesOf(state.range(0)));
}
BENCHMARK(BM_ReadMemory2K)->Arg(0)->Arg(1);

}  // namespace
