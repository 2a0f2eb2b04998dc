#include "app/DelayedWrites.h"

namespace qkal::app {

namespace {

using device::SettingsSync;

constexpr int kLevelsMs = 200;           // the sliders move in many small steps
constexpr int kSettingMs = 1000;         // report rate, angle snapping, lift level
constexpr int kStoreSelectionMs = 3000;  // the mouse stores its selection in flash

}  // namespace

DelayedWrites::DelayedWrites(Enqueue enqueue, std::function<bool()> deviceCurrent)
    : enqueue_(std::move(enqueue)),
      deviceCurrent_(std::move(deviceCurrent)),
      levels_(kLevelsMs,
              [this] {
                enqueue_(QStringLiteral("Writing the sensitivity"), [](SettingsSync& s) { return s.FlushLevels(); });
              }),
      reportRate_(kSettingMs,
                  [this] {
                    enqueue_(QStringLiteral("Writing the report rate"),
                             [](SettingsSync& s) { return s.WriteReportRate(); });
                  }),
      angleSnapping_(kSettingMs,
                     [this] {
                       if (deviceCurrent_())
                         enqueue_(QStringLiteral("Writing angle snapping"),
                                  [](SettingsSync& s) { return s.WriteAngleSnapping(); });
                     }),
      liftLevel_(kSettingMs,
                 [this] {
                   enqueue_(QStringLiteral("Writing the lift level"),
                            [](SettingsSync& s) { return s.WriteLiftLevel(); });
                 }),
      storeSelection_(kStoreSelectionMs, [this] {
        enqueue_(QStringLiteral("Storing the selection"), [](SettingsSync& s) { return s.PersistSelection(); });
      }) {}

Debouncer& DelayedWrites::timer(DelayedWrite write) {
  switch (write) {
    case DelayedWrite::Levels:
      return levels_;
    case DelayedWrite::ReportRate:
      return reportRate_;
    case DelayedWrite::AngleSnapping:
      return angleSnapping_;
    case DelayedWrite::LiftLevel:
      return liftLevel_;
    case DelayedWrite::StoreSelection:
      break;
  }
  return storeSelection_;
}

void DelayedWrites::schedule(DelayedWrite write) { timer(write).restart(); }

bool DelayedWrites::pending(DelayedWrite write) const { return timer(write).pending(); }

void DelayedWrites::flush() {
  for (Debouncer* t : {&levels_, &reportRate_, &angleSnapping_, &liftLevel_, &storeSelection_}) t->runNow();
}

}  // namespace qkal::app
