#include "platform/hid/ReportDescriptor.h"

#include <gtest/gtest.h>

#include "ReportDescriptors.h"

namespace qkal::platform {
namespace {

using namespace test_descriptors;

struct Expect {
  const char* name;
  std::span<const uint8_t> bytes;
  uint16_t usagePage, usage;
  bool usesReportIds;
  uint16_t inputLength, outputLength, featureLength;
};

TEST(ReportDescriptorTest, ReadsUsageAndWindowsLengthsOfRealMice) {
  const Expect cases[] = {
      {"boot mouse", kBootMouse, 0x0001, 0x0002, false, 4, 0, 0},
      {"gaming mouse", kGamingMouse, 0x0001, 0x0002, true, 9, 0, 64},
      {"q-kal mi_00", kQkalInterface0, 0x0001, 0x0002, false, 7, 0, 9},
      {"q-kal mi_01", kQkalInterface1, 0xFF18, 0x0001, true, 17, 0, 64},
      {"q-kal10 vendor", kQkal10Vendor, 0xFF23, 0x0001, true, 16, 0, 0},
      {"q-kal20 vendor", kQkal20Vendor, 0xFF18, 0x0001, true, 64, 0, 64},
      {"keyboard", kBootKeyboard, 0x0001, 0x0006, false, 9, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto d = parseReportDescriptor(c.bytes, &error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(d->hasApplicationCollection);
    EXPECT_EQ(d->usagePage, c.usagePage);
    EXPECT_EQ(d->usage, c.usage);
    EXPECT_EQ(d->usesReportIds, c.usesReportIds);
    EXPECT_EQ(d->inputReportLength(), c.inputLength);
    EXPECT_EQ(d->outputReportLength(), c.outputLength);
    EXPECT_EQ(d->featureReportLength(), c.featureLength);
  }
}

TEST(ReportDescriptorTest, KeepsSizesPerReportId) {
  auto gaming = parseReportDescriptor(kGamingMouse);
  ASSERT_TRUE(gaming);
  ASSERT_EQ(gaming->reports.size(), 3u);
  EXPECT_EQ(gaming->reports[0].reportId, 1);
  EXPECT_EQ(gaming->reports[0].inputBits, 64u);
  EXPECT_EQ(gaming->report(5)->featureBits, 63u * 8);
  EXPECT_EQ(gaming->report(6)->featureBits, 7u * 8);
  EXPECT_FALSE(gaming->report(0));

  auto qkal0 = parseReportDescriptor(kQkalInterface0);
  ASSERT_TRUE(qkal0);
  ASSERT_EQ(qkal0->reports.size(), 1u);
  EXPECT_EQ(qkal0->reports[0].reportId, 0);
  EXPECT_EQ(qkal0->reports[0].featureBits, 64u);
}

TEST(ReportDescriptorTest, SplitsReportsByTopLevelCollection) {
  auto d = parseReportDescriptor(kMultiCollection);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->usagePage, 0x0001);  // the first application collection
  EXPECT_EQ(d->usage, 0x0006);
  EXPECT_EQ(d->featureReportLength(), 64);
  ASSERT_EQ(d->collections.size(), 3u);
  const struct {
    uint16_t usagePage, usage, input, feature;
  } want[] = {{0x0001, 0x0006, 9, 0}, {0x000C, 0x0001, 3, 0}, {0xFF18, 0x0001, 0, 64}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d->collections[i].usagePage, want[i].usagePage);
    EXPECT_EQ(d->collections[i].usage, want[i].usage);
    EXPECT_EQ(d->collections[i].inputReportLength(), want[i].input);
    EXPECT_EQ(d->collections[i].featureReportLength(), want[i].feature);
  }
  ASSERT_EQ(d->collections[2].reports.size(), 2u);
  EXPECT_EQ(d->collections[2].reports[1].reportId, 4);
  EXPECT_EQ(d->collections[2].reports[1].featureBits, 56u);

  // Nested collections belong to their top-level collection; the boot mouse has one.
  auto mouse = parseReportDescriptor(kBootMouse);
  ASSERT_TRUE(mouse);
  ASSERT_EQ(mouse->collections.size(), 1u);
  EXPECT_EQ(mouse->collections[0].inputReportLength(), 4);
}

TEST(ReportDescriptorTest, HandlesLongItemsFourByteUsagesAndPushPop) {
  const uint8_t bytes[] = {
      0xFE, 0x02, 0x10, 0xAA, 0xBB,        // long item, skipped
      0x0B, 0x01, 0x00, 0x18, 0xFF,        // Usage 0xFF18:0x0001 with its own page
      0xA1, 0x01,                          // Collection (Application)
      0x75, 0x08, 0x95, 0x04,              // Report Size 8, Count 4
      0xA4,                                // Push
      0x75, 0x01, 0x95, 0x01, 0x81, 0x02,  // one bit of input
      0xB4,                                // Pop: 8 x 4 again
      0xB1, 0x02,                          // Feature: 32 bits
      0xC0,
  };
  auto d = parseReportDescriptor(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->usagePage, 0xFF18);
  EXPECT_EQ(d->usage, 0x0001);
  EXPECT_EQ(d->inputReportLength(), 2);
  EXPECT_EQ(d->featureReportLength(), 5);
}

TEST(ReportDescriptorTest, NoApplicationCollectionMeansNoUsage) {
  const uint8_t bytes[] = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x00, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0xC0};
  auto d = parseReportDescriptor(bytes);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->hasApplicationCollection);
  EXPECT_EQ(d->usagePage, 0);
  EXPECT_EQ(d->featureReportLength(), 2);
  EXPECT_TRUE(parseReportDescriptor(std::span<const uint8_t>{}));
}

TEST(ReportDescriptorTest, RejectsMalformedDescriptorsWithTheOffset) {
  const std::vector<uint8_t> push17(17, 0xA4);
  std::vector<uint8_t> collections65;
  for (int i = 0; i < 65; ++i) collections65.insert(collections65.end(), {0xA1, 0x01, 0xC0});
  const struct {
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {{0x05, 0x01, 0x06, 0x00}, "offset 2: item 06 needs 2 data bytes, 1 left"},
      {{0x07, 0x01, 0x02, 0x03}, "offset 0: item 07 needs 4 data bytes, 3 left"},
      {{0xFE, 0x05, 0x00, 0x01}, "offset 0: long item needs 5 data bytes"},
      {{0x05, 0x01, 0xFE}, "offset 2: truncated long item"},
      {{0x85, 0x00}, "offset 0: invalid Report ID 0"},
      {{0x86, 0x00, 0x01}, "offset 0: invalid Report ID 256"},
      {{0xB4}, "offset 0: Pop without Push"},
      {push17, "offset 16: Push nested too deeply"},
      {collections65, "offset 192: too many top-level collections"},
      {{0xC0}, "offset 0: End Collection without a collection"},
      {{0xA1, 0x01, 0xA1, 0x00, 0xC0}, "offset 5: collection not closed"},
      {{0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0x02}, "offset 10: report 0 is too large"},
      // Many small fields adding up past what a 16-bit length can describe.
      {{0x75, 0x08, 0x96, 0xFF, 0x7F, 0xB1, 0x02, 0xB1, 0x02, 0xB1, 0x02}, "offset 9: report 0 is too large"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parseReportDescriptor(c.bytes, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace qkal::platform
