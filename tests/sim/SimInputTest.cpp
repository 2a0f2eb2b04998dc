// State and event input reports of the simulated mouse, and changes made on the mouse.
#include <gtest/gtest.h>

#include <thread>

#include "SimLink.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SimLayout.h"
#include "sim/testing/AllModels.h"

namespace qkal::sim {
namespace {

class SimInput : public ::testing::TestWithParam<SimModel> {
 protected:
  SimInput() : mouse_(backend_.add(setupOf(GetParam()))), stream_(backend_.openInput(mouse_.inputPath())) {}
  bool long64() const { return GetParam().kind == SimKind::Long64; }
  std::vector<uint8_t> next() {
    auto report = stream_->read(1000);
    EXPECT_TRUE(report.has_value());
    return report.value_or(std::vector<uint8_t>{});
  }
  void select(uint8_t v) {
    test::SimLink link(backend_, mouse_.path());
    if (long64()) {
      link.send({0x00, 0x01, 0x12, v});
    } else {
      link.send({0x00, 0x01, v, 0x00, 0x00, 0x00, 0x12});
    }
  }

  platform::VirtualClock clock_;
  SimHidBackend backend_{clock_};
  SimMouse& mouse_;
  std::unique_ptr<platform::HidInputStream> stream_;
};

TEST_P(SimInput, DpiButtonCyclesLevelsAndSendsCheckedStateReports) {
  ASSERT_TRUE(stream_);
  select(13);
  const MemoryLayout& m = layoutOf(GetParam().kind);
  const int count = GetParam().levelCount;
  const auto levels = factoryLevels(GetParam().modelType);
  for (int press = 1; press <= count; ++press) {
    mouse_.pressDpiButton();
    const auto r = next();
    const size_t n = r.size();
    ASSERT_EQ(n, long64() ? 64u : 16u);
    EXPECT_EQ(r[0], long64() ? 1 : 11);
    EXPECT_EQ(r[1], 0x0C);
    EXPECT_EQ(r[n - 2], 13);
    uint8_t sum = 0;
    for (size_t k = 1; k < n; ++k) sum ^= r[k];
    EXPECT_EQ(sum, 0);
    const int level = press % count;
    EXPECT_EQ(r[2], level);
    EXPECT_EQ(r[3], levels[size_t(level)]);
    EXPECT_EQ(r[4], levels[size_t(level)]);
    EXPECT_EQ(r[5], 0);
    EXPECT_EQ(r[7] | r[8] << 8, factoryLift(setupOf(GetParam())));
    EXPECT_EQ(mouse_.peek(m.currentLevel) & 7, level);
  }
}

TEST_P(SimInput, ProfileButtonPassesOverSkippedProfilesAndPersists) {
  const MemoryLayout& m = layoutOf(GetParam().kind);
  const int count = GetParam().profileCount;
  if (count < 3) GTEST_SKIP() << "needs three profiles";
  // Mark profile 1 as skipped.
  const uint32_t block1 = m.profileBase + m.profileSize;
  const uint8_t skip = long64() ? 0x80 : 0x00;
  mouse_.poke(block1, std::vector<uint8_t>{skip});
  mouse_.pressProfileButton();
  auto r = next();
  EXPECT_EQ(r[5], 2);
  EXPECT_EQ(r[r.size() - 2], 0) << "not selected by a host";
  EXPECT_EQ(mouse_.peek(m.currentProfile), 2);
  EXPECT_EQ(mouse_.live().profile, 2);
  mouse_.setProfile(0);
  EXPECT_EQ(next()[5], 0);
  EXPECT_EQ(mouse_.peek(m.currentProfile), 0);
}

TEST_P(SimInput, WheelTiltAndHeldStateSendEventReports) {
  mouse_.tiltWheel(-3);
  auto r = next();
  EXPECT_EQ(r[0], long64() ? 1 : 11);
  EXPECT_EQ(r[1], 11);
  EXPECT_EQ(int8_t(r[9]), -3);
  EXPECT_EQ(r[2] & 1, 0);
  mouse_.tiltWheel(500);
  EXPECT_EQ(int8_t(next()[9]), 127);
  mouse_.setHeld(true);
  r = next();
  EXPECT_EQ(r[2] & 1, 1);
  EXPECT_EQ(r[9], 0);
  mouse_.setScrollMode(true);
  EXPECT_EQ(next()[6] & 0x80, 0x80);
}

TEST_P(SimInput, StreamsEndWhenTheMouseIsUnplugged) {
  auto second = backend_.openInput(mouse_.inputPath());
  std::thread unplugger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    backend_.unplug(0);
  });
  EXPECT_FALSE(second->read(5000).has_value());
  unplugger.join();
  mouse_.pressDpiButton();  // an unplugged mouse sends nothing and changes nothing
  EXPECT_EQ(mouse_.live().level, 0);
  EXPECT_FALSE(stream_->read(0).has_value());
  backend_.replug(0);
  auto fresh = backend_.openInput(mouse_.inputPath());
  mouse_.tiltWheel(1);
  EXPECT_TRUE(fresh->read(1000).has_value());
  EXPECT_FALSE(stream_->read(0).has_value());
}

TEST_P(SimInput, InterruptEndsABlockedRead) {
  std::thread interrupter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stream_->interrupt();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(stream_->read(10000).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  interrupter.join();
}

INSTANTIATE_TEST_SUITE_P(AllModels, SimInput, allSimModels(), SimModelName{});

TEST(SimInputPointer, Long64PointerInterfaceCarriesNoVendorReports) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("long64", clock);
  auto pointer = backend->openInput(backend->enumerate()[0].path);
  ASSERT_TRUE(pointer);
  backend->device(0).pressDpiButton();
  EXPECT_FALSE(pointer->read(0).has_value());
}

}  // namespace
}  // namespace qkal::sim
