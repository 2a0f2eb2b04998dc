#include <gtest/gtest.h>

#include <vector>

#include "device/InputReports.h"

namespace qkal::device {
namespace {

// A state report of length n with a valid checksum in the last byte.
std::vector<uint8_t> stateReport(size_t n, uint8_t level, uint8_t x, uint8_t y, uint8_t profile, uint8_t flags,
                                 uint16_t lift) {
  std::vector<uint8_t> r(n, 0);
  r[0] = 0x05;
  r[1] = 0x0C;
  r[2] = level;
  r[3] = x;
  r[4] = y;
  r[5] = profile;
  r[6] = flags;
  r[7] = static_cast<uint8_t>(lift);
  r[8] = static_cast<uint8_t>(lift >> 8);
  r[n - 2] = 13;
  uint8_t x_ = 0;
  for (size_t i = 1; i + 1 < n; ++i) x_ ^= r[i];
  r[n - 1] = x_;
  return r;
}

TEST(InputReports, DecodesStateReports) {
  for (size_t n : {size_t{16}, size_t{64}}) {
    auto s = DecodeStateReport(stateReport(n, 0xF2, 20, 40, 0x03, 0x81, 0x12DC));
    ASSERT_TRUE(s) << n;
    EXPECT_EQ(*s, (StateReport{.level = 2,
                               .x = 20,
                               .y = 40,
                               .profile = 3,
                               .angleSnapping = true,
                               .scrollChangesSensitivity = true,
                               .liftValue = 0x12DC}));
  }
}

TEST(InputReports, LevelAndProfileAboveFourReadAsFour) {
  auto s = DecodeStateReport(stateReport(16, 7, 1, 1, 6, 0, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->level, 4);
  EXPECT_EQ(s->profile, 4);
  EXPECT_EQ(DecodeStateReport(stateReport(16, 5, 1, 1, 0, 0, 0))->level, 4);
}

TEST(InputReports, RejectsReportsThatFailTheStateTests) {
  auto good = stateReport(16, 1, 2, 3, 1, 0, 0);
  auto badSum = good;
  badSum[15] ^= 1;
  auto badSelection = stateReport(16, 1, 2, 3, 1, 0, 0);
  badSelection[14] = 12;
  badSelection[15] ^= 13 ^ 12;  // checksum still right
  auto badType = good;
  badType[1] = 0x0D;
  badType[15] ^= 0x0C ^ 0x0D;
  EXPECT_FALSE(DecodeStateReport(badSum));
  EXPECT_FALSE(DecodeStateReport(badSelection));
  EXPECT_FALSE(DecodeStateReport(badType));
  EXPECT_FALSE(DecodeStateReport(std::vector<uint8_t>{}));
  EXPECT_FALSE(DecodeStateReport(std::vector<uint8_t>{0x00, 0x0C, 13, 0x01}));  // too short
}

TEST(InputReports, OnlyReportsOfElevenTo999BytesAreDecoded) {
  // Well-formed reports of every kind; only the length decides.
  const struct {
    size_t length;
    bool decoded;
  } cases[] = {{9, false}, {10, false}, {11, true}, {16, true}, {64, true}, {999, true}, {1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(DecodeStateReport(stateReport(c.length, 1, 2, 3, 1, 0, 0)).has_value(), c.decoded);
    std::vector<uint8_t> event(c.length, 0);
    event[0] = 11;
    event[1] = 11;
    if (c.length > 9) event[9] = 1;
    EXPECT_EQ(DecodeEventReport(event).has_value(), c.decoded);
  }
}

TEST(InputReports, DecodesEventReports) {
  std::vector<uint8_t> r(16, 0);
  r[0] = 11;
  r[1] = 11;
  r[2] = 0x01;
  r[9] = 0xFE;
  auto e = DecodeEventReport(r);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->held);
  EXPECT_EQ(e->tiltSteps, -2);
  r[0] = 1;
  EXPECT_TRUE(DecodeEventReport(r));
  r[0] = 2;
  EXPECT_FALSE(DecodeEventReport(r));
  r[0] = 11;
  r[1] = 12;
  EXPECT_FALSE(DecodeEventReport(r));
  EXPECT_FALSE(DecodeEventReport(std::vector<uint8_t>{11, 11, 1}));
}

}  // namespace
}  // namespace qkal::device
