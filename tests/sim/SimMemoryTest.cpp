// The factory configuration and the memory's mirroring, for every model.
#include <gtest/gtest.h>

#include <set>

#include "SimLink.h"
#include "sim/SimHidBackend.h"
#include "sim/SimLayout.h"
#include "sim/testing/AllModels.h"

namespace qkal::sim {
namespace {

class FactoryImage : public ::testing::TestWithParam<SimModel> {};

TEST_P(FactoryImage, HoldsAPlausibleFactoryConfiguration) {
  const SimModel& model = GetParam();
  const DeviceSetup setup = setupOf(model);
  const MemoryLayout& m = layoutOf(model.kind);
  const bool long64 = model.kind == SimKind::Long64;
  const auto image = factoryImage(setup);
  ASSERT_EQ(image.size(), model.memoryBytes);
  EXPECT_EQ(image[0], 0x12);
  EXPECT_EQ(image[image.size() - 1], 0x12);
  EXPECT_EQ(image[image.size() - 2], 0x12);
  EXPECT_EQ(image[m.currentProfile], 0);
  EXPECT_EQ(image[m.currentLevel], 0);
  EXPECT_EQ(image[m.controlByte], 0x10);
  const auto levels = factoryLevels(model.modelType);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(image[m.levels + 2 * i], levels[i]);
    EXPECT_EQ(image[m.levels + 2 * i + 1], levels[i]);
  }
  const uint16_t lift = uint16_t(image[m.lift] | image[m.lift + 1] << 8);
  EXPECT_EQ(lift, factoryLift(setup));

  const auto table = factoryTable(setup);
  for (uint32_t p = 0; p < kProfiles; ++p) {
    const uint32_t block = m.profileBase + p * m.profileSize;
    if (long64) {
      EXPECT_EQ(image[block] & 0x80, 0);
      EXPECT_EQ(image[block + 2], 7);
    } else {
      EXPECT_EQ(image[block], 0x12);
      EXPECT_EQ(image[block + 1], 0x12);
    }
    std::string name;
    for (uint32_t k = 0; k < m.nameUnits && image[block + m.name + 2 * k]; ++k) {
      EXPECT_EQ(image[block + m.name + 2 * k + 1], 0);
      name.push_back(char(image[block + m.name + 2 * k]));
    }
    EXPECT_EQ(name, "Profile " + std::to_string(p + 1));
    for (uint32_t b = 0; b < m.buttons; ++b) {
      const uint8_t function = table[72 + 4 * b];
      EXPECT_EQ(image[block + m.planes + b], function > 50 ? 0 : function) << p << "/" << b;
      for (uint32_t k = 1; k < 4; ++k) EXPECT_EQ(image[block + m.planes + k * m.buttons + b], table[72 + 4 * b + k]);
    }
  }
  // Five different colours.
  std::set<std::vector<uint8_t>> colours;
  for (uint32_t p = 0; p < kProfiles; ++p) {
    const auto at = image.begin() + m.profileBase + p * m.profileSize + m.colour;
    colours.insert(std::vector<uint8_t>(at, at + (long64 ? 3 : 1)));
  }
  EXPECT_EQ(colours.size(), 5u);

  for (uint32_t s = 0; s < kMacroSlots; ++s) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(image[m.directoryBase + 4 * s + k], 0);
    EXPECT_EQ(image[m.modeBytes + s], 8);
  }
}

TEST_P(FactoryImage, SmallMemoriesMirrorAtHigherAddresses) {
  const SimModel& model = GetParam();
  platform::VirtualClock clock;
  SimHidBackend backend(clock);
  SimMouse& mouse = backend.add(setupOf(model));
  test::SimLink link(backend, mouse.path());
  const bool long64 = model.kind == SimKind::Long64;
  // The top of the largest address space reads the end-of-memory markers.
  const uint32_t top = long64 ? 0xFFFF : 0xFFFFFF;
  const uint32_t at = top - 1;
  const auto reply = long64 ? link.ask({0x01, 0x00, 0x00, uint8_t(at), uint8_t(at >> 8)})
                            : link.ask({0x05, 0x00, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), 0, 0x12});
  EXPECT_EQ(reply.at(2), 0x12);
  EXPECT_EQ(reply.at(3), 0x12);
  EXPECT_EQ(reply.at(4), 0x12);  // wrapped round to address 0: the format marker
  // A write above the memory lands at the address modulo the size.
  const uint32_t alias = model.memoryBytes + 0x480;
  if (alias > 0xFFFF) return;  // a 64 KB memory has no alias in 16-bit addresses
  if (long64) {
    link.send({0x01, 0x03, uint8_t(alias), uint8_t(alias >> 8), 1, 0xAB});
  } else {
    link.send({0x05, 0x01, uint8_t(alias), uint8_t(alias >> 8), 0x00, 0xAB, 0x12});
  }
  EXPECT_EQ(mouse.peek(0x480), 0xAB);
}

INSTANTIATE_TEST_SUITE_P(AllModels, FactoryImage, allSimModels(), SimModelName{});

TEST(SimModels, CoverBothGenerationsAndMemoryExtremes) {
  bool short9 = false, long64 = false, smallest = false, largest = false;
  for (const auto& m : simModels()) {
    short9 |= m.kind == SimKind::Short9;
    long64 |= m.kind == SimKind::Long64;
    smallest |= m.memoryBytes == kMinMemoryBytes;
    largest |= m.memoryBytes == kMaxMemoryBytes;
    EXPECT_EQ(m.factoryButtons.size(), layoutOf(m.kind).buttons) << m.name;
  }
  EXPECT_TRUE(short9 && long64 && smallest && largest);
  EXPECT_EQ(simModels()[0].name, "short9");
  EXPECT_EQ(simModels()[1].name, "long64");
}

}  // namespace
}  // namespace qkal::sim
