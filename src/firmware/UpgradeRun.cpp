#include "firmware/UpgradeRun.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "device/Generation.h"
#include "firmware/FirmwareSettings.h"
#include "firmware/IspJob.h"
#include "firmware/UpgradeImages.h"

namespace qkal::firmware {

namespace {

// Longest real-time wait for a progress change before the run looks at the clock and at a stop
// request again.
constexpr auto kPollSlice = std::chrono::milliseconds(20);
constexpr int64_t kArrivalPollMs = 100;

std::string statusLine(IspStatus s) {
  return std::to_string(static_cast<int>(s)) + " (" + std::string(describe(s)) + ")";
}

bool bootLoaderPresent(platform::HidBackend& backend, uint16_t product) {
  for (const auto& info : backend.enumerate())
    if (info.vendorId == kIspVendorId && info.productId == product && info.interfaceNumber <= 0) return true;
  return false;
}

// Tells a mouse in normal mode to restart as its boot loader: the enter-ISP bytes as a feature
// report on its feature interface.
bool sendEnterIsp(platform::HidBackend& backend, const std::string& path) {
  auto handle = backend.open(path);
  if (!handle) return false;
  std::vector<uint8_t> report(std::max<size_t>(handle->info().featureReportLength, kEnterIspBytes.size() + 1), 0);
  std::copy(kEnterIspBytes.begin(), kEnterIspBytes.end(), report.begin() + 1);
  // The mouse that numbers its feature reports (the 64-byte generation) reads them under its ID.
  report[0] = handle->info().featureReportIdZero ? device::kShort9ReportId : device::kLong64ReportId;
  return handle->setFeature(report);
}

}  // namespace

std::string_view describe(UpgradeOutcome outcome) {
  switch (outcome) {
    case UpgradeOutcome::Upgraded:
      return "upgraded";
    case UpgradeOutcome::Failed:
      return "failed";
    case UpgradeOutcome::NotStarted:
      return "not started";
    case UpgradeOutcome::Stopped:
      return "stopped";
  }
  return "unknown";
}

UpgradeResult UpgradeRun::run(const UpgradePlan& plan, const UpgradeRunOptions& options) {
  UpgradeResult result;
  auto notStarted = [&](IspStatus status, std::string problem) {
    result.outcome = UpgradeOutcome::NotStarted;
    result.status = status;
    result.problem = std::move(problem);
    return result;
  };
  if (plan.action != UpgradeAction::Upgrade) return notStarted(IspStatus::Ok, "no upgrade was planned");
  const UpgradeModel& model = upgradeModel(plan.modelIndex);
  if (options.imageFile.empty())
    return notStarted(IspStatus::NoImage, "no firmware image is installed for " + std::string(model.name));
  const bool simulated = backend_.simulated();

  // The image is checked whole before any device is touched.
  {
    const UpgradeImage image = loadUpgradeImage(options.imageFile, model, simulated);
    if (image.status != IspStatus::Ok) return notStarted(image.status, image.problem);
  }
  const auto settings = options.settingsFile.empty() ? firmwareSettingsPath() : options.settingsFile;
  const auto password = ispPassword(settings, model.chip);
  if (!password)
    return notStarted(IspStatus::PasswordInvalid,
                      settings.string() + " has no password for the chip " + std::string(model.chip));

  uint16_t vendor = plan.vendorId;
  uint16_t product = plan.productId;
  if (vendor != kIspVendorId) {
    // A mouse in normal mode: it restarts as the boot loader of its chip.
    if (!bootLoaderPresent(backend_, model.ispProduct)) {
      if (plan.mousePath.empty() || !sendEnterIsp(backend_, plan.mousePath))
        return notStarted(IspStatus::EnterIspFailed, "the mouse did not take the request to enter programming mode");
      const int64_t until = clock_.nowMs() + kBootLoaderArrivalMs;
      while (!bootLoaderPresent(backend_, model.ispProduct)) {
        if (stopRequested_) {
          result.outcome = UpgradeOutcome::Stopped;
          result.status = IspStatus::Stopped;
          return result;
        }
        if (clock_.nowMs() >= until)
          return notStarted(IspStatus::NoDevice, "the mouse did not come back in programming mode");
        clock_.sleepMs(kArrivalPollMs);
      }
    }
    vendor = kIspVendorId;
    product = model.ispProduct;
  }

  IspJob job(backend_, clock_);
  bool retried11 = false;
  bool retried14 = false;
  for (;;) {
    // Each attempt reads the image anew.
    const UpgradeImage image = loadUpgradeImage(options.imageFile, model, simulated);
    if (image.status != IspStatus::Ok) return notStarted(image.status, image.problem);
    if (!job.setPassword(*password) || !job.setChip(model.chip) || !job.setVendorId(vendor) ||
        !job.setProductId(product))
      return notStarted(job.status(), "the programming job refused its settings: " + statusLine(job.status()));
    if (job.findDevices(vendor, product) == 0)
      return notStarted(IspStatus::NoDevice, "the mouse in programming mode is no longer attached");
    if (!job.setImage(image.bytes))
      return notStarted(job.status(), "the programming job refused the image: " + statusLine(job.status()));
    if (stopRequested_) {
      result.outcome = UpgradeOutcome::Stopped;
      result.status = IspStatus::Stopped;
      return result;
    }
    const IspStatus started = job.start();
    if (started != IspStatus::Ok) {
      return notStarted(started, started == IspStatus::NoDevice
                                     ? "the mouse in programming mode is no longer attached"
                                     : "the programming job did not start: " + statusLine(started));
    }
    ++result.attempts;

    int seen = -1;
    int64_t changedAt = clock_.nowMs();
    // A stall must also last on the wall clock: a virtual clock (simulated mice) is moved on by
    // every thread that waits on it, so it alone can pass 1.5 s between two steps of a run that
    // is working.
    auto changedAtWall = std::chrono::steady_clock::now();
    bool again = false;
    for (;;) {
      // The finished flag first: when it is set, the status and progress read after it are final.
      const bool finished = job.finished();
      const int progress = job.progress();
      const IspStatus status = job.status();
      if (progress != seen) {
        seen = progress;
        changedAt = clock_.nowMs();
        changedAtWall = std::chrono::steady_clock::now();
        if (options.onProgress) options.onProgress(progress);
      }
      if (stopRequested_) {
        job.stop();
        result.outcome = UpgradeOutcome::Stopped;
        result.status = IspStatus::Stopped;
        return result;
      }
      if (status == IspStatus::IdentifierFamily || status == IspStatus::PasswordRejected) {
        bool& retried = status == IspStatus::IdentifierFamily ? retried11 : retried14;
        job.stop();
        if (!retried) {
          retried = true;
          again = true;
          break;
        }
        result.outcome = UpgradeOutcome::Failed;
        result.status = status;
        result.problem = "the programming failed twice with status " + statusLine(status);
        return result;
      }
      if (progress == 100) {
        job.waitFinished(std::chrono::hours(1));
        result.outcome = UpgradeOutcome::Upgraded;
        result.status = job.status();
        return result;
      }
      if (finished) {
        result.outcome = UpgradeOutcome::Failed;
        result.status = status;
        result.problem = "the programming failed with status " + statusLine(status);
        return result;
      }
      const int64_t still = clock_.nowMs() - changedAt;
      const auto wallStill = std::chrono::steady_clock::now() - changedAtWall;
      if (still > kUpgradeStallMs && wallStill > std::chrono::milliseconds(kUpgradeStallMs)) {
        job.stop();
        result.outcome = UpgradeOutcome::Failed;
        result.status = status;
        result.stalled = true;
        result.problem = "the programming made no progress for " + std::to_string(still) + " ms";
        return result;
      }
      job.waitForProgress(seen, kPollSlice);
    }
    if (!again) break;
  }
  return result;
}

}  // namespace qkal::firmware
