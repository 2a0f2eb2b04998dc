// Exchanges of two lock handles on one lock file (as two programs of ours would hold them)
// never interleave on the mouse, and neither do the exchanges of one Short9 block write.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <thread>

#include "HookedBackend.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "platform/lock/ProcessLock.h"
#include "sim/SimHidBackend.h"

namespace qkal::device {
namespace {

// A device link with a lock handle of its own on the transport lock file in `dir`, as a second
// program would have, over the one listed mouse of `backend`.
std::unique_ptr<DeviceLink> linkWithItsOwnLock(platform::HidBackend& backend, platform::Clock& clock,
                                               const std::filesystem::path& dir) {
  auto lock = std::make_unique<platform::FileProcessLock>(std::string(platform::kTransportLockName), dir.string());
  EXPECT_EQ(lock->open(), "");
  auto link = std::make_unique<DeviceLink>(backend, clock, std::move(lock));
  EXPECT_EQ(EnumerateDevices(*link), 1u);
  return link;
}

TEST(TransportLock, TwoLockHandlesOnOneFileNeverInterleaveExchanges) {
  const auto dir = std::filesystem::temp_directory_path() / ("qkal-transport-lock-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64:memory=4096", clock);
  sim::SimMouse& mouse = sim->device(0);
  // Each read takes a little real time, so the two threads' exchanges overlap.
  testing::HookedBackend slow(*sim);
  slow.rewriteGet = [](std::span<uint8_t>) { std::this_thread::sleep_for(std::chrono::microseconds(50)); };

  auto makeLink = [&] { return linkWithItsOwnLock(slow, clock, dir); };
  auto first = makeLink();
  auto second = makeLink();
  const std::string path = mouse.path();
  const auto image = mouse.memory();
  mouse.setLogLimit(100000);
  mouse.clearLog();

  constexpr int kReads = 200;
  auto worker = [&](DeviceLink& link, uint32_t base, bool* allOk) {
    *allOk = true;
    for (int i = 0; i < kReads; ++i) {
      const uint32_t at = base + static_cast<uint32_t>(i % 16) * 61;
      std::vector<uint8_t> bytes(61);
      const bool ok = ReadMemory(link, at, bytes, false, path) == Status::Ok &&
                      std::equal(bytes.begin(), bytes.end(), image.begin() + at);
      *allOk = *allOk && ok;
    }
  };
  bool okFirst = false, okSecond = false;
  std::thread a(worker, std::ref(*first), 0x100, &okFirst);
  std::thread b(worker, std::ref(*second), 0x600, &okSecond);
  a.join();
  b.join();
  EXPECT_TRUE(okFirst);
  EXPECT_TRUE(okSecond);

  // Every exchange is get (busy poll), set, get (reply); any interleaving breaks the triples.
  std::string kinds;
  for (const auto& r : mouse.log()) {
    if (r.kind == sim::TransferRecord::Kind::GetFeature) kinds += 'G';
    if (r.kind == sim::TransferRecord::Kind::SetFeature) kinds += 'S';
  }
  ASSERT_EQ(kinds.size(), 2u * kReads * 3);
  for (size_t i = 0; i < kinds.size(); i += 3) ASSERT_EQ(kinds.substr(i, 3), "GSG") << "at transfer " << i;
  std::filesystem::remove_all(dir);
}

// A Short9 block write is several exchanges: staging packets, then a commit that stores the
// staged bytes. Two writers (two threads on one link, or two links with their own handles on
// the lock file, as two programs) write their own patterns to their own addresses and read each
// block back: a commit that stored the other writer's staged bytes shows at once.
class Short9BlockWrites : public ::testing::TestWithParam<bool> {};

TEST_P(Short9BlockWrites, TwoWritersEachLandWhole) {
  const bool twoLinks = GetParam();
  const auto dir = std::filesystem::temp_directory_path() / ("qkal-staged-write-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("short9", clock);
  testing::HookedBackend slow(*sim);
  slow.rewriteGet = [](std::span<uint8_t>) { std::this_thread::sleep_for(std::chrono::microseconds(20)); };
  auto makeLink = [&] { return linkWithItsOwnLock(slow, clock, dir); };
  auto first = makeLink();
  auto second = twoLinks ? makeLink() : nullptr;
  const std::string path = sim->device(0).path();

  constexpr int kWrites = 40;
  auto writer = [&](DeviceLink& link, uint32_t at, uint8_t seed, int* bad) {
    for (int i = 0; i < kWrites; ++i) {
      std::vector<uint8_t> block(32);
      for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(seed + i * 7 + k);
      std::vector<uint8_t> back(32);
      if (WriteMemory(link, at, block, path) != Status::Ok || ReadMemory(link, at, back, false, path) != Status::Ok ||
          back != block)
        ++*bad;
    }
  };
  int badA = 0, badB = 0;
  std::thread a(writer, std::ref(*first), 0x1000, 0x10, &badA);
  std::thread b(writer, std::ref(twoLinks ? *second : *first), 0x1400, 0x90, &badB);
  a.join();
  b.join();
  EXPECT_EQ(badA, 0);
  EXPECT_EQ(badB, 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Writers, Short9BlockWrites, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "TwoLockHandles" : "OneLinkTwoThreads");
                         });

}  // namespace
}  // namespace qkal::device
