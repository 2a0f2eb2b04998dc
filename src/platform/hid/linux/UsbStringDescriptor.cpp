#include "platform/hid/linux/UsbStringDescriptor.h"

#include <fcntl.h>
#include <libusb-1.0/libusb.h>
#include <unistd.h>
#include <mutex>

namespace qkal::platform::linux_hid {

namespace {

constexpr uint8_t kStringDescriptorType = 0x03;
constexpr uint16_t kLangEnglishUs = 0x0409;

// Each read uses a private libusb context that only wraps the one descriptor we hand it; without
// device discovery libusb neither scans the bus nor starts a hot-plug monitor.
void disableDeviceDiscovery() {
  static std::once_flag once;
  std::call_once(once, [] { libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY); });
}

}  // namespace

std::optional<std::vector<uint8_t>> stringDescriptorPayload(std::span<const uint8_t> descriptor, size_t maxBytes) {
  if (descriptor.size() < 2 || descriptor[1] != kStringDescriptorType || descriptor[0] < 2) return std::nullopt;
  // bLength counts the header; a device may send fewer bytes than it claims.
  const size_t end = std::min<size_t>(descriptor[0], descriptor.size());
  const size_t n = std::min(end - 2, maxBytes);
  return std::vector<uint8_t>(descriptor.begin() + 2, descriptor.begin() + 2 + static_cast<std::ptrdiff_t>(n));
}

std::optional<std::vector<uint8_t>> readUsbStringDescriptor(const std::string& usbDevNode, int index, size_t maxBytes) {
  if (usbDevNode.empty() || index < 0 || index > 255) return std::nullopt;
  const int fd = ::open(usbDevNode.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  disableDeviceDiscovery();

  std::optional<std::vector<uint8_t>> result;
  libusb_context* context = nullptr;
  if (libusb_init(&context) == 0) {
    libusb_device_handle* handle = nullptr;
    if (libusb_wrap_sys_device(context, fd, &handle) == 0) {
      uint8_t buf[255];
      // A standard device request (type 0x80): no interface needs to be claimed. Time-out 1 s.
      const int n = libusb_get_string_descriptor(handle, static_cast<uint8_t>(index), kLangEnglishUs, buf, sizeof buf);
      if (n > 0) result = stringDescriptorPayload(std::span(buf, static_cast<size_t>(n)), maxBytes);
      libusb_close(handle);
    }
    libusb_exit(context);
  }
  ::close(fd);
  return result;
}

}  // namespace qkal::platform::linux_hid
