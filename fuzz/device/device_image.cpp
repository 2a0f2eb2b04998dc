// The load and the macro store over a configuration memory whose macro directory, mode bytes
// and macro area come from the input (byte 0 bit 0 picks the generation): damaged directories
// (entries past the memory, overlapping images, odd name sizes) must load without a crash, and
// a macro written afterwards must land inside the usable area without overlapping any image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/Discovery.h"
#include "device/MemoryMap.h"
#include "device/SettingsSync.h"
#include "macro/DeviceMacroStore.h"
#include "sim/SimHidBackend.h"

namespace {

constexpr uint32_t kLargestRead = 2048;  // images read back per slot, to bound the run time
constexpr int64_t kLargestCompaction = 8192;

bool overlaps(uint32_t a, uint32_t an, uint32_t b, uint32_t bn) { return a < b + bn && b < a + an; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal;
  if (size < 1) return 0;
  platform::VirtualClock clock;
  sim::SimHidBackend backend(clock);
  const bool short9 = (data[0] & 1) == 0;
  sim::SimMouse& mouse = backend.add(sim::defaultSetup(short9 ? sim::SimKind::Short9 : sim::SimKind::Long64));
  mouse.setLogLimit(0);
  const device::MemoryMap& map = device::memoryMap(short9 ? device::Generation::Short9 : device::Generation::Long64);
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const size_t room = mouse.memory().size() - map.directoryBase;
  mouse.poke(map.directoryBase, rest.first(std::min(rest.size(), room)));

  device::DeviceLink link(backend, clock);
  device::DeviceSettings settings;
  device::SettingsSync sync(link, settings);
  if (!sync.RunLoader().ok()) std::abort();  // the mouse answers: the load must succeed
  macro::DeviceMacroStore store(sync);

  int64_t used = 0;
  for (int i = 0; i < device::kMacroSlotCount; ++i) {
    const device::MacroSlot& s = settings.macroSlots[static_cast<size_t>(i)];
    if (s.start == 0) continue;
    if (s.mode < 8 || s.mode > 10) std::abort();
    used += s.totalLength;
    if (s.totalLength > kLargestRead) continue;
    macro::StoredMacro m;
    (void)store.ReadMacroFromSlot(i, m);
  }

  const std::vector<macro::MacroItem> items{macro::MakeMacroItem({macro::kOpKeyPress, 4}),
                                            macro::MakeMacroItem({macro::kOpWaitShort, 9}),
                                            macro::MakeMacroItem({macro::kOpKeyRelease, 4})};
  if (used > kLargestCompaction) return 0;
  const int slot = data[0] >> 1 < device::kMacroSlotCount ? data[0] >> 1 : 0;
  const macro::StoreStatus st = store.WriteMacroToSlot(slot, macro::MacroRunMode::Loop, u"fz", items);
  if (st == macro::StoreStatus::Ok) {
    const device::MacroSlot& w = settings.macroSlots[static_cast<size_t>(slot)];
    if (w.totalLength != 40 || w.start < map.macroAreaStart || w.start + w.totalLength > settings.macroAreaEnd - 1)
      std::abort();
    for (int i = 0; i < device::kMacroSlotCount; ++i) {
      const device::MacroSlot& o = settings.macroSlots[static_cast<size_t>(i)];
      if (i != slot && o.start != 0 && overlaps(w.start, w.totalLength, o.start, o.totalLength)) std::abort();
    }
    macro::StoredMacro back;
    if (store.ReadMacroFromSlot(slot, back) != macro::StoreStatus::Ok || back.items != items) std::abort();
  }
  return 0;
}
