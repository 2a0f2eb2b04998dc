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
  IspWire(SimHidBackend& backend) : device_(backend.open(backend.device(0).path())) {}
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
  Bytes ask(Bytes command) {
    if (!send(std::move(command))) return {};
    return read();
  }

 private:
  std::unique_ptr<platform::HidDevice> device_;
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

}  // namespace
}  // namespace qkal::sim
