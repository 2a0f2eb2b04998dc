// Indexed strings through libusb against a usbfs node emulated by umockdev: the handler plays
// the USB device's control endpoint (descriptor reads, connection info, URB submit and reap).
#include <gtest/gtest.h>
#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/hid/linux/LinuxHidBackend.h"
#include "platform/hid/linux/UsbStringDescriptor.h"

namespace qkal::platform::linux_hid {
namespace {

using platform::makeLinuxHidBackend;

// The emulated device: its descriptors and string table.
struct UsbDeviceState {
  std::mutex mutex;
  std::map<int, std::vector<uint8_t>> strings;         // index -> whole string descriptor
  std::map<UMockdevIoctlClient*, size_t> readOffsets;  // per open descriptor
  gulong completedUrb = 0;                             // client address of the URB waiting to be reaped
  std::vector<std::vector<uint8_t>> setups;            // setup packets received
};

// Device descriptor (one configuration) followed by an empty configuration descriptor.
constexpr uint8_t kDescriptors[] = {
    0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x17, 0x5A, 0x03, 0x0E, 0x00, 0x01,
    0x01, 0x02, 0x00, 0x01, 0x09, 0x02, 0x09, 0x00, 0x00, 0x01, 0x00, 0xA0, 0x32,
};

gboolean onUsbRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto& dev = *static_cast<UsbDeviceState*>(data);
  UMockdevIoctlData* buf = umockdev_ioctl_client_get_arg(client);
  std::lock_guard guard(dev.mutex);
  size_t& offset = dev.readOffsets[client];
  const size_t n =
      std::min(sizeof kDescriptors - std::min(offset, sizeof kDescriptors), static_cast<size_t>(buf->data_len));
  if (n > 0) umockdev_ioctl_data_update(buf, 0, const_cast<uint8_t*>(kDescriptors + offset), static_cast<gint>(n));
  offset += n;
  umockdev_ioctl_client_complete(client, static_cast<glong>(n), 0);
  return TRUE;
}

gboolean onUsbIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto& dev = *static_cast<UsbDeviceState*>(data);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  GError* error = nullptr;
  std::lock_guard guard(dev.mutex);
  if (request == USBDEVFS_CONNECTINFO) {
    UMockdevIoctlData* info = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_connectinfo), &error);
    usbdevfs_connectinfo ci{3, 0};
    dev.readOffsets[client] = 0;  // libusb asks for this before it reads the descriptors
    umockdev_ioctl_data_update(info, 0, reinterpret_cast<guint8*>(&ci), sizeof ci);
    umockdev_ioctl_client_complete(client, 0, 0);
  } else if (request == USBDEVFS_SUBMITURB) {
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    const int length = urb->buffer_length;
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(length), &error);
    dev.setups.emplace_back(buffer->data, buffer->data + 8);
    const uint8_t* setup = buffer->data;
    int status = -EPIPE;  // a stall, as for an unknown string
    int actual = 0;
    const auto it = dev.strings.find(setup[2]);
    if (setup[0] == 0x80 && setup[1] == 0x06 && setup[3] == 0x03 && it != dev.strings.end()) {
      actual = std::min<int>(static_cast<int>(it->second.size()), length - 8);
      umockdev_ioctl_data_update(buffer, 8, it->second.data(), actual);
      status = 0;
    }
    umockdev_ioctl_data_update(urbData, offsetof(usbdevfs_urb, status), reinterpret_cast<guint8*>(&status),
                               sizeof status);
    umockdev_ioctl_data_update(urbData, offsetof(usbdevfs_urb, actual_length), reinterpret_cast<guint8*>(&actual),
                               sizeof actual);
    dev.completedUrb = urbData->client_addr;
    umockdev_ioctl_client_complete(client, 0, 0);
  } else if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
    if (dev.completedUrb == 0) {
      umockdev_ioctl_client_complete(client, -1, EAGAIN);
    } else {
      UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
      umockdev_ioctl_data_update(slot, 0, reinterpret_cast<guint8*>(&dev.completedUrb), sizeof(void*));
      dev.completedUrb = 0;
      umockdev_ioctl_client_complete(client, 0, 0);
    }
  } else {
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
  }
  g_clear_error(&error);
  return TRUE;
}

class UsbStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbed_ = umockdev_testbed_new();
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(
        testbed_,
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3\nN: bus/usb/001/003\nE: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/003\nA: idVendor=5a17\nA: idProduct=0e03\n\n"
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
        "A: bInterfaceNumber=01\n\n"
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1/0003:5A17:0E03.0001\nE: SUBSYSTEM=hid\n"
        "E: HID_ID=0003:00005A17:00000E03\nH: report_descriptor=0618FF0901A101150026FF0075088501095F953FB102C0\n\n"
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1/0003:5A17:0E03.0001/hidraw/hidraw5\nN: hidraw5\n"
        "E: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw5\n",
        &error));
    context_ = g_main_context_new();
    loop_ = std::thread([this] {
      while (!stop_) g_main_context_iteration(context_, TRUE);
    });
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onUsbIoctl), &device_);
    g_signal_connect(handler_, "handle-read", G_CALLBACK(onUsbRead), &device_);
    std::promise<bool> attached;
    struct Ctx {
      UsbStringTest* self;
      std::promise<bool>* done;
    } ctx{this, &attached};
    g_main_context_invoke(
        context_,
        [](gpointer p) -> gboolean {
          auto* c = static_cast<Ctx*>(p);
          g_main_context_push_thread_default(c->self->context_);
          const bool ok =
              umockdev_testbed_attach_ioctl(c->self->testbed_, "/dev/bus/usb/001/003", c->self->handler_, nullptr);
          g_main_context_pop_thread_default(c->self->context_);
          c->done->set_value(ok);
          return G_SOURCE_REMOVE;
        },
        &ctx);
    ASSERT_TRUE(attached.get_future().get());
  }

  void TearDown() override {
    umockdev_testbed_detach_ioctl(testbed_, "/dev/bus/usb/001/003", nullptr);
    stop_ = true;
    g_main_context_wakeup(context_);
    loop_.join();
    g_object_unref(handler_);
    g_main_context_unref(context_);
    g_object_unref(testbed_);
  }

  UsbDeviceState device_;
  UMockdevTestbed* testbed_ = nullptr;
  GMainContext* context_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread loop_;
};

TEST_F(UsbStringTest, ReadsTheRawStringBytesWithAStandardDeviceRequest) {
  {
    std::lock_guard guard(device_.mutex);
    // Identity string: the bytes after the header are what the caller looks at.
    device_.strings[199] = {0x0E, 0x03, 0x00, 0x00, 'A', 'G', 0x01, 0x1D, 0x0C, 0x00, 0x03, 0x02, 0x46, 0x00};
  }
  const auto s = readUsbStringDescriptor("/dev/bus/usb/001/003", 199, 510);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (std::vector<uint8_t>{0x00, 0x00, 'A', 'G', 0x01, 0x1D, 0x0C, 0x00, 0x03, 0x02, 0x46, 0x00}));
  EXPECT_EQ(readUsbStringDescriptor("/dev/bus/usb/001/003", 199, 3), (std::vector<uint8_t>{0x00, 0x00, 'A'}));
  EXPECT_EQ(readUsbStringDescriptor("/dev/bus/usb/001/003", 198, 510), std::nullopt);  // stalled

  // Through the backend: an open hidraw interface reads the strings of its USB device.
  auto backend = makeLinuxHidBackend();
  auto dev = backend->open(R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw5#{4d1e55b2-f16f-11cf-88cb-001111000030})");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->info().featureReportLength, 64);
  EXPECT_EQ(dev->indexedString(199, 6), (std::vector<uint8_t>{0x00, 0x00, 'A', 'G', 0x01, 0x1D}));

  std::lock_guard guard(device_.mutex);
  ASSERT_EQ(device_.setups.size(), 4u);
  // GET_DESCRIPTOR(STRING 199), language 0x0409, to the device: no interface involved.
  EXPECT_EQ(device_.setups[0], (std::vector<uint8_t>{0x80, 0x06, 199, 0x03, 0x09, 0x04, 0xFF, 0x00}));
}

}  // namespace
}  // namespace qkal::platform::linux_hid
