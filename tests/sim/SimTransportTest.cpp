// Busy bit, latency, injected faults, plugging and hot-plug events of the simulated mouse.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SimLink.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"

namespace qkal::sim {
namespace {

using test::SimLink;

const std::initializer_list<uint8_t> kShort9Status = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12};

struct Events {
  std::mutex mutex;
  std::vector<platform::HotplugEvent> seen;
  std::function<void(const platform::HotplugEvent&)> callback() {
    return [this](const platform::HotplugEvent& e) {
      std::lock_guard lock(mutex);
      seen.push_back(e);
    };
  }
  std::vector<platform::HotplugEvent> take() {
    std::lock_guard lock(mutex);
    return std::exchange(seen, {});
  }
};

TEST(SimTransport, BusyPollsAfterEveryRequest) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9:busy=3", clock);
  SimLink link(*backend, backend->device(0).path());
  // Busy after plug-in, then after each request, for exactly three reads.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(link.read().at(1) & 0x80, 0x80) << round << "/" << i;
    EXPECT_EQ(link.read().at(1) & 0x80, 0);
    EXPECT_EQ(link.read().at(1) & 0x80, 0);
    ASSERT_TRUE(link.send(kShort9Status));
    link.waitReply();
  }
  EXPECT_EQ(backend->device(0).counts().busyReads, 6u);
}

TEST(SimTransport, BusyOnceOrForever) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("long64", clock);
  SimMouse& mouse = backend->device(0);
  SimLink link(*backend, mouse.path());
  mouse.busyFor(2);
  EXPECT_EQ(link.read().at(1) & 0x80, 0x80);
  EXPECT_EQ(link.read().at(1) & 0x80, 0x80);
  EXPECT_EQ(link.read().at(1) & 0x80, 0);
  mouse.setBusyForever(true);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(link.read().at(1) & 0x80, 0x80);
  mouse.setBusyForever(false);
  EXPECT_EQ(link.read().at(1) & 0x80, 0);
}

TEST(SimTransport, GetFeatureFailsWhileRepliesAreDropped) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9", clock);
  SimMouse& mouse = backend->device(0);
  SimLink link(*backend, mouse.path());
  mouse.failGetFeature(2);
  EXPECT_TRUE(link.read().empty());
  EXPECT_TRUE(link.read().empty());
  EXPECT_FALSE(link.read().empty());
  mouse.failGetFeature(-1);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(link.read().empty());
  EXPECT_TRUE(link.send(kShort9Status));  // requests still arrive
  link.waitReply();
  mouse.failGetFeature(0);
  EXPECT_EQ(link.read().at(6), 11);
  EXPECT_EQ(mouse.counts().failedGet, 52u);
  mouse.failSetFeature(1);
  EXPECT_FALSE(link.send(kShort9Status));
  EXPECT_TRUE(link.send(kShort9Status));
}

TEST(SimTransport, RepliesFailOrReadBusyAfterTheNextRequestOnly) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9", clock);
  SimMouse& mouse = backend->device(0);
  SimLink link(*backend, mouse.path());
  mouse.failRepliesAfterNextRequest(3);
  mouse.busyAfterNextRequest(2);
  EXPECT_FALSE(link.read().empty()) << "armed, not yet applied";
  ASSERT_TRUE(link.send(kShort9Status));
  link.waitReply();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(link.read().empty());
  EXPECT_EQ(link.read().at(1) & 0x80, 0x80);
  EXPECT_EQ(link.read().at(1) & 0x80, 0x80);
  EXPECT_EQ(link.read().at(6), 11);
  ASSERT_TRUE(link.send(kShort9Status));
  link.waitReply();
  EXPECT_EQ(link.read().at(1) & 0x80, 0) << "applied to one request only";
}

TEST(SimTransport, LatencyIsChargedToTheClockPerTransfer) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("long64:latency=3", clock);
  SimLink link(*backend, backend->device(0).path());
  link.send({});
  link.read();
  EXPECT_EQ(clock.nowMs(), 6);
  link.device().indexedString(199, 510);
  EXPECT_EQ(clock.nowMs(), 9);
  backend->device(0).setLatencyMs(0);
  link.send({});
  link.read();
  EXPECT_EQ(clock.nowMs(), 9);
}

TEST(SimTransport, FeatureReportsOnlyOnTheFeatureInterface) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("long64", clock);
  const auto interfaces = backend->enumerate();
  SimLink pointer(*backend, interfaces[0].path);
  std::vector<uint8_t> report(64, 0);
  report[0] = 1;
  EXPECT_FALSE(pointer.device().getFeature(report));
  EXPECT_FALSE(pointer.device().setFeature(report));
  EXPECT_TRUE(pointer.device().indexedString(199, 64).has_value());
  // Wrong report ID on the vendor interface.
  SimLink vendor(*backend, interfaces[1].path);
  report[0] = 0;
  EXPECT_FALSE(vendor.device().getFeature(report));
  // Paths are matched without regard to case.
  std::string upper = interfaces[1].path;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(backend->open(upper) != nullptr);
  EXPECT_TRUE(backend->open("\\\\?\\hid#vid_5a17&pid_0e03&mi_01#sim9#x") == nullptr);
}

TEST(SimTransport, UnplugAndReplugNotifySubscribersAndKillOldHandles) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9;long64", clock);
  Events events;
  auto subscription = backend->watchHotplug(events.callback());
  SimMouse& mouse = backend->device(1);
  SimLink old(*backend, mouse.path());
  ASSERT_FALSE(old.ask({}).empty());

  backend->unplug(1);
  backend->drainHotplug();
  auto seen = events.take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, platform::HotplugEvent::Kind::Removal);
  EXPECT_EQ(seen[1].path, mouse.path());
  EXPECT_EQ(backend->enumerate().size(), 2u);  // the short9's two interfaces stay
  EXPECT_TRUE(backend->open(mouse.path()) == nullptr);
  EXPECT_TRUE(backend->openInput(mouse.path()) == nullptr);
  EXPECT_TRUE(old.ask({}).empty());

  backend->replug(1);
  backend->drainHotplug();
  seen = events.take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, platform::HotplugEvent::Kind::Arrival);
  EXPECT_EQ(backend->enumerate().size(), 4u);
  EXPECT_TRUE(old.ask({}).empty()) << "a handle from before the removal stays dead";
  SimLink fresh(*backend, mouse.path());
  EXPECT_FALSE(fresh.ask({}).empty());

  subscription.reset();
  backend->unplug(0);
  backend->drainHotplug();
  EXPECT_TRUE(events.take().empty());
}

TEST(SimTransport, SubscriptionMayOutliveTheBackend) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9", clock);
  Events events;
  auto subscription = backend->watchHotplug(events.callback());
  backend->unplug(0);
  backend->drainHotplug();
  EXPECT_EQ(events.take().size(), 2u);  // one removal per interface
  backend.reset();
  subscription.reset();  // must not touch the destroyed backend (checked under AddressSanitizer)
}

TEST(SimTransport, UnplugsAndReplugsAtGivenTransferNumbers) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9", clock);
  Events events;
  auto subscription = backend->watchHotplug(events.callback());
  SimMouse& mouse = backend->device(0);
  mouse.unplugAtTransfer(3);
  mouse.replugAtTransfer(6);
  SimLink link(*backend, mouse.path());
  EXPECT_TRUE(link.send(kShort9Status));   // 1
  EXPECT_FALSE(link.read().empty());       // 2
  EXPECT_FALSE(link.send(kShort9Status));  // 3: unplugged
  EXPECT_FALSE(mouse.plugged());
  EXPECT_TRUE(link.read().empty());  // 4
  EXPECT_TRUE(link.read().empty());  // 5
  EXPECT_TRUE(link.read().empty());  // 6: plugged in again, this handle stays dead
  EXPECT_TRUE(mouse.plugged());
  SimLink again(*backend, mouse.path());
  EXPECT_FALSE(again.ask(kShort9Status).empty());
  backend->drainHotplug();
  const auto seen = events.take();
  ASSERT_EQ(seen.size(), 4u);  // each of the two interfaces leaves and comes back
  EXPECT_EQ(seen[0].kind, platform::HotplugEvent::Kind::Removal);
  EXPECT_EQ(seen[1].kind, platform::HotplugEvent::Kind::Removal);
  EXPECT_EQ(seen[2].kind, platform::HotplugEvent::Kind::Arrival);
  EXPECT_EQ(seen[3].kind, platform::HotplugEvent::Kind::Arrival);
}

TEST(SimTransport, LogsAndCountsTransfers) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("short9", clock);
  SimMouse& mouse = backend->device(0);
  SimLink link(*backend, mouse.path());
  link.ask(kShort9Status);
  link.ask({0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12});
  const auto counts = mouse.counts();
  EXPECT_EQ(counts.transfers, 4u);
  EXPECT_EQ(counts.setFeature, 2u);
  EXPECT_EQ(counts.getFeature, 2u);
  const auto requests = mouse.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], test::frame(link.info(), {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12}));
  const auto log = mouse.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].kind, TransferRecord::Kind::GetFeature);
  EXPECT_EQ(log[1].number, 2u);
  EXPECT_EQ(log[1].bytes.size(), 9u);
  mouse.clearLog();
  EXPECT_EQ(mouse.counts().transfers, 0u);
  EXPECT_TRUE(mouse.log().empty());
  mouse.setLogLimit(0);
  link.ask(kShort9Status);
  EXPECT_TRUE(mouse.log().empty());
  EXPECT_EQ(mouse.counts().transfers, 2u);
}

// Two threads exchange with one mouse at once: every transfer stays whole.
TEST(SimTransport, TwoThreadsExchangeAtOnce) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("long64", clock);
  SimMouse& mouse = backend->device(0);
  std::atomic<int> badReplies{0};
  auto worker = [&](uint8_t base) {
    SimLink link(*backend, mouse.path());
    for (int i = 0; i < 300; ++i) {
      const uint8_t v = uint8_t(base + i % 50);
      link.send({0x01, 0x03, 0x00, base, 1, v});
      const auto reply = link.ask({0x01, 0x00, 0x00, 0x00, base});
      uint8_t sum = 0;
      for (size_t k = 1; k < 63; ++k) sum ^= reply.at(k);
      if (reply.at(63) != sum) ++badReplies;
    }
  };
  std::thread a(worker, uint8_t{0x10});
  std::thread b(worker, uint8_t{0x11});
  a.join();
  b.join();
  EXPECT_EQ(badReplies.load(), 0);
  EXPECT_EQ(mouse.counts().setFeature, 1200u);
  EXPECT_EQ(mouse.counts().malformed, 0u);
}

// Each request of the mouse against the wait its reply needs: read before the wait has passed,
// the reply is the earlier one with the busy bit (the firmware is still working on the
// request), counted as an early read; read when the wait has passed, it is the request's own.
TEST(SimTransport, AReplyReadBeforeTheRequestsWaitIsBusyWithTheEarlierReply) {
  struct Row {
    const char* kind;
    const char* name;
    std::initializer_list<uint8_t> request;
    int waitMs;
  };
  const Row rows[] = {
      {"short9", "status", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12}, 15},
      {"short9", "select", {0x00, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x12}, 5},
      {"short9", "info", {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "counts", {0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "factory entry", {0x00, 0x02, 0x04, 0x03, 0x00, 0x00, 0x12}, 0},
      {"short9", "probe finish", {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x12}, 5},
      {"short9", "read state", {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "set level", {0x04, 0x02, 0x01, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "begin calibration", {0x04, 0x06, 0x00, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "end calibration", {0x04, 0x07, 0x00, 0x00, 0x00, 0x00, 0x12}, 10},
      {"short9", "lift value", {0x04, 0x08, 0x34, 0x12, 0x00, 0x00, 0x12}, 10},
      {"short9", "read memory", {0x05, 0x00, 0x10, 0x00, 0x00, 0x00, 0x12}, 0},
      {"short9", "commit", {0x05, 0x02, 0x10, 0x00, 0x00, 0x01, 0x12}, 10},
      {"short9", "apply configuration", {0x08, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x12}, 10},
      {"long64", "status", {}, 5},
      {"long64", "status with selection", {0x00, 0x00, 0x00, 0x0D}, 5},
      {"long64", "mode request", {0x00, 0x12, 0x12}, 0},
      {"long64", "read memory", {0x01, 0x00, 0x00, 0x10, 0x00}, 0},
      {"long64", "table open", {0x01, 0x06, 0x02, 0x02}, 0},
      {"long64", "lift value", {0x01, 0x07, 0x03, 0x02, 0x34, 0x12, 0x00, 0x00, 0x12}, 10},
      {"long64", "begin calibration", {0x01, 0x07, 0x03, 0x01}, 10},
      {"long64", "end calibration", {0x01, 0x07, 0x03, 0x00, 0x01}, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + row.name);
    platform::VirtualClock clock;
    auto backend = makeSimBackend(row.kind, clock);
    SimMouse& mouse = backend->device(0);
    SimLink link(*backend, mouse.path());
    const bool long64 = std::string_view(row.kind) == "long64";
    // A request whose reply differs from every row's: a memory read at 0x20.
    const auto earlier =
        long64 ? link.ask({0x01, 0x00, 0x00, 0x20, 0x00}) : link.ask({0x05, 0x00, 0x20, 0x00, 0x00, 0x00, 0x12});
    ASSERT_FALSE(earlier.empty());
    ASSERT_TRUE(link.send(row.request));
    if (row.waitMs > 0) {
      clock.advance(row.waitMs - 1);
      const auto early = link.read();
      ASSERT_EQ(early.size(), earlier.size());
      EXPECT_EQ(early[1] & 0x80, 0x80) << "busy before the wait has passed";
      EXPECT_TRUE(std::equal(early.begin() + 2, early.end() - (long64 ? 1 : 0), earlier.begin() + 2));
      EXPECT_EQ(mouse.counts().earlyReads, 1u);
      clock.advance(1);
    }
    const auto ready = link.read();
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready[1] & 0x80, 0) << "ready once the wait has passed";
    EXPECT_EQ(mouse.counts().earlyReads, row.waitMs > 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qkal::sim
