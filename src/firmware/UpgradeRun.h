#pragma once
// One firmware upgrade, without a window: what the upgrade dialog's worker and `qkalctl firmware
// upgrade` run for a plan of the upgrade check (planUpgrade, chooseModel).
//
//   1. The model's image file is read and checked completely for the model's chip; a synthetic
//      test image is refused unless the backend is the simulator's. Nothing touches a device
//      before the image has passed.
//   2. A mouse in normal mode is switched into its boot loader: the enter-programming bytes go to
//      its feature interface, and the boot loader of the model's chip (vendor 0x0C45, product
//      0x7500 or 0x7B00) must show up within kBootLoaderArrivalMs.
//   3. Attempt: the image is read again, the job is set up (password of the chip from
//      firmware.ini, chip, IDs, device search, image) and started; then the run follows its
//      progress. Status 11 (chip identifier of another family) and status 14 (password rejected)
//      each start one new attempt in the whole run; the second time they fail the run.
//   4. Progress 100: the run waits for the job to end and has succeeded.
//   5. No progress for more than kUpgradeStallMs, of clock time and of wall time alike, fails
//      the run (the job is stopped). A job that ended without reaching 100 has failed at once: nothing would change.
//
// A set-up step that refuses (no image, an image refused, no password, no device, start refused)
// ends the run as NotStarted: the device was not written. Every wait is on the injected Clock,
// so a whole run takes no real time on a VirtualClock; the run sleeps between progress changes
// instead of polling.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "firmware/IspChips.h"
#include "firmware/UpgradeCheck.h"
#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::firmware {

// Clock time without progress after which a running upgrade has failed.
inline constexpr int64_t kUpgradeStallMs = 1500;
// Clock time a mouse told to enter its boot loader has to show up as the boot loader.
inline constexpr int64_t kBootLoaderArrivalMs = 5000;

enum class UpgradeOutcome {
  Upgraded,    // programmed and verified ("Upgrade finish.")
  Failed,      // the device was being programmed and the run failed ("Upgrade error.")
  NotStarted,  // a set-up step refused; the device was not written
  Stopped,     // stop() was called
};

struct UpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::NotStarted;
  IspStatus status = IspStatus::Ok;  // the job's last status (Upgraded may carry 24, a notice)
  int attempts = 0;                  // jobs started
  bool stalled = false;              // Failed because the progress stood still
  std::string problem;               // one line for the user when not Upgraded
};

struct UpgradeRunOptions {
  std::filesystem::path imageFile;     // the model's image (locateUpgradeImage); required
  std::filesystem::path settingsFile;  // firmware.ini with the passwords; empty: the shipped one
  // Called on the run's thread with every new progress value (0..100).
  std::function<void(int percent)> onProgress;
};

class UpgradeRun {
 public:
  UpgradeRun(platform::HidBackend& backend, platform::Clock& clock) : backend_(backend), clock_(clock) {}

  // Runs the upgrade of a plan whose action is Upgrade; blocks until it has ended.
  UpgradeResult run(const UpgradePlan& plan, const UpgradeRunOptions& options);
  // Asks a run on another thread to end; it stops its job and returns Stopped.
  void stop() { stopRequested_ = true; }

 private:
  platform::HidBackend& backend_;
  platform::Clock& clock_;
  std::atomic<bool> stopRequested_{false};
};

std::string_view describe(UpgradeOutcome outcome);

}  // namespace qkal::firmware
