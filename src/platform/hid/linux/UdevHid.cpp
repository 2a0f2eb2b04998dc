#include "platform/hid/linux/UdevHid.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/hid/ReportDescriptor.h"
#include "platform/hid/linux/HidPath.h"

namespace qkal::platform::linux_hid {

void UdevDeleter::operator()(udev* u) const { udev_unref(u); }
void UdevDeleter::operator()(udev_device* d) const { udev_device_unref(d); }

namespace {

constexpr unsigned kBusUsb = 0x03;
// The kernel caps report descriptors at 4096 bytes; anything longer is not one.
constexpr size_t kMaxDescriptorBytes = 4096;

struct HidIds {
  unsigned bus = 0;
  uint16_t vendor = 0;
  uint16_t product = 0;
};

// HID_ID reads "0003:00005A17:00000E03" (bus, vendor, product in hex).
std::optional<HidIds> parseHidId(const char* text) {
  if (text == nullptr) return std::nullopt;
  unsigned bus = 0, vendor = 0, product = 0;
  char tail = 0;
  if (std::sscanf(text, "%x:%x:%x%c", &bus, &vendor, &product, &tail) != 3) return std::nullopt;
  return HidIds{bus, static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
}

std::vector<uint8_t> readSmallFile(const std::string& path) {
  std::vector<uint8_t> out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  uint8_t buf[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
    if (out.size() > kMaxDescriptorBytes) {
      out.clear();
      break;
    }
  }
  ::close(fd);
  return out;
}

int interfaceNumber(udev_device* hidraw) {
  udev_device* intf = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_interface");
  if (intf == nullptr) return -1;
  const char* number = udev_device_get_sysattr_value(intf, "bInterfaceNumber");
  if (number == nullptr) return -1;
  char* end = nullptr;
  const long n = std::strtol(number, &end, 16);
  if (end == number || n < 0 || n > 255) return -1;
  return static_cast<int>(n);
}

}  // namespace

std::optional<HidrawNode> describeHidraw(udev_device* hidraw) {
  const char* subsystem = udev_device_get_subsystem(hidraw);
  const char* sysName = udev_device_get_sysname(hidraw);
  const char* devNode = udev_device_get_devnode(hidraw);
  if (subsystem == nullptr || std::string_view(subsystem) != "hidraw" || sysName == nullptr || devNode == nullptr) {
    return std::nullopt;
  }
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
  if (hid == nullptr) return std::nullopt;
  const auto ids = parseHidId(udev_device_get_property_value(hid, "HID_ID"));
  if (!ids) return std::nullopt;

  HidrawNode node;
  node.sysName = sysName;
  node.devNode = devNode;
  HidInterfaceInfo common;
  common.vendorId = ids->vendor;
  common.productId = ids->product;
  udev_device* usb = nullptr;
  if (ids->bus == kBusUsb) {
    common.interfaceNumber = interfaceNumber(hidraw);
    usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
    if (usb != nullptr && udev_device_get_devnode(usb) != nullptr) node.usbDevNode = udev_device_get_devnode(usb);
  }
  // The interfaces of one mouse hang below one USB device. Elsewhere (a virtual or Bluetooth
  // device) nothing safe tells which HID devices belong together: each is its own.
  udev_device* container = usb != nullptr ? usb : hid;
  if (container != nullptr && udev_device_get_syspath(container) != nullptr)
    common.containerId = udev_device_get_syspath(container);
  // The HID layer copies the USB serial string (or a Bluetooth address) into HID_UNIQ; the USB
  // device's own attribute stands in where a driver left it empty.
  if (const char* uniq = udev_device_get_property_value(hid, "HID_UNIQ"); uniq != nullptr && *uniq != '\0') {
    common.serialNumber = uniq;
  } else if (usb != nullptr) {
    if (const char* serial = udev_device_get_sysattr_value(usb, "serial"); serial != nullptr)
      common.serialNumber = serial;
  }
  auto makePath = [&](int collection) {
    return makeInterfacePath(common.vendorId, common.productId, common.interfaceNumber, collection, node.sysName);
  };

  const char* hidSysPath = udev_device_get_syspath(hid);
  const auto d = hidSysPath != nullptr
                     ? parseReportDescriptor(readSmallFile(std::string(hidSysPath) + "/report_descriptor"))
                     : std::nullopt;
  if (!d) {
    common.path = makePath(0);
    node.interfaces.push_back(common);
    return node;
  }
  common.featureReportIdZero = !d->usesReportIds;
  if (d->collections.size() <= 1) {
    common.path = makePath(0);
    common.usagePage = d->usagePage;
    common.usage = d->usage;
    common.featureReportLength =
        d->collections.empty() ? d->featureReportLength() : d->collections[0].featureReportLength();
    node.interfaces.push_back(common);
    return node;
  }
  for (size_t i = 0; i < d->collections.size(); ++i) {
    HidInterfaceInfo info = common;
    info.path = makePath(static_cast<int>(i) + 1);
    info.usagePage = d->collections[i].usagePage;
    info.usage = d->collections[i].usage;
    info.featureReportLength = d->collections[i].featureReportLength();
    node.interfaces.push_back(std::move(info));
  }
  return node;
}

std::vector<HidrawNode> enumerateHidraw(udev* context) {
  std::vector<HidrawNode> nodes;
  if (context == nullptr) return nodes;
  std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> e(udev_enumerate_new(context),
                                                                     &udev_enumerate_unref);
  if (!e) return nodes;
  udev_enumerate_add_match_subsystem(e.get(), "hidraw");
  udev_enumerate_scan_devices(e.get());
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry != nullptr;
       entry = udev_list_entry_get_next(entry)) {
    UdevDevicePtr dev(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
    if (!dev) continue;
    if (auto node = describeHidraw(dev.get())) nodes.push_back(std::move(*node));
  }
  auto number = [](const HidrawNode& n) { return std::strtoul(n.sysName.c_str() + 6, nullptr, 10); };
  std::sort(nodes.begin(), nodes.end(),
            [&](const HidrawNode& a, const HidrawNode& b) { return number(a) < number(b); });
  return nodes;
}

std::optional<HidrawNode> findHidraw(udev* context, const std::string& sysName) {
  if (context == nullptr) return std::nullopt;
  UdevDevicePtr dev(udev_device_new_from_subsystem_sysname(context, "hidraw", sysName.c_str()));
  if (!dev) return std::nullopt;
  return describeHidraw(dev.get());
}

}  // namespace qkal::platform::linux_hid
