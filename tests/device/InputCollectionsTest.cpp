#include "device/InputCollections.h"

#include <gtest/gtest.h>

namespace qkal::device {
namespace {

platform::HidInterfaceInfo iface(std::string path, uint16_t page, uint16_t usage, std::string container) {
  platform::HidInterfaceInfo i;
  i.path = std::move(path);
  i.usagePage = page;
  i.usage = usage;
  i.containerId = std::move(container);
  return i;
}

TEST(InputCollections, AreFoundByUsageAmongTheInterfacesOfTheSameDevice) {
  const std::vector<platform::HidInterfaceInfo> present = {
      iface("q10-mi00", 0x0001, 0x0002, "usb1-2"),  // Short9: configured here
      iface("q10-mi01", 0xFF23, 0x0001, "usb1-2"),  // ... reports here
      iface("q10-mi02", 0xFF00, 0x0001, "usb1-2"),  // a vendor collection of another usage page
      iface("q20-mi00", 0x0001, 0x0002, "usb1-3"),
      iface("q20-mi01", 0xFF18, 0x0001, "usb1-3"),  // Long64: both on one collection
      iface("other-mi01", 0xFF23, 0x0002, "usb1-4"),
      iface("bt-col01", 0x0001, 0x0002, ""),  // a device the backend cannot place
      iface("bt-col02", 0xFF18, 0x0001, ""),
      iface("bt2", 0xFF18, 0x0001, ""),
  };
  const struct {
    std::string mouse;
    std::vector<std::string> inputs;
  } cases[] = {
      {"q10-mi00", {"q10-mi01"}}, {"Q10-MI00", {"q10-mi01"}},  // paths compare without regard to case
      {"q20-mi01", {"q20-mi01"}}, {"other-mi01", {}},          // usage 2 is not an input collection
      {"bt-col01", {}},                                        // without a container, only its own interface counts
      {"bt2", {"bt2"}},           {"gone", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mouse);
    EXPECT_EQ(FindInputCollections(present, c.mouse), c.inputs);
  }
}

}  // namespace
}  // namespace qkal::device
