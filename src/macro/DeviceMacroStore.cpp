#include "macro/DeviceMacroStore.h"

#include <algorithm>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/MemoryMap.h"

namespace qkal::macro {

using device::ButtonRecord;
using device::MacroSlot;
using device::Status;

namespace {

bool occupied(const MacroSlot& s) { return s.start != 0; }

bool runsMacro(const ButtonRecord& r) {
  return r.function >= device::kFnMacroOneTime && r.function <= device::kFnMacroFirekey && r.p3 == 0;
}

uint16_t recordAddress(const ButtonRecord& r) { return static_cast<uint16_t>(r.p1 | r.p2 << 8); }

ButtonRecord withAddress(ButtonRecord r, uint16_t address) {
  r.p1 = static_cast<uint8_t>(address & 0xFF);
  r.p2 = static_cast<uint8_t>(address >> 8);
  return r;
}

// Written over the end byte of an image that is about to be overwritten by its own move.
constexpr uint8_t kMacroBrokenEnd = 0xFF;

void report(const ProgressCallback& progress, double value) {
  if (progress) progress(std::clamp(value, 0.0, 1.0));
}

}  // namespace

// ---- placement -------------------------------------------------------------------------------

std::vector<MacroGap> CollectMacroGaps(const MacroSlotTable& slots, uint32_t areaStart, uint32_t areaEnd) {
  std::vector<MacroGap> gaps;
  if (areaEnd < 2) return gaps;
  const int64_t usableEnd = static_cast<int64_t>(areaEnd) - 2;
  auto consider = [&](int64_t p) {
    // A damaged entry may end below the macro area; nothing is placed there.
    if (p < areaStart || p > usableEnd) return;
    int64_t end = usableEnd;
    for (const MacroSlot& s : slots) {
      if (!occupied(s)) continue;
      const int64_t start = s.start;
      if (p == start || (p > start && p < start + s.totalLength)) return;  // an image begins or lies here
      if (start > p) end = std::min(end, start - 1);
    }
    if (end < p) return;
    gaps.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(end - p + 1)});
  };
  consider(areaStart);
  for (const MacroSlot& s : slots)
    if (occupied(s)) consider(static_cast<int64_t>(s.start) + s.totalLength);
  return gaps;
}

int64_t FreeMacroMemory(const MacroSlotTable& slots, uint32_t areaStart, uint32_t areaEnd, int excludedSlot) {
  int64_t used = 0;
  for (size_t i = 0; i < slots.size(); ++i)
    if (static_cast<int>(i) != excludedSlot && occupied(slots[i])) used += slots[i].totalLength;
  return static_cast<int64_t>(areaEnd) - areaStart - used - 1;
}

std::optional<MacroGap> BestFit(std::span<const MacroGap> gaps, uint32_t size) {
  std::optional<MacroGap> best;
  for (const MacroGap& g : gaps)
    if (g.size >= size && (!best || g.size < best->size)) best = g;
  return best;
}

std::vector<uint8_t> BuildMacroImage(std::u16string_view name, std::span<const MacroItem> items) {
  std::vector<uint8_t> image(kMacroHeaderSize, 0);
  image[0] = kMacroNameFieldSize;
  for (size_t k = 0; k < name.size() && k < kMacroNameUnits; ++k) {
    image[1 + 2 * k] = static_cast<uint8_t>(name[k] & 0xFF);
    image[2 + 2 * k] = static_cast<uint8_t>(name[k] >> 8);
  }
  for (const MacroItem& given : items) {
    MacroItem item;
    MacroItemLength(given.code, item);
    const auto bytes = item.bytes();
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  image.push_back(kOpEnd);
  return image;
}

// ---- DeviceMacroStore ------------------------------------------------------------------------

DeviceMacroStore::DeviceMacroStore(device::SettingsSync& sync) : sync_(sync) {}

uint32_t DeviceMacroStore::macroAreaStart() const {
  return device::memoryMap(sync_.settings().generation()).macroAreaStart;
}

int64_t DeviceMacroStore::FreeMacroMemory(int excludedSlot) const {
  return macro::FreeMacroMemory(sync_.settings().macroSlots, macroAreaStart(), macroAreaEnd(), excludedSlot);
}

StoreStatus DeviceMacroStore::fail(Status s) {
  lastDeviceStatus_ = s;
  return StoreStatus::DeviceError;
}

void DeviceMacroStore::notifySlotsChanged() {
  if (slotsChanged_) slotsChanged_();
}

std::vector<DeviceMacroStore::ButtonRef> DeviceMacroStore::referencesTo(uint16_t dataAddress) const {
  std::vector<ButtonRef> refs;
  const auto& s = sync_.settings();
  const int buttons = device::memoryMap(s.generation()).profile.buttonCount;
  for (int p = 0; p < device::kProfileCount; ++p)
    for (int b = 0; b < buttons; ++b) {
      const ButtonRecord& r = s.profiles[static_cast<size_t>(p)].buttons[static_cast<size_t>(b)].record;
      if (runsMacro(r) && recordAddress(r) == dataAddress) refs.push_back({p, b});
    }
  return refs;
}

Status DeviceMacroStore::rewriteButtons(const std::vector<ButtonRef>& refs,
                                        const std::function<ButtonRecord(ButtonRef)>& make) {
  const std::string path = sync_.settings().currentDevicePath;
  bool currentTouched = false;
  for (const ButtonRef& ref : refs) {
    const ButtonRecord stored = make(ref);
    device::storeModelButton(sync_.settings(), ref.profile, ref.button, stored);
    if (Status s = writeButton(ref, stored); !device::ok(s)) return s;
    currentTouched = currentTouched || ref.profile == sync_.settings().currentProfile;
  }
  if (currentTouched) {
    const device::SyncResult r = sync_.ReapplyProfileIfCurrent(sync_.settings().currentProfile);
    if (!r.ok()) return r.device;
  }
  return Status::Ok;
}

Status DeviceMacroStore::writeButton(ButtonRef ref, const ButtonRecord& record) {
  const std::string& path = sync_.settings().currentDevicePath;
  if (!runsMacro(record)) return device::WriteButton(sync_.link(), ref.profile, ref.button, record, false, path);
  // The four bytes of a record lie in four planes and are written one at a time. A record that
  // runs a macro is first released, then given its address, and runs only once the address is
  // whole: a cut in between never leaves a button running a half-written address.
  const auto& map = device::memoryMap(sync_.settings().generation());
  const auto at = [&](int plane) { return device::buttonAddress(map, ref.profile, ref.button, plane); };
  if (Status s = device::WriteByte(sync_.link(), at(0), device::kFnDefault, path); !device::ok(s)) return s;
  const uint8_t params[3] = {record.p1, record.p2, record.p3};
  for (int plane = 1; plane <= 3; ++plane)
    if (Status s = device::WriteByte(sync_.link(), at(plane), params[plane - 1], path); !device::ok(s)) return s;
  return device::WriteByte(sync_.link(), at(0), record.function, path);
}

Status DeviceMacroStore::writeDirectoryEntry(int slot, uint16_t start, uint16_t total) {
  const auto& map = device::memoryMap(sync_.settings().generation());
  const uint8_t entry[4] = {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8),
                            static_cast<uint8_t>(total & 0xFF), static_cast<uint8_t>(total >> 8)};
  return device::WriteMemory(sync_.link(),
                             map.directoryBase + device::kMacroDirectoryEntrySize * static_cast<uint32_t>(slot), entry,
                             sync_.settings().currentDevicePath);
}

uint32_t DeviceMacroStore::FindMacroSpace(uint32_t size, StoreStatus& status, const ProgressCallback& progress) {
  device::SettingsSync::StoreLock lock(sync_);
  return findSpaceLocked(size, status, progress);
}

uint32_t DeviceMacroStore::findSpaceLocked(uint32_t size, StoreStatus& status, const ProgressCallback& progress) {
  status = StoreStatus::Ok;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto& slots = sync_.settings().macroSlots;
    const auto gaps = CollectMacroGaps(slots, macroAreaStart(), macroAreaEnd());
    const int64_t free = FreeMacroMemory(-1);
    if (free < 1 || size > free || gaps.empty()) return 0;
    if (const auto best = BestFit(gaps, size)) return best->begin;
    // Enough free bytes in total, but split: move the images together once and look again.
    if (attempt == 0) {
      status = compactLocked(progress);
      if (status != StoreStatus::Ok) return 0;
    }
  }
  return 0;
}

StoreStatus DeviceMacroStore::writeToSlot(int slot, std::u16string_view name, MacroRunMode mode,
                                          std::span<const MacroItem> items, const ProgressCallback& progress) {
  return WriteMacroToSlot(slot, mode, name, items, progress);
}

StoreStatus DeviceMacroStore::readSlot(int slot, StoredMacro& out, const ProgressCallback& progress) {
  return ReadMacroFromSlot(slot, out, progress);
}

StoreStatus DeviceMacroStore::beginChange() {
  const device::SyncResult r = sync_.RefreshMacroState(true);
  if (r.status == device::SyncStatus::NoDevice) return StoreStatus::NoDevice;
  if (!r.ok()) return fail(r.device);
  return StoreStatus::Ok;
}

StoreStatus DeviceMacroStore::WriteMacroToSlot(int slot, MacroRunMode mode, std::u16string_view name,
                                               std::span<const MacroItem> items, const ProgressCallback& progress) {
  if (sync_.settings().currentDevicePath.empty()) return StoreStatus::NoDevice;
  if (slot < 0 || slot >= device::kMacroSlotCount) return StoreStatus::InvalidSlot;
  device::SettingsSync::StoreLock lock(sync_);
  if (StoreStatus st = beginChange(); st != StoreStatus::Ok) return st;

  auto& settings = sync_.settings();
  const std::string path = settings.currentDevicePath;
  const std::vector<uint8_t> image = BuildMacroImage(name, items);
  const uint32_t total = static_cast<uint32_t>(image.size());

  MacroSlot& entry = settings.macroSlots[static_cast<size_t>(slot)];
  const MacroSlot remembered = entry;
  // The buttons that ran the old macro, found before anything moves.
  const auto refs = occupied(remembered) ? referencesTo(remembered.dataAddress) : std::vector<ButtonRef>{};

  device::FlagGuard busy(sync_.bulkWriteBusy());
  entry.start = entry.dataAddress = entry.totalLength = 0;
  if (total > 0xFFFF || FreeMacroMemory(-1) < static_cast<int64_t>(total) ||
      CollectMacroGaps(settings.macroSlots, macroAreaStart(), macroAreaEnd()).empty()) {
    entry = remembered;
    return StoreStatus::LackOfSpace;
  }
  // Where the macro goes without moving anything. When that place overlaps the old image, or
  // the others must be moved together first, the old bytes are reused before the new entry is
  // written: the old macro's buttons are released and its entry cleared first, so that a cut in
  // between leaves an empty slot and no button running half-written bytes.
  const auto direct = BestFit(CollectMacroGaps(settings.macroSlots, macroAreaStart(), macroAreaEnd()), total);
  const bool reusesOld =
      occupied(remembered) &&
      (!direct || (direct->begin < static_cast<uint32_t>(remembered.start) + remembered.totalLength &&
                   remembered.start < direct->begin + total));
  if (reusesOld) {
    if (Status s = rewriteButtons(refs, [](ButtonRef) { return device::DefaultFunction(); }); !device::ok(s))
      return fail(s);
    if (Status s = writeDirectoryEntry(slot, 0, 0); !device::ok(s)) return fail(s);
    entry.name.clear();
  }
  StoreStatus status = StoreStatus::Ok;
  const uint32_t start = direct ? direct->begin : findSpaceLocked(total, status, progress);
  if (start == 0) {
    if (!reusesOld) entry = remembered;
    return status == StoreStatus::Ok ? StoreStatus::LackOfSpace : status;
  }

  auto& link = sync_.link();
  const auto& map = device::memoryMap(settings.generation());
  const uint8_t modeByte = static_cast<uint8_t>(mode);
  auto abort = [&](Status s) {
    // The directory entry is written last: until then the mouse still holds the old one (or,
    // when the old bytes were reused, an empty slot).
    if (!reusesOld) entry = remembered;
    return fail(s);
  };
  report(progress, 0.0);
  if (Status s = device::WriteByte(link, start, image[0], path); !device::ok(s)) return abort(s);
  if (Status s = device::WriteMemory(link, start + 1, std::span(image).subspan(1, kMacroNameFieldSize), path);
      !device::ok(s))
    return abort(s);
  const size_t n = image.size() - kMacroHeaderSize;
  for (size_t done = 0; done < n; done += kMacroWriteChunk) {
    const size_t len = std::min(kMacroWriteChunk, n - done);
    if (Status s = device::WriteMemory(link, start + kMacroHeaderSize + static_cast<uint32_t>(done),
                                       std::span(image).subspan(kMacroHeaderSize + done, len), path);
        !device::ok(s))
      return abort(s);
    report(progress, static_cast<double>(done + len + 1) / (total + 1));
  }
  if (Status s = device::WriteByte(
          link, map.directoryBase + device::kMacroModeBytesOffset + static_cast<uint32_t>(slot), modeByte, path);
      !device::ok(s))
    return abort(s);
  if (Status s = writeDirectoryEntry(slot, static_cast<uint16_t>(start), static_cast<uint16_t>(total)); !device::ok(s))
    return abort(s);

  entry.start = static_cast<uint16_t>(start);
  entry.dataAddress = static_cast<uint16_t>(start + kMacroHeaderSize);
  entry.totalLength = static_cast<uint16_t>(total);
  entry.name = std::u16string(name);
  entry.mode = modeByte;

  // The buttons follow the macro to its new address and mode. The last two records of a
  // profile are given back their default function (their address still follows).
  const uint16_t newAddress = entry.dataAddress;
  const int last = map.profile.buttonCount - 2;
  if (Status s = rewriteButtons(refs,
                                [&](ButtonRef ref) {
                                  const uint8_t function =
                                      ref.button >= last ? static_cast<uint8_t>(device::kFnDefault) : modeByte;
                                  return ButtonRecord{function, static_cast<uint8_t>(newAddress & 0xFF),
                                                      static_cast<uint8_t>(newAddress >> 8), 0};
                                });
      !device::ok(s))
    return fail(s);
  notifySlotsChanged();
  report(progress, 1.0);
  return StoreStatus::Ok;
}

StoreStatus DeviceMacroStore::ReadMacroFromSlot(int slot, StoredMacro& out, const ProgressCallback& progress) {
  const auto& settings = sync_.settings();
  if (settings.currentDevicePath.empty()) return StoreStatus::NoDevice;
  if (slot < 0 || slot >= device::kMacroSlotCount) return StoreStatus::InvalidSlot;
  const MacroSlot& entry = settings.macroSlots[static_cast<size_t>(slot)];
  if (!occupied(entry) || entry.totalLength == 0) return StoreStatus::InvalidSlot;

  std::vector<uint8_t> image(entry.totalLength);
  report(progress, 0.0);
  for (size_t done = 0; done < image.size(); done += kMacroReadChunk) {
    const size_t len = std::min(kMacroReadChunk, image.size() - done);
    if (Status s = device::ReadMemory(sync_.link(), entry.start + static_cast<uint32_t>(done),
                                      std::span(image).subspan(done, len), true, settings.currentDevicePath);
        !device::ok(s))
      return fail(s);
    report(progress, static_cast<double>(done + len + 1) / (image.size() + 1));
  }
  StoredMacro result;
  const size_t first = static_cast<size_t>(image[0]) + 1;
  if (first < image.size()) result.items = CutMacroStream(std::span(image).subspan(first)).items;
  result.name = entry.name;
  result.mode = RunModeFromByte(entry.mode);
  out = std::move(result);
  report(progress, 1.0);
  return StoreStatus::Ok;
}

StoreStatus DeviceMacroStore::DeleteMacroSlot(int slot) {
  if (sync_.settings().currentDevicePath.empty()) return StoreStatus::NoDevice;
  if (slot < 0 || slot >= device::kMacroSlotCount) return StoreStatus::InvalidSlot;
  device::SettingsSync::StoreLock lock(sync_);
  if (StoreStatus st = beginChange(); st != StoreStatus::Ok) return st;
  MacroSlot& entry = sync_.settings().macroSlots[static_cast<size_t>(slot)];
  const auto refs = occupied(entry) ? referencesTo(entry.dataAddress) : std::vector<ButtonRef>{};
  // The buttons are released before the entry is cleared: a cut in between leaves a macro that
  // no button runs, never a button that runs whatever is stored next at that address.
  if (Status s = rewriteButtons(refs, [](ButtonRef) { return device::DefaultFunction(); }); !device::ok(s))
    return fail(s);
  if (Status s = writeDirectoryEntry(slot, 0, 0); !device::ok(s)) return fail(s);
  entry.name.clear();
  entry.start = entry.dataAddress = entry.totalLength = 0;
  notifySlotsChanged();
  return StoreStatus::Ok;
}

StoreStatus DeviceMacroStore::CompactMacroMemory(const ProgressCallback& progress) {
  if (sync_.settings().currentDevicePath.empty()) return StoreStatus::NoDevice;
  device::SettingsSync::StoreLock lock(sync_);
  if (StoreStatus st = beginChange(); st != StoreStatus::Ok) return st;
  return compactLocked(progress);
}

StoreStatus DeviceMacroStore::moveImage(int slot, std::span<const uint8_t> image, uint32_t to) {
  auto& settings = sync_.settings();
  MacroSlot& s = settings.macroSlots[static_cast<size_t>(slot)];
  const auto refs = referencesTo(s.dataAddress);
  if (Status st = device::WriteMemory(sync_.link(), to, image, settings.currentDevicePath); !device::ok(st))
    return fail(st);
  if (Status st = writeDirectoryEntry(slot, static_cast<uint16_t>(to), s.totalLength); !device::ok(st)) return fail(st);
  const uint16_t headerSize = static_cast<uint16_t>(s.dataAddress - s.start);
  s.start = static_cast<uint16_t>(to);
  s.dataAddress = static_cast<uint16_t>(to + headerSize);
  const uint16_t newAddress = s.dataAddress;
  if (Status st = rewriteButtons(
          refs,
          [&](ButtonRef ref) {
            const ButtonRecord& r =
                settings.profiles[static_cast<size_t>(ref.profile)].buttons[static_cast<size_t>(ref.button)].record;
            return withAddress(r, newAddress);
          });
      !device::ok(st))
    return fail(st);
  return StoreStatus::Ok;
}

StoreStatus DeviceMacroStore::compactLocked(const ProgressCallback& progress) {
  auto& settings = sync_.settings();
  const std::string path = settings.currentDevicePath;
  auto& link = sync_.link();

  // Lowest image first: each image then moves down over free space and its own old place only.
  std::vector<int> order;
  for (int i = 0; i < device::kMacroSlotCount; ++i)
    if (occupied(settings.macroSlots[static_cast<size_t>(i)])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return settings.macroSlots[static_cast<size_t>(a)].start < settings.macroSlots[static_cast<size_t>(b)].start;
  });
  int64_t moving = 0;
  {
    uint32_t position = macroAreaStart();
    for (int i : order) {
      const MacroSlot& s = settings.macroSlots[static_cast<size_t>(i)];
      if (s.start != position) moving += s.totalLength;
      position += s.totalLength;
    }
  }

  // One image after the other, each committed before the next one moves: its bytes at the new
  // place, then its directory entry, then its buttons. Only then are its old bytes free for the
  // next image, so a cut anywhere leaves every macro whole at its old or its new place.
  uint32_t position = macroAreaStart();
  int64_t done = 0;
  for (int i : order) {
    MacroSlot& s = settings.macroSlots[static_cast<size_t>(i)];
    const uint32_t length = s.totalLength;
    if (s.start == position) {
      position += length;
      continue;
    }
    std::vector<uint8_t> image(length);
    // Past the cache: the bytes are those the mouse holds now.
    if (Status st = device::ReadMemory(link, s.start, image, false, path); !device::ok(st)) return fail(st);
    if (position + length > s.start) {
      // The new place overlaps the old one. A copy in a free range elsewhere keeps the macro
      // whole throughout; without such a range the old image is marked incomplete first (its
      // end byte overwritten), so that a cut before the new entry is written is found by the
      // check and repaired instead of running a half-moved macro.
      const auto spare = BestFit(CollectMacroGaps(settings.macroSlots, macroAreaStart(), macroAreaEnd()), length);
      if (spare && spare->begin >= static_cast<uint32_t>(s.start) + length) {
        if (StoreStatus st = moveImage(i, image, spare->begin); st != StoreStatus::Ok) return st;
      } else if (Status st = device::WriteByte(link, s.start + length - 1, kMacroBrokenEnd, path); !device::ok(st)) {
        return fail(st);
      }
    }
    if (StoreStatus st = moveImage(i, image, position); st != StoreStatus::Ok) return st;
    position += length;
    done += length;
    report(progress, static_cast<double>(done) / static_cast<double>(moving));
  }
  if (Status st = device::ApplyConfiguration(link, path); !device::ok(st)) return fail(st);
  notifySlotsChanged();
  report(progress, 1.0);
  return StoreStatus::Ok;
}

}  // namespace qkal::macro
