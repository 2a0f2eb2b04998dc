// The reset to factory defaults: the factory image up to the macro area, then a new load.
#include "device/SettingsSync.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/ConfigCodec.h"
#include "device/MemoryMap.h"
#include "device/Models.h"
#include "device/Requests.h"

namespace qkal::device {

namespace {

constexpr int64_t kResetSettleMs = 10;
constexpr uint8_t kLong64LightingReset = 7;
constexpr std::array<ProfileColour, kProfileCount> kLong64ResetColours{
    {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0, 0xFF}, {0, 0xFF, 0xFF}}};
// Buttons a reset sets to "No function" on Long64 devices (unless that is their default).
constexpr std::array<int, 10> kLong64ResetNoFunction{3, 4, 5, 6, 10, 11, 12, 13, 14, 15};
constexpr int kShort9ResetNoFunction = 3;

}  // namespace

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
      if (Status s = WriteMemory(link_, static_cast<uint32_t>(offset), std::span(image).subspan(offset, n), path);
          !ok(s))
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

}  // namespace qkal::device
