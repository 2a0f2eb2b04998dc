// Exchanges of two lock handles on one lock file (as two programs of ours would hold them)
// never interleave on the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "HookedBackend.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "platform/lock/ProcessLock.h"
#include "sim/SimHidBackend.h"

namespace qkal::device {
namespace {

TEST(TransportLock, TwoLockHandlesOnOneFileNeverInterleaveExchanges) {
  const auto dir = std::filesystem::temp_directory_path() / ("qkal-transport-lock-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64:memory=4096", clock);
  sim::SimMouse& mouse = sim->device(0);
  // Each read takes a little real time, so the two threads' exchanges overlap.
  testing::HookedBackend slow(*sim);
  slow.rewriteGet = [](std::span<uint8_t>) { std::this_thread::sleep_for(std::chrono::microseconds(50)); };

  auto makeLink = [&] {
    auto lock = std::make_unique<platform::FileProcessLock>(std::string(platform::kTransportLockName), dir.string());
    EXPECT_EQ(lock->open(), "");
    auto link = std::make_unique<DeviceLink>(slow, clock, std::move(lock));
    EXPECT_EQ(EnumerateDevices(*link), 1u);
    return link;
  };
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

}  // namespace
}  // namespace qkal::device
