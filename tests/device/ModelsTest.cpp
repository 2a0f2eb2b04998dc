// The table of mouse models: every row is found by the facts it is keyed on, and the firmware
// thresholds hold at their edges.
#include <gtest/gtest.h>

#include <functional>

#include "device/DeviceRecord.h"
#include "device/Models.h"
#include "platform/hid/HidBackend.h"

namespace qkal::device {
namespace {

platform::HidInterfaceInfo configurationInterfaceOf(const ProductModel& p) {
  const GenerationModel& g = generationModel(p.generation);
  platform::HidInterfaceInfo info;
  info.vendorId = kVendorId;
  info.productId = p.productId;
  info.interfaceNumber = g.interfaceNumber;
  info.usagePage = g.usagePage;
  info.usage = g.usage;
  info.featureReportLength = static_cast<uint16_t>(g.featureReportLength);
  return info;
}

TEST(ModelTable, EveryProductIsMatchedOnItsInterfaceFactsAndOnNoneChanged) {
  for (const ProductModel& p : kProducts) {
    EXPECT_EQ(findProduct(kVendorId, p.productId), &p);
    EXPECT_EQ(generationModel(p.generation).generation, p.generation);
    const platform::HidInterfaceInfo sane = configurationInterfaceOf(p);
    EXPECT_EQ(configurationInterface(sane), p.generation) << p.productId;
    // One fact changed at a time: the interface is none of ours.
    const std::function<void(platform::HidInterfaceInfo&)> changes[] = {
        [](auto& i) { i.vendorId = 0x046D; },
        [](auto& i) { i.productId = 0x0E05; },
        [](auto& i) { i.interfaceNumber ^= 1; },
        [](auto& i) { i.interfaceNumber = -1; },
        [](auto& i) { i.usagePage = i.usagePage == kShort9UsagePage ? kLong64UsagePage : kShort9UsagePage; },
        [](auto& i) { i.usage = i.usage == kShort9Usage ? kLong64Usage : kShort9Usage; },
        [](auto& i) { i.featureReportLength = 0; },
    };
    for (size_t c = 0; c < std::size(changes); ++c) {
      platform::HidInterfaceInfo info = sane;
      changes[c](info);
      EXPECT_FALSE(configurationInterface(info)) << p.productId << " change " << c;
    }
  }
  EXPECT_EQ(findProduct(0x0C45, 0x0E01), nullptr);
}

TEST(ModelTable, EveryModelTypeIsFoundByItsNumberAndOthersFallBack) {
  for (const ModelTraits& m : kModelTraits) EXPECT_EQ(&modelTraits(m.number), &m) << m.number;
  for (int unknown : {0, 1, 7, 10, 14, 34, 255}) EXPECT_EQ(modelTraits(unknown).number, kOtherModel) << unknown;

  struct Case {
    int model;
    std::array<uint8_t, 4> levels;
    int level;
    int manualMaximum, manualDigits;
  } cases[] = {
      {6, {8, 16, 32, 48}, 2, 3000, 5}, {11, {20, 40, 60, 100}, 1, 3000, 5}, {12, {16, 32, 48, 70}, 1, 255, 3},
      {13, {8, 16, 32, 48}, 2, 255, 3}, {0, {8, 16, 32, 48}, 2, 3000, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaultLevelSteps(c.model), c.levels) << c.model;
    EXPECT_EQ(defaultLevelIndex(c.model), c.level) << c.model;
    EXPECT_EQ(manualLiftMaximum(c.model), c.manualMaximum) << c.model;
    EXPECT_EQ(manualLiftDigits(c.model), c.manualDigits) << c.model;
  }
}

TEST(ModelTable, FirmwareThresholdsAtTheirEdges) {
  EXPECT_EQ(displayedFirmware(Generation::Short9, 36), 1);
  EXPECT_EQ(displayedFirmware(Generation::Short9, 30), 0);  // never negative
  EXPECT_EQ(displayedFirmware(Generation::Long64, 12), 1);
  EXPECT_EQ(displayedFirmware(Generation::Long64, 11), 0);

  EXPECT_FALSE(enableFlagsOffered(Generation::Short9, 33));
  EXPECT_TRUE(enableFlagsOffered(Generation::Short9, 34));
  EXPECT_TRUE(enableFlagsOffered(Generation::Long64, 0));

  EXPECT_FALSE(angleSnappingOffered(0, 35));
  EXPECT_TRUE(angleSnappingOffered(0, 36));
  EXPECT_FALSE(angleSnappingOffered(1, 20));
  EXPECT_TRUE(angleSnappingOffered(2, 0));

  struct Case {
    int model, revision, firmware;
    bool flag;
  } cases[] = {
      {6, 0, 0, true},    {11, 1, 12, true}, {12, 1, 35, false}, {12, 2, 12, true},
      {13, 0, 35, false}, {13, 0, 36, true}, {0, 2, 40, false},  {14, 2, 40, false},
  };
  for (const Case& c : cases) {
    DeviceRecord r;
    r.modelType = c.model;
    r.protocolRevision = c.revision;
    r.firmwareVersion = c.firmware;
    EXPECT_EQ(capabilityFlag(r), c.flag) << c.model << " rev " << c.revision << " fw " << c.firmware;
  }
}

}  // namespace
}  // namespace qkal::device
