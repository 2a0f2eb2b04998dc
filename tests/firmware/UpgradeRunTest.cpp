// The headless upgrade run against the simulated boot loaders, in virtual time: retries of
// status 11 and 14, the stall measured as clock time, success, failure, set-up refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "device/HookedBackend.h"
#include "firmware/UpgradeRun.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::firmware {
namespace {

using Bytes = std::vector<uint8_t>;
using Hooks = device::testing::HookedBackend;

std::filesystem::path writeImage(const std::string& name, const Bytes& bytes) {
  const std::filesystem::path file = ::testing::TempDir() + name;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return file;
}

// Replies repeat the request's code and AA 55 after the report ID.
bool isReplyTo(std::span<const uint8_t> r, uint8_t code) {
  return r.size() > 8 && r[1] == code && r[2] == 0xAA && r[3] == 0x55;
}

struct Rig {
  explicit Rig(sim::SimKind kind, const std::string& options = "")
      : kind(kind),
        backend(sim::makeSimBackend(std::string(sim::kindName(kind)) + (options.empty() ? "" : ":" + options), clock)),
        hooks(*backend),
        image(writeImage(std::string(sim::kindName(kind)) + "_upgrade.bin", sim::makeSyntheticImage(kind))) {
    plan.action = UpgradeAction::Upgrade;
    plan.modelIndex = kind == sim::SimKind::Isp7500 ? 1 : 3;
    plan.vendorId = kIspVendorId;
    plan.productId = kind == sim::SimKind::Isp7500 ? 0x7500 : 0x7B00;
  }

  UpgradeResult run() {
    UpgradeRunOptions options;
    options.imageFile = image;
    options.onProgress = [this](int p) {
      seen.push_back(p);
      if (onProgress) onProgress(p);
    };
    return upgrade.run(plan, options);
  }
  sim::SimMouse::IspState state() const { return backend->device(0).ispState(); }

  sim::SimKind kind;
  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> backend;
  Hooks hooks;
  std::filesystem::path image;
  UpgradePlan plan;
  UpgradeRun upgrade{hooks, clock};
  std::vector<int> seen;  // progress values reported
  std::function<void(int)> onProgress;
};

class UpgradeRunOnChip : public ::testing::TestWithParam<sim::SimKind> {};

TEST_P(UpgradeRunOnChip, ProgramsTheImageAndReportsProgressUpTo100) {
  Rig rig(GetParam());
  const UpgradeResult r = rig.run();
  EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
  EXPECT_EQ(r.status, IspStatus::Ok);
  EXPECT_EQ(r.attempts, 1);
  EXPECT_TRUE(rig.state().exited);
  // In virtual time the job runs ahead of the run's sampling: the values seen rise to 100.
  ASSERT_FALSE(rig.seen.empty());
  EXPECT_EQ(rig.seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(rig.seen.begin(), rig.seen.end()));
  EXPECT_EQ(std::adjacent_find(rig.seen.begin(), rig.seen.end()), rig.seen.end()) << "each value once";
}

INSTANTIATE_TEST_SUITE_P(Chips, UpgradeRunOnChip, ::testing::Values(sim::SimKind::Isp7500, sim::SimKind::Isp7B00),
                         [](const auto& info) { return std::string(sim::kindName(info.param)); });

// Status 11 and 14 each start one new attempt per run; the second time of a kind fails it.
TEST(UpgradeRun, RetriesStatus11And14OnceEach) {
  // The n-th reply to `code` (1-based) is changed; further ones are left alone.
  auto spoil = [](Hooks& h, std::vector<std::pair<uint8_t, int>> which) {
    h.rewriteGet = [which, counts = std::map<uint8_t, int>()](std::span<uint8_t> r) mutable {
      if (r.size() < 9) return;
      const int nth = ++counts[r[1]];
      for (auto [code, n] : which) {
        if (!isReplyTo(r, code) || nth != n) continue;
        if (code == 0x01) r[5] ^= 0x40;                                // identifier of another family
        if (code == 0x02) std::fill(r.begin() + 5, r.begin() + 9, 0);  // password refused
      }
    };
  };
  struct Case {
    const char* what;
    std::string options;
    std::vector<std::pair<uint8_t, int>> spoiled;
    UpgradeOutcome outcome;
    IspStatus status;
    int attempts;
  } const cases[] = {
      {"identifier of another family once", "", {{0x01, 1}}, UpgradeOutcome::Upgraded, IspStatus::Ok, 2},
      {"password refused once", "", {{0x02, 1}}, UpgradeOutcome::Upgraded, IspStatus::Ok, 2},
      {"both once: each kind has its own retry",
       "",
       {{0x01, 1}, {0x02, 1}},
       UpgradeOutcome::Upgraded,
       IspStatus::Ok,
       3},
      {"identifier of another family always",
       "chipid=0x12340F00",
       {},
       UpgradeOutcome::Failed,
       IspStatus::IdentifierFamily,
       2},
      {"password refused always", "password=00000000", {}, UpgradeOutcome::Failed, IspStatus::PasswordRejected, 2},
      {"identifier, password, identifier again",
       "",
       {{0x01, 1}, {0x02, 1}, {0x01, 3}},
       UpgradeOutcome::Failed,
       IspStatus::IdentifierFamily,
       3},
  };
  for (const auto& c : cases) {
    for (auto kind : {sim::SimKind::Isp7500, sim::SimKind::Isp7B00}) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::string(sim::kindName(kind)));
      Rig rig(kind, c.options);
      spoil(rig.hooks, c.spoiled);
      const UpgradeResult r = rig.run();
      EXPECT_EQ(r.outcome, c.outcome) << r.problem;
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.attempts, c.attempts);
      EXPECT_EQ(rig.state().exited, c.outcome == UpgradeOutcome::Upgraded);
    }
  }
}

// A virtual clock that other threads move on by seconds while a step is under way (as the window
// program's input readers do with a simulated mouse) does not make a working run a stalled one.
TEST(UpgradeRun, AClockThatJumpsAheadAloneIsNoStall) {
  Rig rig(sim::SimKind::Isp7500);
  rig.hooks.failSet = [&rig, pieces = 0](std::span<const uint8_t> r) mutable {
    if (r.size() == 9 && r[1] != 0xDB && !(r[2] == 0xAA && r[3] == 0x55) && ++pieces == 100) {
      rig.clock.advance(5000);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  const UpgradeResult r = rig.run();
  EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
  EXPECT_FALSE(r.stalled);
}

// The stall is clock time without progress, however often the run looked, that has also passed
// on the wall clock (other threads move a virtual clock on while they wait). A piece transfer
// holds the job for `heldMs` of clock time, spread over 0.4 times as many real milliseconds, so
// that the run wakes up many times while the time passes.
TEST(UpgradeRun, NoProgressForMoreThanOneAndAHalfSecondsOfClockTimeFails) {
  for (const int heldMs : {1000, 5000}) {
    SCOPED_TRACE(heldMs);
    Rig rig(sim::SimKind::Isp7500);
    rig.hooks.failSet = [&rig, heldMs, pieces = 0](std::span<const uint8_t> r) mutable {
      if (r.size() == 9 && r[1] != 0xDB && !(r[2] == 0xAA && r[3] == 0x55) && ++pieces == 100) {
        for (int t = 0; t < heldMs; t += 10) {
          rig.clock.advance(10);
          std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
      }
      return false;
    };
    const UpgradeResult r = rig.run();
    if (heldMs < kUpgradeStallMs) {
      EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
      EXPECT_FALSE(r.stalled);
    } else {
      EXPECT_EQ(r.outcome, UpgradeOutcome::Failed);
      EXPECT_TRUE(r.stalled);
      EXPECT_EQ(r.attempts, 1);
      EXPECT_FALSE(rig.state().exited);
      ASSERT_FALSE(rig.seen.empty());
      EXPECT_LT(rig.seen.back(), 100);
    }
  }
}

TEST(UpgradeRun, AJobThatEndsWithAnotherFailureFailsTheRunWithItsStatus) {
  Rig rig(sim::SimKind::Isp7B00, "unplug=200");
  const UpgradeResult r = rig.run();
  EXPECT_EQ(r.outcome, UpgradeOutcome::Failed);
  EXPECT_EQ(r.status, IspStatus::PieceFailed);
  EXPECT_FALSE(r.stalled);
  EXPECT_EQ(r.attempts, 1);
  EXPECT_LT(rig.clock.nowMs(), 60000) << "the run waited for nothing once the job had ended";
}

// Nothing is written, and for the image faults no device is even opened.
TEST(UpgradeRun, SetUpRefusalsEndTheRunBeforeTheDeviceIsWritten) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> setUp;
    IspStatus status;
    bool opensDevice;
  } const cases[] = {
      {"no image file given", [](Rig& r) { r.image.clear(); }, IspStatus::NoImage, false},
      {"the image file is missing", [](Rig& r) { r.image = ::testing::TempDir() + "no_such_image.bin"; },
       IspStatus::NoImage, false},
      {"an image for the other chip",
       [](Rig& r) { r.image = writeImage("other_chip.bin", sim::makeSyntheticImage(sim::SimKind::Isp7B00)); },
       IspStatus::ImageMismatch, false},
      {"a synthetic image for a device that is not simulated", [](Rig& r) { r.hooks.presentAsReal = true; },
       IspStatus::SyntheticImage, false},
      {"the device gone before the start", [](Rig& r) { r.backend->unplug(0); }, IspStatus::NoDevice, false},
      {"no plan to upgrade", [](Rig& r) { r.plan.action = UpgradeAction::AskModel; }, IspStatus::Ok, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(sim::SimKind::Isp7500);
    c.setUp(rig);
    const UpgradeResult r = rig.run();
    EXPECT_EQ(r.outcome, UpgradeOutcome::NotStarted);
    EXPECT_EQ(r.status, c.status) << r.problem;
    EXPECT_FALSE(r.problem.empty());
    EXPECT_EQ(r.attempts, 0);
    EXPECT_TRUE(rig.seen.empty());
    EXPECT_EQ(!rig.hooks.opened.empty(), c.opensDevice);
    if (rig.backend->device(0).plugged()) {
      EXPECT_EQ(rig.state().piecesWritten, 0u);
    }
  }
  // The refusal of a synthetic image says why.
  Rig real(sim::SimKind::Isp7500);
  real.hooks.presentAsReal = true;
  EXPECT_NE(real.run().problem.find("synthetic test image"), std::string::npos);
}

TEST(UpgradeRun, StopsOnRequestAndLeavesTheChipUnfinished) {
  Rig rig(sim::SimKind::Isp7B00);
  // The request comes while piece 100 is being sent; the transfer lasts long enough in real time
  // for the run to see the request and stop the job before the next one.
  rig.hooks.failSet = [&rig, pieces = 0](std::span<const uint8_t> r) mutable {
    if (r.size() == 65 && !(r[2] == 0xAA && r[3] == 0x55) && ++pieces == 100) {
      rig.upgrade.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
  };
  const UpgradeResult r = rig.run();
  EXPECT_EQ(r.outcome, UpgradeOutcome::Stopped);
  EXPECT_FALSE(rig.state().exited);
  EXPECT_LT(rig.seen.back(), 100);
}

}  // namespace
}  // namespace qkal::firmware
