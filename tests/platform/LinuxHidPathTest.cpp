#include <gtest/gtest.h>

#include "platform/hid/linux/HidPath.h"
#include "platform/hid/linux/UsbStringDescriptor.h"

namespace qkal::platform::linux_hid {
namespace {

const std::string kGuid = "#{4d1e55b2-f16f-11cf-88cb-001111000030}";

TEST(LinuxHidPathTest, BuildsLowerCaseWindowsInterfacePaths) {
  EXPECT_EQ(makeInterfacePath(0x5A17, 0x0E03, 1, 0, "hidraw3"), R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3)" + kGuid);
  EXPECT_EQ(makeInterfacePath(0x0C45, 0x7B00, -1, 0, "hidraw12"), R"(\\?\hid#vid_0c45&pid_7b00#hidraw12)" + kGuid);
  EXPECT_EQ(makeInterfacePath(0xABCD, 0xEF01, 0x1A, 0, "HIDRAW0"),
            R"(\\?\hid#vid_abcd&pid_ef01&mi_1a#hidraw0)" + kGuid);
  EXPECT_EQ(makeInterfacePath(0x5A17, 0x0E03, 1, 3, "hidraw4"),
            R"(\\?\hid#vid_5a17&pid_0e03&mi_01&col03#hidraw4)" + kGuid);
  EXPECT_EQ(makeInterfacePath(0x046D, 0xB016, -1, 2, "hidraw1"), R"(\\?\hid#vid_046d&pid_b016&col02#hidraw1)" + kGuid);
}

TEST(LinuxHidPathTest, FindsTheNodeNameInAPath) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3)" + kGuid, "hidraw3"},
      {R"(\\?\HID#VID_5A17&PID_0E03&MI_01#HIDRAW17)" + kGuid, "hidraw17"},
      {R"(\\?\hid#vid_5a17&pid_0e03&mi_01&col02#hidraw4)" + kGuid, "hidraw4"},
      {R"(\\\hid#vid_5a17&pid_0e01&mi_00#hidraw0)" + kGuid, "hidraw0"},
      {R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw#)", std::nullopt},
      {R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw1x)" + kGuid, std::nullopt},
      {R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw1)", std::nullopt},  // not between two '#'
      {"hidraw1#x", std::nullopt},
      {"/dev/hidraw1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, node] : cases) EXPECT_EQ(hidrawNodeName(path), node) << path;
}

TEST(UsbStringDescriptorTest, PayloadIsTheBytesAfterTheHeader) {
  const uint8_t identity[] = {0x0C, 0x03, 0x00, 0x01, 'V', 'U', 'V', 0x1C, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(stringDescriptorPayload(identity, 510),
            (std::vector<uint8_t>{0x00, 0x01, 'V', 'U', 'V', 0x1C, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(stringDescriptorPayload(identity, 4), (std::vector<uint8_t>{0x00, 0x01, 'V', 'U'}));
  // bLength shorter than the transfer: bytes past it are not the string's.
  const uint8_t shortLength[] = {0x04, 0x03, 'A', 0x00, 0xEE, 0xEE};
  EXPECT_EQ(stringDescriptorPayload(shortLength, 510), (std::vector<uint8_t>{'A', 0x00}));
  // A device that claims more than it sent: only what arrived.
  const uint8_t truncated[] = {0x40, 0x03, 'A', 0x00};
  EXPECT_EQ(stringDescriptorPayload(truncated, 510), (std::vector<uint8_t>{'A', 0x00}));
  const uint8_t empty[] = {0x02, 0x03};
  EXPECT_EQ(stringDescriptorPayload(empty, 510), std::vector<uint8_t>{});

  const uint8_t wrongType[] = {0x04, 0x02, 'A', 0x00};
  const uint8_t badLength[] = {0x01, 0x03, 'A', 0x00};
  const uint8_t oneByte[] = {0x04};
  EXPECT_EQ(stringDescriptorPayload(wrongType, 510), std::nullopt);
  EXPECT_EQ(stringDescriptorPayload(badLength, 510), std::nullopt);
  EXPECT_EQ(stringDescriptorPayload(oneByte, 510), std::nullopt);
}

TEST(UsbStringDescriptorTest, UnreachableDevicesGiveNothing) {
  EXPECT_EQ(readUsbStringDescriptor("", 199, 510), std::nullopt);
  EXPECT_EQ(readUsbStringDescriptor("/nonexistent/bus/usb/001/002", 199, 510), std::nullopt);
  EXPECT_EQ(readUsbStringDescriptor("/dev/null", 256, 510), std::nullopt);
}

}  // namespace
}  // namespace qkal::platform::linux_hid
