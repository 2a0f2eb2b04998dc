// The load: enumerate and probe, select the mouse, read the configuration block and the macro
// names and decode them into a new model; the memory-end probe and the firmware test.
#include "device/SettingsSync.h"

#include <algorithm>
#include <span>

#include "device/Commands.h"
#include "device/ConfigCodec.h"
#include "device/Discovery.h"
#include "device/MacroCheck.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"

namespace qkal::device {

namespace {

constexpr int64_t kUpgradeSettleMs = 1000;

}  // namespace

SyncResult SettingsSync::RunLoader() {
  if (loading_.exchange(true)) return {SyncStatus::AlreadyLoading};
  EnumerateDevices(link_);
  return loadHeld();
}

SyncResult SettingsSync::LoadDevice() {
  // A second load while one runs would interleave two selections and two model rebuilds.
  if (loading_.exchange(true)) return {SyncStatus::AlreadyLoading};
  return loadHeld();
}

SyncResult SettingsSync::loadHeld() {
  settings_.currentDevicePath.clear();
  const SyncResult result = loadSteps();
  publishProgress(0.0);
  showProgress(false);
  loading_.store(false);
  reload_.pulse();
  return result;
}

SyncResult SettingsSync::loadSteps() {
  for (int round = 0; hooks_.upgradeCheck && round < kMaxUpgradeRounds && hooks_.upgradeCheck(); ++round) {
    link_.clock().sleepMs(kUpgradeSettleMs);
    EnumerateDevices(link_);
  }

  std::string path = DevicePathAt(link_, 0);
  if (path.empty()) return {SyncStatus::NoDevice};
  if (!preferredDevice_.empty()) {
    const std::vector<std::string> listed = link_.devicePaths();
    if (std::find(listed.begin(), listed.end(), preferredDevice_) != listed.end()) path = preferredDevice_;
  }
  const auto rec = link_.record(path);
  if (!rec) return {SyncStatus::NoDevice};

  // The new model is built aside and replaces the old one only when every read succeeded.
  DeviceSettings next;
  next.firmwareVersion = rec->firmwareVersion;
  if (Status s = SelectDevice(link_, path); !ok(s)) return SyncResult::from(s);

  next.protocolRevision = rec->protocolRevision;
  const Generation g = rec->generation();
  if (Status s = ModeRequest(link_, path); !ok(s)) return SyncResult::from(s);
  applyButtonMap(next);

  const int model = rec->modelType;
  next.modelType = model;
  next.maxDpiStep = rec->maxDpiStep;

  if (Status s = ProbeMemoryEnd(link_, path, next.macroAreaEnd); !ok(s)) return SyncResult::from(s);

  DeviceState state;
  if (Status s = ReadState(link_, state, path); !ok(s)) return SyncResult::from(s);
  next.currentLevel = std::min(state.level(), 4);
  next.currentProfile = std::min<int>(state.profile, kProfileCount - 1);

  DeviceCounts counts;
  if (Status s = ReadCounts(link_, counts, path); !ok(s)) return SyncResult::from(s);
  next.profileCount = clampProfileCount(counts.profiles);
  next.levelCount = clampLevelCount(counts.levels);

  // The whole configuration block, in the largest reads the generation has.
  const uint32_t blockSize = g == Generation::Short9 ? kShort9ConfigBlock : kLong64ConfigBlock;
  const size_t chunk = g == Generation::Short9 ? requests::kShort9ReadChunk : requests::kLong64ReadChunk;
  std::vector<uint8_t> block(blockSize);
  showProgress(true);
  for (size_t offset = 0; offset < blockSize; offset += chunk) {
    const size_t n = std::min<size_t>(chunk, blockSize - offset);
    if (Status s = ReadMemory(link_, static_cast<uint32_t>(offset), std::span(block).subspan(offset, n), true, path);
        !ok(s))
      return SyncResult::from(s);
    publishProgress(0.6 * static_cast<double>(offset + n) / blockSize);
  }

  const FactoryTable& table = rec->table();
  DecodeConfiguration(block, g, model, table, next);

  // The macro names are read from the images (through the cache, so names inside the block
  // cost nothing).
  for (int slot = 0; slot < kMacroSlotCount; ++slot) {
    MacroSlot& ms = next.macroSlots[static_cast<size_t>(slot)];
    if (ms.start != 0) {
      uint8_t n = 0;
      Status s = ReadMemory(link_, ms.start, std::span(&n, 1), true, path);
      if (!ok(s) && s != Status::BadArgument) return SyncResult::from(s);
      ms.dataAddress = static_cast<uint16_t>(ms.start + n + 1);
      std::vector<uint8_t> name(std::min<size_t>(n, kMacroNameReadLimit));
      if (ok(s) && !name.empty()) {
        s = ReadMemory(link_, ms.start + 1u, name, true, path);
        // An entry pointing past the address space has no readable name; it is kept as stored.
        if (!ok(s) && s != Status::BadArgument) return SyncResult::from(s);
        if (ok(s)) ms.name = DecodeStoredName(name, name.size() / 2);
      }
    }
    publishProgress(0.6 + 0.4 * slot / (kMacroSlotCount - 1));
  }

  // The directory and the buttons against each other: a change cut short (the mouse unplugged,
  // another program) shows up here. The model leaves out what is broken; the macro store repairs
  // the mouse before its next change.
  next.currentDevicePath = path;
  if (Status s = CheckMacroMemory(link_, next, true, next.macroFindings); !ok(s)) return SyncResult::from(s);
  DropBrokenEntries(next, next.macroFindings);
  for (const MacroFinding& f : next.macroFindings) {
    if (f.kind != MacroFinding::Kind::ButtonWithoutMacro) continue;
    ButtonEntry& e = next.profiles[static_cast<size_t>(f.profile)].buttons[static_cast<size_t>(f.button)];
    e.record = table.button(f.button, g);
  }
  next.soleLeftClickButton = soleLeftClickButton(next.profiles[static_cast<size_t>(next.currentProfile)]);

  persistMask_.store(0);
  next.currentDevicePath = path;
  settings_ = std::move(next);
  return {};
}

Status ProbeMemoryEnd(DeviceLink& link, const std::string& path, uint32_t& end) {
  constexpr uint32_t kTop = 0xFFFF;
  constexpr uint32_t kLastCandidate = 0x07FF;
  // Both top bytes in one read; the candidate loop below then finds them in the cache.
  uint8_t top[2] = {};
  if (Status s = ReadMemory(link, kTop - 1, top, true, path); !ok(s)) return s;
  if (top[1] != kFormatMarker && top[0] != kFormatMarker) {
    if (Status s = WriteByte(link, kTop - 1, kFormatMarker, path); !ok(s)) return s;
    if (Status s = WriteByte(link, kTop, kFormatMarker, path); !ok(s)) return s;
  }
  uint32_t found = 0;
  for (uint32_t candidate = kTop; candidate >= kLastCandidate; candidate >>= 1) {
    uint8_t pair[2] = {};
    if (Status s = ReadMemory(link, candidate - 1, pair, true, path); !ok(s)) return s;
    if (pair[0] != kFormatMarker && pair[1] != kFormatMarker) break;
    found = candidate;
  }
  end = found == 0 ? kDefaultMemoryEnd : found;
  return Status::Ok;
}

// ---- firmware test -----------------------------------------------------------------------------

UpgradeCounts FirmwareNeedsUpgrade(DeviceLink& link) {
  UpgradeCounts counts;
  for (const DeviceRecord& r : link.records(link.devicePaths())) {
    if (!FirmwareNeedsUpgrade(r)) continue;
    (r.generation() == Generation::Short9 ? counts.short9 : counts.long64)++;
  }
  return counts;
}

}  // namespace qkal::device
