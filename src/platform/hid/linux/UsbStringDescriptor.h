#pragma once
// Indexed strings of a USB device, read the way the Windows HID class reads them: a standard
// GET_DESCRIPTOR(STRING) control request with language 0x0409 to the device itself, which needs
// no claim on any interface and so leaves the kernel's HID driver (and the pointer) alone.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qkal::platform::linux_hid {

// The string's bytes after the two-byte descriptor header (bLength, bDescriptorType 3): the
// UTF-16LE code units as the device sent them, at most `maxBytes` of them. Nothing when the
// bytes are no string descriptor.
std::optional<std::vector<uint8_t>> stringDescriptorPayload(std::span<const uint8_t> descriptor, size_t maxBytes);

// Reads string `index` (0..255) from the USB device node `usbDevNode` (/dev/bus/usb/BBB/DDD)
// through libusb. Needs write access to that node. Nothing when the string cannot be read.
std::optional<std::vector<uint8_t>> readUsbStringDescriptor(const std::string& usbDevNode, int index, size_t maxBytes);

}  // namespace qkal::platform::linux_hid
