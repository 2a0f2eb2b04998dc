// Write-backs of single changes: levels, selection, buttons, report rate, angle snapping and
// lift level. The model changes first, the mouse afterwards.
#include "device/SettingsSync.h"

#include "device/Commands.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"

namespace qkal::device {

SyncResult SettingsSync::SetLevelValues(int level, uint8_t x, uint8_t y) {
  return setLevelValues(settings_, level, x, y) ? SyncResult{} : SyncResult{SyncStatus::InvalidArgument};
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
  storeModelButton(settings_, profile, button, record);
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
  return SyncResult::from(
      SetLiftLevel(link_, static_cast<uint8_t>(settings_.liftLevel & 7), settings_.currentDevicePath));
}

SyncResult SettingsSync::ReapplyProfileIfCurrent(int profile) {
  if (!deviceCurrent() || profile != settings_.currentProfile) return {};
  return SyncResult::from(SetProfile(link_, static_cast<uint8_t>(profile), settings_.currentDevicePath));
}

}  // namespace qkal::device
