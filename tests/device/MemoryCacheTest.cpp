#include <gtest/gtest.h>

#include "device/MemoryCache.h"

namespace qkal::device {
namespace {

TEST(MemoryCache, ServesOnlyTheSelectedDeviceAfterSelection) {
  MemoryCache cache;
  EXPECT_FALSE(cache.serves(""));
  cache.select("a");
  EXPECT_TRUE(cache.serves("a"));
  EXPECT_FALSE(cache.serves("b"));
}

TEST(MemoryCache, ValidityRules) {
  MemoryCache cache;
  cache.select("a");
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  cache.store(12, bytes, true);  // 12..19: 12..15 never become valid
  uint8_t out[4] = {};
  EXPECT_FALSE(cache.read(12, out));
  EXPECT_FALSE(cache.holds(15, 2));
  ASSERT_TRUE(cache.read(16, out));
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[3], 8);

  const uint8_t written[1] = {0xEE};
  cache.store(17, written, false);  // a write makes its byte go to the device next time
  EXPECT_FALSE(cache.holds(16, 4));
  EXPECT_TRUE(cache.holds(18, 2));

  cache.select("a");  // selection clears everything
  EXPECT_FALSE(cache.holds(18, 2));
}

TEST(MemoryCache, AddressesFromTheEndOfTheImageAreOutside) {
  MemoryCache cache;
  cache.select("a");
  const uint8_t bytes[4] = {1, 2, 3, 4};
  cache.store(MemoryCache::kSize - 2, bytes, true);  // the last two bytes are dropped
  EXPECT_TRUE(cache.holds(MemoryCache::kSize - 2, 2));
  EXPECT_FALSE(cache.holds(MemoryCache::kSize - 2, 3));
  cache.store(0xFFFFFFF0u, bytes, true);  // far outside: ignored, no overflow
  uint8_t out[2] = {};
  EXPECT_FALSE(cache.read(0xFFFFFFFFu, out));
}

}  // namespace
}  // namespace qkal::device
