// The macro store lock (re-entrant on its thread, shared with every other program of ours) and
// the re-read of the macro directory and the buttons under it.
#include "device/SettingsSync.h"

#include <algorithm>
#include <span>
#include <vector>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/ConfigCodec.h"
#include "device/MacroCheck.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"

namespace qkal::device {

// ---- the store lock and the re-read under it --------------------------------------------------

SettingsSync::StoreLock::StoreLock(SettingsSync& sync) : sync_(sync) {
  {
    std::lock_guard guard(sync_.storeOwnerMutex_);
    if (sync_.storeOwner_ == std::this_thread::get_id()) {
      ++sync_.storeDepth_;
      return;
    }
  }
  sync_.storeLock_->lock();
  std::lock_guard guard(sync_.storeOwnerMutex_);
  sync_.storeOwner_ = std::this_thread::get_id();
  sync_.storeDepth_ = 1;
}

SettingsSync::StoreLock::~StoreLock() {
  {
    std::lock_guard guard(sync_.storeOwnerMutex_);
    if (--sync_.storeDepth_ > 0) return;
    sync_.storeOwner_ = std::thread::id{};
  }
  sync_.storeLock_->unlock();
}

void SettingsSync::setStoreLock(std::unique_ptr<platform::ProcessLock> lock) { storeLock_ = std::move(lock); }

SyncResult SettingsSync::RefreshMacroState(bool repair) {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  const auto rec = link_.record(path);
  if (!rec) return {SyncStatus::NoDevice};
  const Generation g = settings_.generation();
  const MemoryMap& map = memoryMap(g);

  // Another program may have changed any of it since the load: nothing comes from the cache.
  std::vector<uint8_t> directory(kMacroDirectoryBytes);
  if (Status s = ReadMemory(link_, map.directoryBase, directory, false, path); !ok(s)) return SyncResult::from(s);
  for (int slot = 0; slot < kMacroSlotCount; ++slot) {
    MacroSlot& ms = settings_.macroSlots[static_cast<size_t>(slot)];
    MacroSlot fresh = DecodeDirectoryEntry(directory, slot);
    if (fresh.start != 0 && fresh.start >= map.macroAreaStart && fresh.start < settings_.macroAreaEnd) {
      uint8_t header[1 + kMacroNameReadLimit] = {};
      const size_t n = std::min<size_t>(sizeof header, std::min<size_t>(fresh.totalLength, 1 + 0x20));
      if (Status s = ReadMemory(link_, fresh.start, std::span(header, std::max<size_t>(n, 1)), false, path); !ok(s))
        return SyncResult::from(s);
      fresh.dataAddress = static_cast<uint16_t>(fresh.start + header[0] + 1);
      const size_t units = std::min<size_t>(header[0], n > 0 ? n - 1 : 0) / 2;
      fresh.name = DecodeStoredName(std::span(header).subspan(1), units);
    } else if (fresh.start != 0) {
      fresh.dataAddress = static_cast<uint16_t>(fresh.start + 0x21);
    }
    ms = fresh;
  }
  const uint32_t planes = map.profile.planeStride * 3 + static_cast<uint32_t>(map.profile.buttonCount);
  for (int p = 0; p < kProfileCount; ++p) {
    std::vector<uint8_t> bytes(planes);
    if (Status s = ReadMemory(link_, buttonAddress(map, p, 0, 0), bytes, false, path); !ok(s))
      return SyncResult::from(s);
    for (int b = 0; b < map.profile.buttonCount; ++b)
      storeModelButton(settings_, p, b, DecodeButtonPlanes(bytes, g, b));
  }

  settings_.macroFindings.clear();
  if (Status s = CheckMacroMemory(link_, settings_, false, settings_.macroFindings); !ok(s)) return SyncResult::from(s);
  if (!repair) return {};
  // Buttons first: a button never runs an entry that is about to be cleared.
  bool currentTouched = false;
  for (const MacroFinding& f : settings_.macroFindings) {
    if (f.kind != MacroFinding::Kind::ButtonWithoutMacro) continue;
    storeModelButton(settings_, f.profile, f.button, DefaultFunction());
    if (Status s = WriteButton(link_, f.profile, f.button, DefaultFunction(), false, path); !ok(s))
      return SyncResult::from(s);
    currentTouched = currentTouched || f.profile == settings_.currentProfile;
  }
  if (currentTouched) {
    if (SyncResult r = ReapplyProfileIfCurrent(settings_.currentProfile); !r.ok()) return r;
  }
  for (const MacroFinding& f : settings_.macroFindings) {
    if (f.kind != MacroFinding::Kind::EntryOutsideArea && f.kind != MacroFinding::Kind::ImageDamaged) continue;
    if (Status s = WriteMemory(link_, map.directoryBase + kMacroDirectoryEntrySize * static_cast<uint32_t>(f.slot),
                               EncodeDirectoryEntry(0, 0), path);
        !ok(s))
      return SyncResult::from(s);
  }
  DropBrokenEntries(settings_, settings_.macroFindings);
  return {};
}

}  // namespace qkal::device
