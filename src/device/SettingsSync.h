#pragma once
// The device sequences that keep the model (DeviceSettings) and the mouse in step: the full load
// of the first listed mouse, the write-back of every kind of change in the order the mouse
// expects, the lift calibration, the reset to factory defaults, the macro store lock with its
// re-read, and the firmware-version test. They read and write the mouse; the bytes of the
// configuration block are turned into the model and back by the codec (ConfigCodec.h), and what
// the model alone tells (model type, model records of buttons) are functions over
// DeviceSettings. One file per sequence: SyncLoad, SyncWriteBack, SyncLift, SyncReset,
// SyncMacroState.
//
// The window's timers and dialogs are not here: each trigger is an operation (FlushLevels,
// PersistSelection, WriteReportRate, ...) that the window calls when its timer fires, and the
// dialogs are hooks. Every operation changes the model first and the device afterwards.
//
// Operations stop at the first exchange that fails and say which step failed; nothing is
// retried. A load that fails leaves no device current (the model is not half replaced), so the
// next load, which the window schedules after the removal and arrival of the mouse, repairs it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/ButtonRecord.h"
#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/Status.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::device {

enum class [[nodiscard]] SyncStatus{
    Ok,
    NoDevice,         // no mouse is listed, or none is loaded
    Cancelled,        // the user declined (reset, calibration dialogs decide nothing else)
    AlreadyLoading,   // a load is running; a second one is not started
    InvalidArgument,  // profile, level, button or value outside what the mouse has
    DeviceFailed,     // an exchange failed; `device` says how
};

struct [[nodiscard]] SyncResult {
  SyncStatus status = SyncStatus::Ok;
  Status device = Status::Ok;  // the failing exchange's status when DeviceFailed
  bool ok() const { return status == SyncStatus::Ok; }
  static SyncResult from(Status s) { return s == Status::Ok ? SyncResult{} : SyncResult{SyncStatus::DeviceFailed, s}; }
};

// Short English text for messages ("device busy", "cancelled", ...).
std::string describe(const SyncResult& result);

// An in-process stand-in for the named RELOAD event: pulsed at the end of every load; only the
// listeners registered at that moment see the pulse.
class ReloadEvent {
 public:
  using Listener = std::function<void()>;
  // Returns an id for remove().
  int add(Listener listener);
  void remove(int id);
  void pulse();
  uint64_t pulses() const { return pulses_.load(); }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
  std::atomic<uint64_t> pulses_{0};
};

// What the load and the reset need from the rest of the program. Every hook may be empty.
struct SyncHooks {
  // The firmware upgrade check: returns true when it upgraded a mouse (the load then waits 1 s,
  // enumerates again and asks again). Empty: nothing to upgrade.
  std::function<bool()> upgradeCheck;
  // Asked before a reset rewrites the mouse; false cancels. Empty: the reset is refused
  // (Cancelled), so that no caller resets a mouse without asking.
  std::function<bool()> confirmReset;
  // Runs before the reset's confirmation when a mouse is loaded (clears the per-application
  // profile entries and saves the settings file).
  std::function<void()> beforeResetConfirmation;
  // The lift calibration dialog: true when the user accepts the new value. Empty: declined.
  std::function<bool()> calibrationDialog;
  // Progress of loads and resets, 0 to 1; called on the thread that runs them.
  std::function<void(double)> progress;
};

// The cross-process lock of changes to the macro memory (see SettingsSync::StoreLock).
inline constexpr std::string_view kStoreLockName = "QKAL10 20G MACRO STORE MUTEX";

// Bits of the persist mask.
inline constexpr unsigned kPersistProfile = 1;
inline constexpr unsigned kPersistLevel = 2;
// Bound of the upgrade-check loop of the load (each round upgraded a mouse).
inline constexpr int kMaxUpgradeRounds = 8;

class SettingsSync {
 public:
  SettingsSync(DeviceLink& link, DeviceSettings& settings);
  SettingsSync(const SettingsSync&) = delete;
  SettingsSync& operator=(const SettingsSync&) = delete;

  DeviceLink& link() { return link_; }
  DeviceSettings& settings() { return settings_; }
  const DeviceSettings& settings() const { return settings_; }
  SyncHooks& hooks() { return hooks_; }
  ReloadEvent& reloadEvent() { return reload_; }

  // ---- flags the window reads ----
  bool loading() const { return loading_.load(); }
  // Set while memory is written in bulk (reset, macro store, restore): state reports are ignored.
  std::atomic<bool>& bulkWriteBusy() { return bulkWriteBusy_; }
  bool calibrating() const { return calibrating_.load(); }
  bool progressShown() const { return progressShown_.load(); }
  double progress() const { return progress_.load(); }
  // Publishes a progress value (0..1) to the window and the progress hook.
  void publishProgress(double value);
  void showProgress(bool shown);
  // Model type of the loaded mouse (0 when none): loadedModelType(settings()).
  int modelType() const { return loadedModelType(settings_); }

  // ---- load ----
  // The loader thread's work: enumerate and probe, then LoadDevice. AlreadyLoading when a load
  // runs.
  SyncResult RunLoader();
  // The full load of the first listed mouse into the model (the loading flag is set around it),
  // or of the preferred one while it is listed. NoDevice leaves the model without a current
  // device.
  SyncResult LoadDevice();
  // The mouse the loads make current while it is listed (several mice attached); empty: the
  // first listed. Set and read it on the thread that runs the loads.
  void setPreferredDevice(std::string path) { preferredDevice_ = std::move(path); }
  const std::string& preferredDevice() const { return preferredDevice_; }

  // ---- write-back ----
  // Model change of a level slider (setLevelValues): stores the steps and marks the level dirty.
  SyncResult SetLevelValues(int level, uint8_t x, uint8_t y);
  // Writes every dirty level (0..4): ApplyLevelValues first for the current level, then
  // StoreLevelValues. A level whose write failed stays dirty.
  SyncResult FlushLevels();
  // Makes a level or profile current at once and marks it for PersistSelection.
  SyncResult SelectLevel(int level);
  SyncResult SelectProfile(int profile);
  unsigned persistMask() const { return persistMask_.load(); }
  // Stores the marked selection bytes in the mouse's memory and clears the mask.
  SyncResult PersistSelection();
  // Stores `record` for `button` (device index) of `profile` and writes it. A record of function
  // 0 (factory default) is written as such; the model keeps the default it stands for.
  SyncResult AssignButton(int profile, int button, const ButtonRecord& record);
  // Write the model's report rate code, angle snapping and lift level.
  SyncResult WriteReportRate();
  SyncResult WriteAngleSnapping();
  SyncResult WriteLiftLevel();
  // The lift calibration around the calibration dialog hook; Cancelled when the user declined
  // (the saved value is then restored).
  SyncResult CalibrateLift();
  // A lift value the user typed: stored in the model and written as two bytes.
  SyncResult SetManualLiftValue(uint16_t value);
  // Rewrites the mouse with the factory configuration after the confirmation hook agreed, then
  // loads it again and selects profile 1.
  SyncResult ResetToDefaults();

  // ---- changes that depend on the loaded macro memory ----
  // Held for the whole of a macro write, delete or compaction, a restore or a reset. The lock is
  // shared with every other program of ours (a file lock), so two programs never change the
  // macro memory at the same time; the holder re-reads what it depends on (RefreshMacroState).
  // A thread that holds it may take it again.
  class StoreLock {
   public:
    explicit StoreLock(SettingsSync& sync);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

   private:
    SettingsSync& sync_;
  };
  // Replaces the cross-process lock (tests pass an in-process one).
  void setStoreLock(std::unique_ptr<platform::ProcessLock> lock);
  // Re-reads the macro directory, the mode bytes, the stored names and every button record from
  // the mouse past the cache, checks them against each other (settings().macroFindings) and,
  // with `repair`, repairs the mouse: buttons that run a missing macro get their factory default
  // first, then broken directory entries are cleared. Run it with the StoreLock held.
  SyncResult RefreshMacroState(bool repair);

  // Re-applies the current profile when `profile` is current (after its buttons changed).
  SyncResult ReapplyProfileIfCurrent(int profile);

 private:
  // The load proper; the loading flag is held by the caller and cleared here.
  SyncResult loadHeld();
  SyncResult loadSteps();
  bool deviceCurrent() const { return !settings_.currentDevicePath.empty(); }

  DeviceLink& link_;
  DeviceSettings& settings_;
  SyncHooks hooks_;
  ReloadEvent reload_;
  std::unique_ptr<platform::ProcessLock> storeLock_;
  std::mutex storeOwnerMutex_;
  std::thread::id storeOwner_;
  int storeDepth_ = 0;
  std::atomic<bool> loading_{false};
  std::atomic<bool> bulkWriteBusy_{false};
  std::atomic<bool> calibrating_{false};
  std::atomic<bool> progressShown_{false};
  std::atomic<double> progress_{0.0};
  std::atomic<unsigned> persistMask_{0};
  std::string preferredDevice_;
};

struct UpgradeCounts {
  int short9 = 0;  // listed Short9 mice that need an upgrade
  int long64 = 0;
};
// Counts the listed mice that need an upgrade, by generation.
UpgradeCounts FirmwareNeedsUpgrade(DeviceLink& link);

// The memory-end probe: makes sure the end markers exist and finds the highest address of the
// memory (0x1FFF when no candidate matched, 0x07FF when all did).
Status ProbeMemoryEnd(DeviceLink& link, const std::string& path, uint32_t& end);

// Sets `flag` for the life of the guard and then gives it back its earlier value, so that
// nested bulk operations (a restore that writes macros) keep it set until the outermost ends.
class FlagGuard {
 public:
  explicit FlagGuard(std::atomic<bool>& flag) : flag_(flag), previous_(flag.exchange(true)) {}
  ~FlagGuard() { flag_.store(previous_); }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  std::atomic<bool>& flag_;
  bool previous_;
};

}  // namespace qkal::device
