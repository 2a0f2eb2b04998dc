// The exchange: framing, busy and reply polls with their bounds, pacing, the transport lock.
#include <gtest/gtest.h>

#include "FakeHidDevice.h"
#include "base/Hex.h"
#include "device/Requests.h"
#include "device/Transport.h"

namespace qkal::device {
namespace {

using testing::FakeBackend;
using testing::FakeHidDevice;

// Hands its lock state to the test so it can check the lock is free after a failure.
class CountingLock final : public platform::ProcessLock {
 public:
  explicit CountingLock(int* held) : held_(held) {}
  void lock() override { ++*held_; }
  bool try_lock() override {
    ++*held_;
    return true;
  }
  void unlock() override { --*held_; }

 private:
  int* held_;
};

class ExchangeTest : public ::testing::Test {
 protected:
  platform::VirtualClock clock;
  FakeBackend backend;
  int lockDepth = 0;
  DeviceLink link{backend, clock, std::make_unique<CountingLock>(&lockDepth)};
};

TEST_F(ExchangeTest, SendsFramedRequestAndReturnsReplyWithStatusMasked) {
  FakeHidDevice dev(clock, 9);
  int n = 0;
  dev.onGet = [&](std::span<uint8_t> r) {
    ++n;
    if (n == 2) r[1] = 0xC5;  // busy bit set: the reply is read again
    if (n == 3) {
      r[1] = 0x45;  // flag bit 6 set: cleared before the caller sees it
      r[2] = 0x42;
    }
    return true;
  };
  Request req = requests::statusQuery(Generation::Short9);
  Report reply(Generation::Short9);
  ASSERT_EQ(Exchange(link, dev, req.report.bytes(), reply.bytes(), 15), Status::Ok);
  EXPECT_EQ(reply[1], 0x05);
  EXPECT_EQ(reply[2], 0x42);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(dev.sent().size(), 1u);
  EXPECT_EQ(toHex(dev.sent()[0]), "00 00 00 00 00 00 00 12 12");
  // get (busy poll), set, 2 ms pace, 15 ms wait, get (busy), 1 ms, get (reply), 3 ms pace.
  EXPECT_EQ(clock.nowMs(), 2 + 15 + 1 + 3);
  EXPECT_EQ(lockDepth, 0);
}

TEST_F(ExchangeTest, NoReplyWaitSendsWithoutReadingAfterwards) {
  FakeHidDevice dev(clock, 64);
  Report req(Generation::Long64);
  req[1] = 0x01;
  Report reply(Generation::Long64);
  reply[5] = 0x99;
  ASSERT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), kNoReply), Status::Ok);
  std::string kinds;
  for (const auto& c : dev.calls) kinds += c.kind;
  EXPECT_EQ(kinds, "GSC");  // busy poll, send, cancel: no read after the send
  EXPECT_EQ(reply[5], 0x99);
  EXPECT_EQ(clock.nowMs(), 0);
}

TEST_F(ExchangeTest, BusyPollWaitsUntilTheBusyBitClears) {
  FakeHidDevice dev(clock, 9);
  dev.onGet = [&](std::span<uint8_t> r) {
    r[1] = dev.gets <= 5 ? 0x80 : 0x00;
    return dev.gets != 3;  // one failed transfer counts as another attempt
  };
  Report req(Generation::Short9), reply(Generation::Short9);
  ASSERT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), 0), Status::Ok);
  EXPECT_EQ(dev.gets, 7);       // six busy-poll reads, one reply read
  EXPECT_EQ(clock.nowMs(), 5);  // 1 ms between the six attempts
}

TEST_F(ExchangeTest, BusyPollOutlastsHalfASecondOfBusyAndStillEndsOnAHungMouse) {
  // busyMs < 0: busy for ever. A mouse busy for half a second (a long commit) must be waited
  // for; one that never clears its busy bit ends at the time bound, also when every transfer
  // itself hangs for seconds in the kernel.
  struct Case {
    int busyMs;
    int transferMs;
    Status expected;
  } cases[] = {
      {500, 0, Status::Ok},
      {6000, 1, Status::Ok},
      {-1, 0, Status::Busy},
      {-1, 2000, Status::Busy},
  };
  for (const auto& c : cases) {
    FakeHidDevice dev(clock, 9);
    dev.transferMs = c.transferMs;
    const int64_t start = clock.nowMs();
    dev.onGet = [&](std::span<uint8_t> r) {
      const bool busy = c.busyMs < 0 || clock.nowMs() - start < c.busyMs;
      r[1] = busy ? 0x80 : 0x00;
      return true;
    };
    Report req(Generation::Short9), reply(Generation::Short9);
    reply[2] = 0x77;
    EXPECT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), kNoReply), c.expected) << c.busyMs << " " << c.transferMs;
    EXPECT_LE(dev.gets, kBusyPollAttempts);
    const int64_t elapsed = clock.nowMs() - start;
    if (c.expected == Status::Ok) {
      EXPECT_EQ(dev.sent().size(), 1u);
      // Polled at least every kSlowPollMs, so the wait ends soon after the busy spell.
      EXPECT_LE(elapsed, c.busyMs + kSlowPollMs + 2 * c.transferMs);
    } else {
      EXPECT_TRUE(dev.sent().empty());
      EXPECT_GE(elapsed, kBusyPollMs);
      EXPECT_LE(elapsed, kBusyPollMs + c.transferMs);
      EXPECT_EQ(dev.calls.back().kind, 'C');
    }
    EXPECT_EQ(reply[2], 0x77);
    EXPECT_EQ(lockDepth, 0);
  }
}

TEST_F(ExchangeTest, ReplyPollOutlastsHalfASecondAndFailsAfterItsBound) {
  // replyMs < 0: no usable reply ever; failTransfers: the reads fail instead of reading busy
  // (a mouse pulled out), which ends after the attempts, long before the time bound.
  struct Case {
    int replyMs;
    int transferMs;
    bool failTransfers;
    Status expected;
  } cases[] = {
      {500, 0, false, Status::Ok},
      {-1, 0, false, Status::NoReply},
      {-1, 0, true, Status::NoReply},
      {-1, 1500, false, Status::NoReply},
  };
  for (const auto& c : cases) {
    FakeHidDevice dev(clock, 64);
    dev.transferMs = c.transferMs;
    int n = 0;
    int64_t sentAt = 0;
    dev.onGet = [&](std::span<uint8_t> r) {
      if (++n == 1) return true;  // not busy before the send
      if (n == 2) sentAt = clock.nowMs() - c.transferMs;
      const bool ready = c.replyMs >= 0 && clock.nowMs() - sentAt >= c.replyMs;
      r[1] = ready ? 0x00 : 0x80;
      r[2] = 0x55;
      return ready || !c.failTransfers;
    };
    Report req(Generation::Long64), reply(Generation::Long64);
    reply[2] = 0x11;
    EXPECT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), 0), c.expected) << c.replyMs << " " << c.transferMs;
    EXPECT_LE(dev.gets - 1, kReplyPollAttempts);
    const int64_t polled = clock.nowMs() - sentAt;
    if (c.expected == Status::Ok) {
      EXPECT_EQ(reply[2], 0x55);
      EXPECT_LE(polled, c.replyMs + kSlowPollMs);
    } else if (c.failTransfers) {
      EXPECT_EQ(reply[2], 0x11);
      EXPECT_EQ(dev.gets - 1, kReplyPollAttempts);
      EXPECT_LT(polled, kReplyPollAttempts + 1);
    } else {
      EXPECT_EQ(reply[2], 0x11);
      EXPECT_GE(polled, kReplyPollMs);
      EXPECT_LE(polled, kReplyPollMs + c.transferMs);
    }
    EXPECT_EQ(lockDepth, 0);
  }
}

TEST_F(ExchangeTest, FailedSendIsReported) {
  FakeHidDevice dev(clock, 9);
  dev.setSucceeds = false;
  Report req(Generation::Short9), reply(Generation::Short9);
  EXPECT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), kNoReply), Status::SendFailed);
  EXPECT_EQ(lockDepth, 0);
}

TEST_F(ExchangeTest, PacingFollowsTheWait) {
  struct Case {
    int waitMs;
    int64_t elapsed;
  } cases[] = {{0, 0}, {1, 1 + 1 + 1}, {4, 1 + 4 + 1}, {5, 2 + 5 + 3}, {30, 2 + 30 + 3}};
  for (const auto& c : cases) {
    FakeHidDevice dev(clock, 9);
    Report req(Generation::Short9), reply(Generation::Short9);
    const int64_t start = clock.nowMs();
    ASSERT_EQ(Exchange(link, dev, req.bytes(), reply.bytes(), c.waitMs), Status::Ok);
    EXPECT_EQ(clock.nowMs() - start, c.elapsed) << c.waitMs;
  }
}

TEST_F(ExchangeTest, SendCommandReportsWhatFailed) {
  Request req = requests::statusQuery(Generation::Short9);
  backend.opener = [](const std::string&) { return nullptr; };
  EXPECT_EQ(SendCommand(link, "x", req), Status::OpenFailed);

  backend.opener = [&](const std::string&) { return std::make_unique<FakeHidDevice>(clock, 0); };
  EXPECT_EQ(SendCommand(link, "x", req), Status::NoFeatureReport);

  backend.opener = [&](const std::string&) { return std::make_unique<FakeHidDevice>(clock, 64); };
  EXPECT_EQ(SendCommand(link, "x", req), Status::BadReportLength);  // a 9-byte request on a 64-byte interface

  backend.opener = [&](const std::string&) {
    auto d = std::make_unique<FakeHidDevice>(clock, 9);
    d->onGet = [](std::span<uint8_t> r) {
      r[1] = 0x80;
      return true;
    };
    return d;
  };
  EXPECT_EQ(SendCommand(link, "x", req), Status::Busy);
  EXPECT_EQ(lockDepth, 0);
}

}  // namespace
}  // namespace qkal::device
