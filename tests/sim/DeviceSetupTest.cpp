// The --simulate device string.
#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "sim/DeviceSetup.h"
#include "sim/SimHidBackend.h"

namespace qkal::sim {
namespace {

TEST(DeviceSetup, DefaultsOfEachKind) {
  const auto devices = parseDevices("short9;long64");
  ASSERT_EQ(devices.size(), 2u);
  const DeviceSetup& s = devices[0];
  EXPECT_EQ(s.kind, SimKind::Short9);
  EXPECT_EQ(s.productId, 0x0E01);
  EXPECT_EQ(s.protocolRevision, 0);
  EXPECT_EQ(s.firmwareVersion, 36);
  EXPECT_EQ(s.firmwareVariant, 1);
  EXPECT_EQ(s.modelType, 11);
  EXPECT_EQ(s.memoryBytes, 8192u);
  EXPECT_EQ(s.runMode, 3);
  const DeviceSetup& l = devices[1];
  EXPECT_EQ(l.kind, SimKind::Long64);
  EXPECT_EQ(l.productId, 0x0E03);
  EXPECT_EQ(l.protocolRevision, 1);
  EXPECT_EQ(l.firmwareVersion, 12);
  EXPECT_EQ(l.firmwareVariant, 3);
  EXPECT_EQ(l.modelType, 11);
  EXPECT_EQ(l.maxDpiStep, 64);
  EXPECT_EQ(l.memoryBytes, 8192u);
  EXPECT_EQ(l.runMode, 3);
}

TEST(DeviceSetup, EveryOption) {
  const auto d = parseDevices(
      "long64:product=0x0E04,firmware=20,variant=7,model=12,maxdpi=70,runmode=2,revision=3,memory=0x4000,"
      "state=/tmp/a=b.bin,latency=4,busy=9");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].productId, 0x0E04);
  EXPECT_EQ(d[0].firmwareVersion, 20);
  EXPECT_EQ(d[0].firmwareVariant, 7);
  EXPECT_EQ(d[0].modelType, 12);
  EXPECT_EQ(d[0].maxDpiStep, 70);
  EXPECT_EQ(d[0].runMode, 2);
  EXPECT_EQ(d[0].protocolRevision, 3);
  EXPECT_EQ(d[0].memoryBytes, 16384u);
  EXPECT_TRUE(d[0].memoryGiven);
  EXPECT_EQ(d[0].statePath, "/tmp/a=b.bin");
  EXPECT_EQ(d[0].latencyMs, 4);
  EXPECT_EQ(d[0].busyPolls, 9);
  EXPECT_EQ(parseDevices("short9:product=3586")[0].productId, 0x0E02);
}

TEST(DeviceSetup, RejectsBadStringsWithOneLineNamingTheFault) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "no simulated device"},
      {"short9;", "device 2 \"\": empty device"},
      {";long64", "device 1 \"\": empty device"},
      {"short10", "unknown device kind \"short10\""},
      {"Short9", "unknown device kind"},
      {"isp7500:firmware=3", "unknown option \"firmware\" for isp7500"},
      {"isp7b00:state=/tmp/x", "unknown option \"state\""},
      {"isp7500:password=1234567", "expected 8 digits"},
      {"isp7500:password=1234567a", "expected 8 digits"},
      {"isp7500:unplug=0", "out of range 1..100000"},
      {"isp7500:ispunplug=3", "unknown option \"ispunplug\" for isp7500"},
      {"short9:ispunplug=0", "out of range 1..100000"},
      {"short9:password=12345678", "applies to isp7500 and isp7b00 only"},
      {"long64:corrupt=3", "applies to isp7500 and isp7b00 only"},
      {"short9:", "empty option list"},
      {"short9:firmware=1,", "empty option"},
      {"short9:firmware", "needs a value"},
      {"short9:firmware=", "empty value"},
      {"short9:colour=1", "unknown option \"colour\""},
      {"short9:firmware=1,firmware=2", "given twice"},
      {"short9:firmware=x1", "not a number"},
      {"short9:firmware=256", "out of range 0..255"},
      {"short9:firmware=-1", "not a number"},
      {"short9:firmware=99999999999999999999999", "not a number"},
      {"short9:product=0x0E03", "not a short9 product"},
      {"long64:product=0x0E01", "not a long64 product"},
      {"short9:revision=1", "long64 devices only"},
      {"long64:revision=0", "out of range 1..255"},
      {"long64:memory=2047", "out of range 2048..65536"},
      {"long64:memory=65537", "out of range"},
      {"short9:maxdpi=0", "out of range"},
      {"short9:latency=10001", "out of range"},
      {"short9:busy=100001", "out of range"},
      {"long64:serial=QK 1", "option serial"},
      {"isp7500:serial=QK1", "unknown option \"serial\" for isp7500"},
      {"short9:firmware=1\n", "\\x0a"},
      {"short9 ", "unknown device kind \"short9 \""},
  };
  for (const auto& c : cases) {
    try {
      parseDevices(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SimSetupError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.text << " -> " << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

// unplug=N on a mouse: it leaves the bus when its N-th feature transfer starts (that one fails).
TEST(DeviceSetup, MouseUnplugsAtTheGivenTransfer) {
  EXPECT_EQ(parseDevices("long64:unplug=7")[0].unplugTransfer, 7u);
  platform::VirtualClock clock;
  const auto backend = makeSimBackend("short9:unplug=3", clock);
  SimMouse& mouse = backend->device(0);
  const auto device = backend->open(mouse.path());
  ASSERT_TRUE(device);
  std::vector<uint8_t> report(9, 0);
  EXPECT_TRUE(device->getFeature(report));
  EXPECT_TRUE(device->getFeature(report));
  EXPECT_TRUE(mouse.plugged());
  EXPECT_FALSE(device->getFeature(report));
  EXPECT_FALSE(mouse.plugged());
}

TEST(DeviceSetup, ProgrammingModeKindsAndTheirOptions) {
  const auto d = parseDevices("isp7500;isp7b00:password=12345678,chipid=0x01000A00,corrupt=5,unplug=9,latency=1");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].kind, SimKind::Isp7500);
  EXPECT_EQ(d[0].productId, 0x7500);
  EXPECT_TRUE(d[0].ispPassword.empty());
  EXPECT_FALSE(d[0].ispChipIdGiven);
  EXPECT_EQ(d[1].productId, 0x7B00);
  EXPECT_EQ(d[1].ispPassword, "12345678");
  EXPECT_EQ(d[1].ispChipId, 0x01000A00u);
  EXPECT_TRUE(d[1].ispChipIdGiven);
  EXPECT_EQ(d[1].ispCorruptPiece, 5u);
  EXPECT_EQ(d[1].ispUnplugPiece, 9u);
  EXPECT_EQ(d[1].latencyMs, 1);
  // A mouse's boot loader (once it entered programming mode) takes the unplug piece as ispunplug.
  EXPECT_EQ(parseDevices("long64:ispunplug=12")[0].ispUnplugPiece, 12u);

  platform::VirtualClock clock;
  const auto backend = makeSimBackend("isp7500;isp7b00", clock);
  const auto interfaces = backend->enumerate();
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[0].vendorId, 0x0C45);
  EXPECT_EQ(interfaces[0].productId, 0x7500);
  EXPECT_EQ(interfaces[0].featureReportLength, 9);
  EXPECT_NE(interfaces[0].path.find("vid_0c45&pid_7500"), std::string::npos);
  EXPECT_EQ(interfaces[1].featureReportLength, 65);
  EXPECT_TRUE(interfaces[1].featureReportIdZero);
}

TEST(DeviceSetup, LimitsTheNumberOfDevices) {
  std::string text = "short9";
  for (size_t i = 1; i < kMaxSimDevices; ++i) text += ";long64";
  EXPECT_EQ(parseDevices(text).size(), kMaxSimDevices);
  EXPECT_THROW(parseDevices(text + ";short9"), SimSetupError);
}

TEST(DeviceSetup, BuildsABackendOrThrows) {
  platform::VirtualClock clock;
  const auto backend = makeSimBackend("short9;long64:product=0x0E04", clock);
  ASSERT_EQ(backend->deviceCount(), 2u);
  EXPECT_EQ(backend->device(1).setup().productId, 0x0E04);
  EXPECT_EQ(backend->enumerate().size(), 4u);  // two interfaces each
  EXPECT_NE(backend->device(0).path(), backend->device(1).path());
  EXPECT_THROW(makeSimBackend("short9:memory=10", clock), SimSetupError);
  EXPECT_THROW(makeSimBackend("short9:state=/tmp/x.bin;long64:state=/tmp/x.bin", clock), SimSetupError);
}

}  // namespace
}  // namespace qkal::sim
