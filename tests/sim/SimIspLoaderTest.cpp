// The simulated boot loader of a chip in programming mode, driven request by request.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SimIspChip.h"

namespace qkal::sim {
namespace {

using Bytes = std::vector<uint8_t>;

class IspWire {
 public:
  IspWire(SimHidBackend& backend) : device_(backend.open(backend.device(0).path())), clock_(backend.clock()) {}
  bool send(Bytes payload) {
    Bytes report(device_->info().featureReportLength, 0);
    std::copy(payload.begin(), payload.end(), report.begin() + 1);
    return device_->setFeature(report);
  }
  Bytes read() {
    Bytes report(device_->info().featureReportLength, 0);
    if (!device_->getFeature(report)) return {};
    return Bytes(report.begin() + 1, report.begin() + 9);
  }
  // Sends a command, waits the boot loader's time before reading and reads the reply.
  Bytes ask(Bytes command) {
    const int delay = SimIspLoader::replyDelayMs(command);
    if (!send(std::move(command))) return {};
    clock_.sleepMs(delay);
    return read();
  }

 private:
  std::unique_ptr<platform::HidDevice> device_;
  platform::Clock& clock_;
};

const Bytes kEnter = {0xDB, 0x67, 0xF1, 0x0D, 0xAD, 0x89, 0x68, 0xBA};
const Bytes kUnlockGood = {0x02, 0xAA, 0x55, 0x00, 0x12, 0x34, 0x56, 0x78};
const Bytes kUnlockBad = {0x02, 0xAA, 0x55, 0x00, 0x12, 0x34, 0x56, 0x79};
const Bytes kAccepted = {0xFA, 0xFA, 0xFA, 0xFA};

Bytes tail(const Bytes& reply) { return reply.size() == 8 ? Bytes(reply.begin() + 4, reply.end()) : Bytes{}; }

TEST(SimIspLoader, AnswersOnlyAfterEnterIspAndUnlocksOnlyWithItsPassword) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("isp7500:password=12345678", clock);
  IspWire wire(*backend);
  // Before enter ISP the boot loader ignores requests.
  EXPECT_EQ(wire.ask({0x01, 0xAA, 0x55, 0x00, 0, 0, 0, 0}), Bytes(8, 0));
  ASSERT_TRUE(wire.send(kEnter));
  EXPECT_EQ(wire.ask({0x01, 0xAA, 0x55, 0x00, 0, 0, 0, 0}), (Bytes{0x01, 0xAA, 0x55, 0x00, 0x00, 0x03, 0x28, 0x00}));
  EXPECT_EQ(tail(wire.ask(kUnlockBad)), Bytes(4, 0));
  // Locked: erase and checksum are refused.
  EXPECT_EQ(tail(wire.ask({0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0})), Bytes(4, 0));
  EXPECT_EQ(tail(wire.ask(kUnlockGood)), kAccepted);
  EXPECT_EQ(backend->device(0).ispState().unlockFailures, 1);
}

TEST(SimIspLoader, EraseTakesItsTimeThenTheChipReadsBlankAndTakesPieces) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("isp7500:password=12345678", clock);
  const IspChipModel& chip = ispChipOf(SimKind::Isp7500);
  IspWire wire(*backend);
  ASSERT_TRUE(wire.send(kEnter));
  ASSERT_EQ(tail(wire.ask(kUnlockGood)), kAccepted);
  // A wrong erase parameter is refused; the right one starts the erase.
  EXPECT_EQ(tail(wire.ask({0x04, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x3A, 0x00})), Bytes(4, 0));
  ASSERT_TRUE(wire.send({0x04, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x50, 0x00}));
  EXPECT_EQ(wire.read(), (Bytes{0x04, 0xAA, 0x55, 0x00, 0, 0, 0, 0})) << "polled before the erase ended";
  clock.advance(chip.eraseMs);
  EXPECT_EQ(wire.read(), (Bytes{0x04, 0xAA, 0x55, 0x00, 0xFA, 0xFA, 0xFA, 0xFA}));
  EXPECT_EQ(wire.ask({0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0}),
            (Bytes{0x06, 0xAA, 0x55, 0x00, 0xFA, 0xFA, static_cast<uint8_t>(chip.blankChecksum),
                   static_cast<uint8_t>(chip.blankChecksum >> 8)}));

  // The program starts above the boot loader's own words; two pieces follow as plain reports.
  EXPECT_EQ(tail(wire.ask({0x05, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x02, 0x00})), Bytes(4, 0)) << "start word 0";
  ASSERT_EQ(tail(wire.ask({0x05, 0xAA, 0x55, 0x00, 0x08, 0x00, 0x02, 0x00})), kAccepted);
  ASSERT_TRUE(wire.send({1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_TRUE(wire.send({0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0}));  // data, not a checksum request
  const auto state = backend->device(0).ispState();
  EXPECT_EQ(state.piecesWritten, 2u);
  EXPECT_EQ(Bytes(state.program.begin() + 16, state.program.begin() + 32),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(state.program[15], 0xFF) << "the boot loader's words are never written";
  const uint32_t expected =
      std::accumulate(state.program.begin(), state.program.begin() + chip.checksumBytes, uint32_t{0});
  const Bytes sum = wire.ask({0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0});
  EXPECT_EQ(sum[6] | sum[7] << 8, static_cast<uint16_t>(expected));
}

TEST(SimIspLoader, UnplugsWhenTheChosenPieceArrives) {
  platform::VirtualClock clock;
  auto backend = makeSimBackend("isp7b00:password=12345678,unplug=2", clock);
  IspWire wire(*backend);
  ASSERT_TRUE(wire.send(kEnter));
  ASSERT_EQ(tail(wire.ask(kUnlockGood)), kAccepted);
  ASSERT_TRUE(wire.send({0x04, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x3A, 0x00}));
  clock.advance(ispChipOf(SimKind::Isp7B00).eraseMs);
  ASSERT_EQ(tail(wire.read()), kAccepted);
  ASSERT_EQ(tail(wire.ask({0x05, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x04, 0x00})), kAccepted);
  EXPECT_TRUE(wire.send(Bytes(64, 0x11)));
  EXPECT_FALSE(wire.send(Bytes(64, 0x22)));
  EXPECT_FALSE(backend->device(0).plugged());
  EXPECT_TRUE(backend->enumerate().empty());
  EXPECT_TRUE(wire.read().empty());
}

// Every request of the boot loader against its wait before reading: a read before the wait has
// passed gets the reply that was there before the request (here the option word read that
// precedes it), a read once it has passed gets the request's own reply. In virtual time the
// early read comes 1 ms before the end of the wait; in real time at once (checked only when the
// read really came before the wait's end, which a stalled test thread could miss).
struct TimedRequest {
  const char* name;
  Bytes command;
  int waitMs;
  bool unlocked;  // the request is answered only on an unlocked chip
};

void checkRequestTiming(platform::Clock& clock, bool virtualTime) {
  const std::vector<TimedRequest> requests = {
      {"read identifier", {0x01, 0xAA, 0x55, 0x00, 0, 0, 0, 0}, 5, false},
      {"unlock", {0x02, 0xAA, 0x55, 0x00, 0x12, 0x34, 0x56, 0x78}, 5, false},
      {"prepare", {0x03, 0xAA, 0x55, 0x00, 0, 0, 0, 0}, 5, true},
      {"program start", {0x05, 0xAA, 0x55, 0x00, 0x08, 0x00, 0x02, 0x00}, 5, true},
      {"checksum", {0x06, 0xAA, 0x55, 0x00, 0, 0, 0, 0}, 150, true},
      {"write option word 0", {0x08, 0xAA, 0x55, 0x00, 0x02, 0, 0, 0}, 0, true},
      {"write option word 1", {0x08, 0xAA, 0x55, 0x01, 0x5A, 0xFA, 0x45, 0xE2}, 50, true},
      {"read option word 0", {0x09, 0xAA, 0x55, 0x00, 0, 0, 0, 0}, 0, false},
      {"read option word 1", {0x09, 0xAA, 0x55, 0x01, 0, 0, 0, 0}, 0, false},
  };
  const Bytes before = {0x09, 0xAA, 0x55, 0x00};  // the reply of the read that precedes each request
  for (const TimedRequest& r : requests) {
    SCOPED_TRACE(r.name);
    auto backend = makeSimBackend("isp7500:password=12345678", clock);
    IspWire wire(*backend);
    ASSERT_TRUE(wire.send(kEnter));
    if (r.unlocked) {
      ASSERT_EQ(tail(wire.ask(kUnlockGood)), kAccepted);
    }
    wire.ask({0x09, 0xAA, 0x55, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(SimIspLoader::replyDelayMs(r.command), r.waitMs);

    const int64_t sentAt = clock.nowMs();
    ASSERT_TRUE(wire.send(r.command));
    if (virtualTime && r.waitMs > 0) clock.sleepMs(r.waitMs - 1);
    const Bytes early = wire.read();
    const bool readEarly = clock.nowMs() - sentAt < r.waitMs;
    if (virtualTime) {
      EXPECT_EQ(readEarly, r.waitMs > 0);
    }
    ASSERT_EQ(early.size(), 8u);
    if (readEarly) {
      EXPECT_EQ(Bytes(early.begin(), early.begin() + 4), before) << "read before the wait passed";
      EXPECT_GE(backend->device(0).ispState().earlyReads, 1u);
    }
    clock.sleepMs(r.waitMs - (virtualTime && r.waitMs > 0 ? r.waitMs - 1 : 0));
    const Bytes ready = wire.read();
    ASSERT_EQ(ready.size(), 8u);
    EXPECT_EQ(Bytes(ready.begin(), ready.begin() + 4), Bytes(r.command.begin(), r.command.begin() + 4));
    EXPECT_NE(tail(ready), Bytes(4, 0)) << "accepted or answered";
  }
}

TEST(SimIspLoader, ARequestsReplyIsReadyOnlyAfterItsWaitInVirtualTime) {
  platform::VirtualClock clock;
  checkRequestTiming(clock, true);
}

TEST(SimIspLoader, ARequestsReplyIsReadyOnlyAfterItsWaitInRealTime) {
  platform::SystemClock clock;
  checkRequestTiming(clock, false);
}

}  // namespace
}  // namespace qkal::sim
