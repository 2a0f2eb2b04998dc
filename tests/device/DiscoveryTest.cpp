// Discovery against the simulated mice: probe of every model, the list, and the interfaces
// that must not be listed.
#include <gtest/gtest.h>

#include "FakeHidDevice.h"
#include "HookedBackend.h"
#include "device/Discovery.h"
#include "sim/SimHidBackend.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

using testing::HookedBackend;

class ProbeEveryModel : public ::testing::TestWithParam<sim::SimModel> {};

TEST_P(ProbeEveryModel, RecordMatchesTheDevice) {
  platform::VirtualClock clock;
  sim::SimHidBackend backend(clock);
  const sim::DeviceSetup setup = sim::setupOf(GetParam());
  sim::SimMouse& mouse = backend.add(setup);
  DeviceLink link(backend, clock);

  EXPECT_EQ(EnumerateDevices(link), 1u);
  ASSERT_EQ(DevicePathAt(link, 0), mouse.path());
  EXPECT_EQ(DevicePathAt(link, 1), "");
  const auto rec = link.record(mouse.path());
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->vendorId, 0x5A17);
  EXPECT_EQ(rec->productId, setup.productId);
  EXPECT_EQ(rec->protocolRevision, setup.protocolRevision);
  EXPECT_EQ(rec->firmwareVersion, setup.firmwareVersion);
  EXPECT_EQ(rec->firmwareVariant, setup.firmwareVariant);
  EXPECT_EQ(rec->runMode, 3);
  EXPECT_EQ(rec->modelType, setup.modelType);
  EXPECT_EQ(rec->maxDpiStep, setup.maxDpiStep);

  // Short9 devices fill only the 16 button entries; Long64 devices the whole table.
  const auto table = mouse.factoryTable();
  const bool short9 = setup.kind == sim::SimKind::Short9;
  for (size_t i = 0; i < FactoryTable::kSize; ++i) {
    uint8_t expected = table[i];
    if (short9) {
      const bool entry = i >= 72 && i < 136;
      expected = entry ? table[i] : 0;
      if (entry && (i - 72) % 4 == 0 && expected > 50) expected = 1;
    }
    EXPECT_EQ(rec->table().bytes()[i], expected) << "table byte " << i;
  }
  if (short9) {
    EXPECT_TRUE(mouse.live().probeFinished);
  }

  // A second enumeration refreshes the record and does not list the path twice.
  EXPECT_EQ(EnumerateDevices(link), 1u);
  EXPECT_EQ(link.devicePaths().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ProbeEveryModel, sim::allSimModels(), sim::SimModelName{});

TEST(Discovery, TwoMiceAreListedInOrderAndRemovedByPath) {
  platform::VirtualClock clock;
  auto backend = sim::makeSimBackend("short9;long64", clock);
  DeviceLink link(*backend, clock);
  EXPECT_EQ(EnumerateDevices(link), 2u);
  const auto paths = link.devicePaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], backend->device(0).path());
  EXPECT_EQ(paths[1], backend->device(1).path());
  EXPECT_EQ(link.record(paths[0])->generation(), Generation::Short9);
  EXPECT_EQ(link.record(paths[1])->generation(), Generation::Long64);

  RemoveDevice(link, paths[0]);
  EXPECT_EQ(DevicePathAt(link, 0), paths[1]);
  EXPECT_TRUE(link.record(paths[0]));     // records stay
  EXPECT_EQ(EnumerateDevices(link), 2u);  // re-enumeration appends it again
  EXPECT_EQ(DevicePathAt(link, 1), paths[0]);
}

TEST(Discovery, RunModeOtherThanThreeIsNotListed) {
  for (const char* devices : {"short9:runmode=2", "short9:firmware=20,runmode=5", "long64:runmode=2"}) {
    platform::VirtualClock clock;
    auto backend = sim::makeSimBackend(devices, clock);
    DeviceLink link(*backend, clock);
    EXPECT_EQ(EnumerateDevices(link), 0u) << devices;
    EXPECT_TRUE(link.devicePaths().empty()) << devices;
  }
}

TEST(Discovery, ForeignOrUnreadableIdentityIsNotListed) {
  struct Case {
    const char* devices;
    std::function<std::optional<std::vector<uint8_t>>(std::optional<std::vector<uint8_t>>)> identity;
  } cases[] = {
      {"short9",
       [](auto s) {
         (*s)[3] = 'X';
         return s;
       }},
      {"short9", [](auto) { return std::nullopt; }},
      {"long64",
       [](auto s) {
         (*s)[2] = 'V';
         return s;
       }},
      {"long64", [](auto) { return std::nullopt; }},
      {"long64",
       [](auto) {
         return std::vector<uint8_t>{0x00, 0x03};
       }},  // too short for "AG"
  };
  for (auto& c : cases) {
    platform::VirtualClock clock;
    auto sim = sim::makeSimBackend(c.devices, clock);
    HookedBackend backend(*sim);
    backend.rewriteString = [&](int index, std::optional<std::vector<uint8_t>> s) {
      return index == 199 ? c.identity(std::move(s)) : s;
    };
    DeviceLink link(backend, clock);
    EXPECT_EQ(EnumerateDevices(link), 0u) << c.devices;
    EXPECT_TRUE(link.devicePaths().empty());
  }
}

TEST(Discovery, QuestionMarkAsSecondPathCharacterIsReplaced) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64", clock);
  const std::string real = sim->device(0).path();
  ASSERT_EQ(real.substr(0, 4), "\\\\?\\");
  HookedBackend backend(*sim);
  backend.rewritePath = [](std::string p) {
    p[1] = '?';  // "\??\hid#..."
    return p;
  };
  DeviceLink link(backend, clock);
  EXPECT_EQ(EnumerateDevices(link), 1u);
  EXPECT_EQ(DevicePathAt(link, 0), real);
  for (const auto& p : backend.opened) EXPECT_EQ(p[1], '\\') << p;
}

TEST(Discovery, CandidatePathsIgnoreLetterCase) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("short9;long64", clock);
  DeviceLink link(*sim, clock);
  const std::string s9 = sim->device(0).path();
  const std::string l64 = sim->device(1).path();
  auto upper = [](std::string p) {
    for (auto& ch : p) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return p;
  };
  auto swapInterface = [](std::string p, const char* from, const char* to) {
    p.replace(p.find(from), 5, to);
    return p;
  };
  EXPECT_TRUE(IsCandidatePath(link, s9));
  EXPECT_TRUE(IsCandidatePath(link, l64));
  EXPECT_TRUE(IsCandidatePath(link, upper(s9)));
  EXPECT_TRUE(IsCandidatePath(link, upper(l64)));
  EXPECT_FALSE(IsCandidatePath(link, swapInterface(l64, "mi_01", "mi_00")));  // the pointer interface
  EXPECT_FALSE(IsCandidatePath(link, swapInterface(s9, "mi_00", "mi_01")));
  EXPECT_FALSE(IsCandidatePath(link, "\\\\?\\hid#vid_046d&pid_c077#x"));  // cannot be opened
}

// The path is only a name: mice are found by what their interfaces report, whatever the path
// says, and are listed under the path enumeration gave.
TEST(Discovery, InterfaceFactsDecideNotThePathText) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("short9;long64", clock);
  const std::string s9 = sim->device(0).path();
  const std::string l64 = sim->device(1).path();
  HookedBackend backend(*sim);
  // Every interface gets a made-up path naming a foreign product on interface 0.
  std::vector<std::string> real;
  backend.rewritePath = [&](std::string p) {
    real.push_back(p);
    return "\\\\?\\hid#vid_046d&pid_c077&mi_00#" + std::to_string(real.size() - 1);
  };
  backend.innerPath = [&](std::string p) { return real.at(std::stoul(p.substr(p.rfind('#') + 1))); };
  DeviceLink link(backend, clock);
  EXPECT_EQ(EnumerateDevices(link), 2u);
  const auto paths = link.devicePaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(real.at(std::stoul(paths[0].substr(paths[0].rfind('#') + 1))), s9);
  EXPECT_EQ(real.at(std::stoul(paths[1].substr(paths[1].rfind('#') + 1))), l64);
  EXPECT_EQ(link.record(paths[1])->productId, 0x0E03);
  EXPECT_EQ(link.record(paths[1])->generation(), Generation::Long64);
}

TEST(Discovery, CountsProgrammingModeInterfaces) {
  platform::VirtualClock clock;
  testing::FakeBackend fake;
  auto sim = sim::makeSimBackend("long64", clock);
  HookedBackend backend(*sim);
  auto iface = [](uint16_t vendor, uint16_t product) {
    platform::HidInterfaceInfo i;
    i.path = "isp";
    i.vendorId = vendor;
    i.productId = product;
    return i;
  };
  backend.extra = {iface(0x0C45, 0x7500), iface(0x0C45, 0x7B00), iface(0x0C45, 0x7B00), iface(0x0C45, 0x7600),
                   iface(0x5A17, 0x7500)};
  backend.extra.back().path = "\\\\?\\hid#vid_0c45&pid_7500#named-like-a-loader";
  DeviceLink link(backend, clock);
  EXPECT_FALSE(IsProgrammingModeInterface(link, backend.extra.back().path));  // its facts say otherwise
  auto loader = sim::makeSimBackend("isp7b00", clock);
  DeviceLink loaderLink(*loader, clock);
  EXPECT_TRUE(IsProgrammingModeInterface(loaderLink, loader->enumerate().front().path));
  EXPECT_FALSE(IsProgrammingModeInterface(loaderLink, "\\\\?\\hid#vid_0c45&pid_7b00#gone"));
  const auto counts = CountProgrammingModeDevices(link);
  EXPECT_EQ(counts.isp7500, 1);
  EXPECT_EQ(counts.isp7B00, 2);
  EXPECT_EQ(link.programmingModeCounts().isp7B00, 2);
}

}  // namespace
}  // namespace qkal::device
