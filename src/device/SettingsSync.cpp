#include "device/SettingsSync.h"

#include "device/ConfigCodec.h"

#include <algorithm>
#include <span>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "device/MacroCheck.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"

namespace qkal::device {

namespace {

constexpr size_t kNameReadLimit = 100;  // bytes of a stored macro name the load decodes
constexpr int64_t kUpgradeSettleMs = 1000;
constexpr int64_t kResetSettleMs = 10;
constexpr uint8_t kLong64LightingReset = 7;
constexpr std::array<ProfileColour, kProfileCount> kLong64ResetColours{
    {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0, 0xFF}, {0, 0xFF, 0xFF}}};
// Buttons a reset sets to "No function" on Long64 devices (unless that is their default).
constexpr std::array<int, 10> kLong64ResetNoFunction{3, 4, 5, 6, 10, 11, 12, 13, 14, 15};
constexpr int kShort9ResetNoFunction = 3;

}  // namespace

std::string describe(const SyncResult& result) {
  switch (result.status) {
    case SyncStatus::Ok: return "ok";
    case SyncStatus::NoDevice: return "No device !!";
    case SyncStatus::Cancelled: return "cancelled";
    case SyncStatus::AlreadyLoading: return "a load is already running";
    case SyncStatus::InvalidArgument: return "value out of range for this mouse";
    case SyncStatus::DeviceFailed: return std::string(describe(result.device));
  }
  return "unknown";
}

// ---- ReloadEvent -----------------------------------------------------------------------------

int ReloadEvent::add(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void ReloadEvent::remove(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ReloadEvent::pulse() {
  std::vector<Listener> now;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) now.push_back(l.second);
  }
  pulses_.fetch_add(1);
  for (const auto& l : now)
    if (l) l();
}

// ---- SettingsSync ----------------------------------------------------------------------------

SettingsSync::SettingsSync(DeviceLink& link, DeviceSettings& settings)
    : link_(link), settings_(settings), storeLock_(platform::makeProcessLock(kStoreLockName)) {}

void SettingsSync::publishProgress(double value) {
  value = std::clamp(value, 0.0, 1.0);
  progress_.store(value);
  if (hooks_.progress) hooks_.progress(value);
}

void SettingsSync::showProgress(bool shown) { progressShown_.store(shown); }

int SettingsSync::modelType() const {
  if (!deviceCurrent()) return 0;
  const auto rec = link_.record(settings_.currentDevicePath);
  return rec ? rec->modelType : 0;
}

ButtonRecord SettingsSync::modelRecord(int button, const ButtonRecord& stored) const {
  if (stored.function != 0) return stored;
  const auto rec = link_.record(settings_.currentDevicePath);
  if (!rec) return stored;
  return rec->table().button(button, settings_.generation());
}

void SettingsSync::storeModelButton(int profile, int button, const ButtonRecord& stored) {
  ButtonEntry& entry = settings_.profiles[static_cast<size_t>(profile)].buttons[static_cast<size_t>(button)];
  entry.record = modelRecord(button, stored);
  if (profile == settings_.currentProfile)
    settings_.soleLeftClickButton = soleLeftClickButton(settings_.profiles[static_cast<size_t>(profile)]);
}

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
      std::vector<uint8_t> name(std::min<size_t>(n, kNameReadLimit));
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

// ---- write-back ------------------------------------------------------------------------------

SyncResult SettingsSync::SetLevelValues(int level, uint8_t x, uint8_t y) {
  if (level < 0 || level >= kLevelPairCount) return {SyncStatus::InvalidArgument};
  LevelPair& pair = settings_.levels[static_cast<size_t>(level)];
  pair.x = x;
  pair.y = y;
  pair.dirty = true;
  return {};
}

SyncResult SettingsSync::FlushLevels() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  for (int i = 0; i < kLevelPairCount; ++i) {
    LevelPair& pair = settings_.levels[static_cast<size_t>(i)];
    if (!pair.dirty) continue;
    if (i == settings_.currentLevel) {
      if (Status s = ApplyLevelValues(link_, static_cast<uint8_t>(i), pair.x, pair.y, path); !ok(s))
        return SyncResult::from(s);
    }
    if (Status s = StoreLevelValues(link_, i, pair.x, pair.y, path); !ok(s)) return SyncResult::from(s);
    pair.dirty = false;
  }
  return {};
}

SyncResult SettingsSync::SelectLevel(int level) {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  if (level < 0 || level >= kMaxLevels) return {SyncStatus::InvalidArgument};
  settings_.currentLevel = level;
  persistMask_.fetch_or(kPersistLevel);
  return SyncResult::from(SetLevel(link_, static_cast<uint8_t>(level), settings_.currentDevicePath));
}

SyncResult SettingsSync::SelectProfile(int profile) {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  if (profile < 0 || profile >= kProfileCount) return {SyncStatus::InvalidArgument};
  settings_.currentProfile = profile;
  settings_.soleLeftClickButton = soleLeftClickButton(settings_.profiles[static_cast<size_t>(profile)]);
  persistMask_.fetch_or(kPersistProfile);
  return SyncResult::from(SetProfile(link_, static_cast<uint8_t>(profile), settings_.currentDevicePath));
}

SyncResult SettingsSync::PersistSelection() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  const MemoryMap& map = memoryMap(settings_.generation());
  const unsigned mask = persistMask_.exchange(0);
  if (mask & kPersistProfile) {
    if (Status s = WriteByte(link_, map.currentProfile, static_cast<uint8_t>(settings_.currentProfile), path); !ok(s)) {
      persistMask_.fetch_or(mask);
      return SyncResult::from(s);
    }
  }
  if (mask & kPersistLevel) {
    if (Status s = WriteByte(link_, map.currentLevel, static_cast<uint8_t>(settings_.currentLevel), path); !ok(s)) {
      persistMask_.fetch_or(kPersistLevel);
      return SyncResult::from(s);
    }
  }
  return {};
}

SyncResult SettingsSync::AssignButton(int profile, int button, const ButtonRecord& record) {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const MemoryMap& map = memoryMap(settings_.generation());
  if (profile < 0 || profile >= kProfileCount || button < 0 || button >= map.profile.buttonCount)
    return {SyncStatus::InvalidArgument};
  storeModelButton(profile, button, record);
  const std::string& path = settings_.currentDevicePath;
  if (Status s = ModeRequest(link_, path); !ok(s)) return SyncResult::from(s);
  return SyncResult::from(WriteButton(link_, profile, button, record, true, path));
}

SyncResult SettingsSync::WriteReportRate() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  return SyncResult::from(
      SetReportRate(link_, static_cast<uint8_t>(settings_.reportRateCode & 7), settings_.currentDevicePath));
}

SyncResult SettingsSync::WriteAngleSnapping() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  return SyncResult::from(SetAngleSnapping(link_, settings_.angleSnapping, settings_.currentDevicePath));
}

SyncResult SettingsSync::WriteLiftLevel() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  return SyncResult::from(SetLiftLevel(link_, static_cast<uint8_t>(settings_.liftLevel & 7), settings_.currentDevicePath));
}

SyncResult SettingsSync::CalibrateLift() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  const uint16_t saved = settings_.liftValue;
  const int model = modelType();
  FlagGuard guard(calibrating_);
  if (Status s = BeginLiftCalibration(link_, path); !ok(s)) return SyncResult::from(s);
  const bool accepted = hooks_.calibrationDialog && hooks_.calibrationDialog();
  if (accepted) {
    if (Status s = EndLiftCalibration(link_, 1, path); !ok(s)) return SyncResult::from(s);
    // The mouse stored the value it measured: read it back past the cache, which still holds
    // the value from before the calibration.
    uint8_t bytes[2] = {};
    if (Status s = ReadMemory(link_, memoryMap(settings_.generation()).liftValue, bytes, false, path); !ok(s))
      return SyncResult::from(s);
    settings_.liftValue = DecodeLiftBytes(bytes, model);
    settings_.levels[kLevelPairCount - 1] = {bytes[0], bytes[1], false};
    return {};
  }
  if (Status s = EndLiftCalibration(link_, 0, path); !ok(s)) return SyncResult::from(s);
  // The saved value goes back with the marker byte or-ed into it on models that keep the value
  // in the low byte.
  const uint16_t restore = modelTraits(model).liftInLowByte ? static_cast<uint16_t>(saved | kLiftMarker << 8) : saved;
  settings_.liftValue = saved;
  if (Status s = SetLiftValue(link_, restore, path); !ok(s)) return SyncResult::from(s);
  return {SyncStatus::Cancelled};
}

SyncResult SettingsSync::SetManualLiftValue(uint16_t value) {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  const auto bytes = storedBytes(encodeManualLiftValue(value, modelType()));
  settings_.liftValue = value;
  settings_.levels[kLevelPairCount - 1] = {bytes[0], bytes[1], false};
  // Byte by byte: the mouse takes a lift value in two single-byte writes.
  const uint32_t at = memoryMap(settings_.generation()).liftValue;
  if (Status s = WriteByte(link_, at, bytes[0], path); !ok(s)) return SyncResult::from(s);
  return SyncResult::from(WriteByte(link_, at + 1, bytes[1], path));
}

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
      uint8_t header[1 + kNameReadLimit] = {};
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
    if (Status s = ReadMemory(link_, buttonAddress(map, p, 0, 0), bytes, false, path); !ok(s)) return SyncResult::from(s);
    for (int b = 0; b < map.profile.buttonCount; ++b) storeModelButton(p, b, DecodeButtonPlanes(bytes, g, b));
  }

  settings_.macroFindings.clear();
  if (Status s = CheckMacroMemory(link_, settings_, false, settings_.macroFindings); !ok(s)) return SyncResult::from(s);
  if (!repair) return {};
  // Buttons first: a button never runs an entry that is about to be cleared.
  bool currentTouched = false;
  for (const MacroFinding& f : settings_.macroFindings) {
    if (f.kind != MacroFinding::Kind::ButtonWithoutMacro) continue;
    storeModelButton(f.profile, f.button, DefaultFunction());
    if (Status s = WriteButton(link_, f.profile, f.button, DefaultFunction(), false, path); !ok(s)) return SyncResult::from(s);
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

SyncResult SettingsSync::ReapplyProfileIfCurrent(int profile) {
  if (!deviceCurrent() || profile != settings_.currentProfile) return {};
  return SyncResult::from(SetProfile(link_, static_cast<uint8_t>(profile), settings_.currentDevicePath));
}

SyncResult SettingsSync::ResetToDefaults() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  if (hooks_.beforeResetConfirmation) hooks_.beforeResetConfirmation();
  if (!hooks_.confirmReset || !hooks_.confirmReset()) return {SyncStatus::Cancelled};

  const std::string path = settings_.currentDevicePath;
  const auto rec = link_.record(path);
  if (!rec) return {SyncStatus::NoDevice};
  const Generation g = rec->generation();
  const MemoryMap& map = memoryMap(g);
  const int model = rec->modelType;

  SyncResult result;
  {
    // Another program of ours waits until the whole image is in.
    StoreLock storeLock(*this);
    FlagGuard busy(bulkWriteBusy_);
    showProgress(true);
    publishProgress(0.0);
    auto fail = [&](Status s) {
      showProgress(false);
      publishProgress(0.0);
      return SyncResult::from(s);
    };
    for (uint32_t marker : {0x1FFFu, 0x3FFFu, 0x7FFFu})
      if (Status s = WriteByte(link_, marker, 0, path); !ok(s)) return fail(s);

    const auto steps = defaultLevelSteps(model);
    const int levelIndex = defaultLevelIndex(model);
    for (size_t i = 0; i < steps.size(); ++i) settings_.levels[i] = {steps[i], steps[i], false};
    settings_.currentLevel = levelIndex;

    // The factory image up to the macro area: every byte not set here is 0, which leaves the
    // buttons on their factory defaults and the macro directory empty.
    std::vector<uint8_t> image(map.macroAreaStart, 0);
    image[map.formatMarker] = kFormatMarker;
    image[map.currentLevel] = static_cast<uint8_t>(levelIndex);
    for (size_t i = 0; i < steps.size(); ++i) EncodeLevel(image, g, static_cast<int>(i), steps[i], steps[i]);
    EncodeStoredLift(image, g, defaultLiftValue(g, model));
    EncodeControl(image, g, ControlByte::decode(kResetControlByte));
    const FactoryTable& table = rec->table();
    for (int p = 0; p < kProfileCount; ++p) {
      if (g == Generation::Long64) {
        image[profileAddress(map, p) + map.profile.lightingOffset] = kLong64LightingReset;
        EncodeProfileColour(image, g, p, kLong64ResetColours[static_cast<size_t>(p)]);
        for (int b : kLong64ResetNoFunction)
          if (table.button(b, g).function != 1) EncodeButton(image, g, p, b, NoFunction());
      } else {
        EncodeProfileSkip(image, g, p, 0);
        EncodeButton(image, g, p, kShort9ResetNoFunction, NoFunction());
        // A Short9 keeps the colours the user chose.
        EncodeProfileColour(image, g, p, settings_.profiles[static_cast<size_t>(p)].colour);
      }
    }

    if (Status s = ModeRequest(link_, path); !ok(s)) return fail(s);
    for (size_t offset = 0; offset < image.size(); offset += requests::kMaxBlock) {
      const size_t n = std::min(requests::kMaxBlock, image.size() - offset);
      if (Status s = WriteMemory(link_, static_cast<uint32_t>(offset), std::span(image).subspan(offset, n), path); !ok(s))
        return fail(s);
      publishProgress(static_cast<double>(offset + n) / static_cast<double>(image.size()));
    }
    if (Status s = WriteByte(link_, map.enableFlags, 0, path); !ok(s)) return fail(s);
    if (Status s = SetLevel(link_, static_cast<uint8_t>(levelIndex), path); !ok(s)) return fail(s);
  }
  if (Status s = ApplyConfiguration(link_, path); !ok(s)) {
    showProgress(false);
    return SyncResult::from(s);
  }
  link_.clock().sleepMs(kResetSettleMs);
  result = LoadDevice();
  if (result.ok()) result = SyncResult::from(SetProfile(link_, 0, path));
  showProgress(false);
  return result;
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
