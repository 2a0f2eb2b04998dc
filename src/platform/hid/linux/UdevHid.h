#pragma once
// hidraw nodes as libudev and sysfs describe them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"

struct udev;
struct udev_device;

namespace qkal::platform::linux_hid {

struct UdevDeleter {
  void operator()(udev* u) const;
  void operator()(udev_device* d) const;
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeleter>;

// One hidraw node and what the device link needs to know of it.
struct HidrawNode {
  // One interface per top-level collection of the report descriptor (one when there are fewer
  // than two), each with its own path, usage and report lengths; they share the node.
  std::vector<HidInterfaceInfo> interfaces;
  std::string sysName;     // "hidraw3"
  std::string devNode;     // "/dev/hidraw3"
  std::string usbDevNode;  // "/dev/bus/usb/001/004" of the USB device; empty when not on USB
};

// Describes a hidraw udev device: IDs from the parent HID device's HID_ID, the interface number
// from the USB interface, usage and feature length from the HID device's report_descriptor.
// Nothing when the device is no hidraw node or has no HID parent. A missing or malformed report
// descriptor gives one interface with usage and lengths at 0.
std::optional<HidrawNode> describeHidraw(udev_device* hidraw);

// Every hidraw node present, ordered by node number.
std::vector<HidrawNode> enumerateHidraw(udev* context);

// The node named `sysName` ("hidraw3"); nothing when it does not exist.
std::optional<HidrawNode> findHidraw(udev* context, const std::string& sysName);

}  // namespace qkal::platform::linux_hid
