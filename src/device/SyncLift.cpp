// The lift value: the calibration around its dialog and the value the user typed.
#include "device/SettingsSync.h"

#include "device/Commands.h"
#include "device/ConfigCodec.h"
#include "device/MemoryMap.h"
#include "device/Models.h"
#include "device/Requests.h"

namespace qkal::device {

SyncResult SettingsSync::CalibrateLift() {
  if (!deviceCurrent()) return {SyncStatus::NoDevice};
  const std::string path = settings_.currentDevicePath;
  const uint16_t saved = settings_.liftValue;
  const int model = loadedModelType(settings_);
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
  const auto bytes = storedBytes(encodeManualLiftValue(value, loadedModelType(settings_)));
  settings_.liftValue = value;
  settings_.levels[kLevelPairCount - 1] = {bytes[0], bytes[1], false};
  // Byte by byte: the mouse takes a lift value in two single-byte writes.
  const uint32_t at = memoryMap(settings_.generation()).liftValue;
  if (Status s = WriteByte(link_, at, bytes[0], path); !ok(s)) return SyncResult::from(s);
  return SyncResult::from(WriteByte(link_, at + 1, bytes[1], path));
}

}  // namespace qkal::device
