#pragma once
// The HID seam: what the device link needs of the operating system's HID support.
//
// Interface paths take the Windows interface-path form in lower case, for example
//   \\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}
// on every backend; the path is a name for lists and traces (discovery matches on the facts of
// HidInterfaceInfo), and each backend maps it back to its own node. Backends: Linux (hidraw +
// sysfs + libudev, libusb for indexed strings), simulated (sim/), and a tracing decorator over
// either.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qkal::platform {

// What enumeration and the capabilities of an open interface tell about one HID interface.
struct HidInterfaceInfo {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  // True when the interface is present but this user may not open it (permission denied; on
  // Linux the hidraw node lacks the udev rule that gives the logged-in user access).
  bool accessDenied = false;
  // True when the interface is present but held by another program, so that it cannot be opened
  // now (on Linux opening the hidraw node is refused with EBUSY).
  bool busy = false;
  int interfaceNumber = -1;  // USB interface number (mi_NN), -1 when not a USB interface
  uint16_t usagePage = 0;    // top-level collection
  uint16_t usage = 0;
  // Feature report length as Windows counts it: the largest feature report plus one byte for
  // the report ID (also when the device uses no report IDs). 0 when there is no feature report.
  uint16_t featureReportLength = 0;
  // True when the feature value capabilities use report ID 0, i.e. the device numbers no reports.
  bool featureReportIdZero = true;
  // Names the physical device the interface belongs to (on Linux the USB device's sysfs path):
  // the interfaces of one mouse share it. Empty when the backend cannot tell.
  std::string containerId;
  // The device's serial number (on Linux the HID device's uniq value, else the USB device's
  // serial string); empty when the device has none. Users name one of several mice by it.
  std::string serialNumber;
};

// An open interface. Calls may block up to the system's control-transfer time-out.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual const HidInterfaceInfo& info() const = 0;
  // Reads a feature report. report[0] holds the report ID on entry; on success the whole report
  // (report ID first) is in `report`, up to its size. False when the transfer failed.
  virtual bool getFeature(std::span<uint8_t> report) = 0;
  // Sends a feature report; report[0] is the report ID.
  virtual bool setFeature(std::span<const uint8_t> report) = 0;
  // Reads USB string descriptor `index` as raw bytes (UTF-16LE code units as the device sent
  // them), at most maxBytes. Nothing when the string cannot be read.
  virtual std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) = 0;
  // Cancels any pending transfer of this handle (a no-op where transfers are synchronous).
  virtual void cancelIo() = 0;
};

// Unsolicited input reports of one interface.
class HidInputStream {
 public:
  virtual ~HidInputStream() = default;
  // Waits up to timeoutMs (real time) for the next input report; the report ID is byte 0 when
  // the device numbers its reports. Nothing on time-out or when the device is gone.
  virtual std::optional<std::vector<uint8_t>> read(int timeoutMs) = 0;
  // Makes a blocked read return at once (from another thread).
  virtual void interrupt() = 0;
};

struct HotplugEvent {
  enum class Kind { Arrival, Removal } kind;
  std::string path;
};

// Keeps a hot-plug subscription alive; destroying it stops the notifications.
class HotplugSubscription {
 public:
  virtual ~HotplugSubscription() = default;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Every present HID interface, in a stable order.
  virtual std::vector<HidInterfaceInfo> enumerate() = 0;
  // Opens an interface for feature reports; nullptr when the path cannot be opened.
  virtual std::unique_ptr<HidDevice> open(const std::string& path) = 0;
  // Opens the input-report stream of an interface; nullptr when it cannot be opened.
  virtual std::unique_ptr<HidInputStream> openInput(const std::string& path) = 0;
  // Calls `callback` (on a thread of the backend's) for every arrival and removal of a HID
  // interface until the subscription is destroyed.
  virtual std::unique_ptr<HotplugSubscription> watchHotplug(std::function<void(const HotplugEvent&)> callback) = 0;
  // True only for the simulator's devices (and decorators over it): what is programmed there
  // never reaches a real chip, so test images may be written into it.
  virtual bool simulated() const { return false; }
};

}  // namespace qkal::platform
