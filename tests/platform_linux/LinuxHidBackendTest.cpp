// Runs under umockdev-wrapper: the testbed emulates sysfs, the udev database and the device
// nodes, and an ioctl handler on its own GLib main-context thread plays the mouse.
#include "platform/hid/linux/LinuxHidBackend.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "base/Hex.h"
#include "device/DeviceLink.h"
#include "device/Discovery.h"
#include "device/InputCollections.h"
#include "device/InputReports.h"
#include "platform/ReportDescriptors.h"
#include "platform/clock/Clock.h"

namespace qkal::platform {
namespace {

using namespace test_descriptors;
using namespace std::chrono_literals;

const std::string kGuid = "#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// What one emulated hidraw node answers, and what reached it.
struct NodeState {
  std::mutex mutex;
  std::vector<uint8_t> featureReply;  // answer to get-feature (report ID first)
  bool failFeature = false;           // answer get/set with EPIPE, as a stalled device does
  std::vector<size_t> getLengths;     // requested length of each get-feature
  std::vector<std::vector<uint8_t>> sets;
  std::deque<std::vector<uint8_t>> input;  // input reports still to be read
};

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto& node = *static_cast<NodeState*>(data);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  const size_t size = _IOC_SIZE(request);
  const bool get = request == HIDIOCGFEATURE(size);
  const bool set = request == HIDIOCSFEATURE(size);
  if (!get && !set) {
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
    return TRUE;
  }
  GError* error = nullptr;
  UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
  if (buf == nullptr) {
    g_clear_error(&error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return TRUE;
  }
  std::lock_guard guard(node.mutex);
  if (node.failFeature) {
    umockdev_ioctl_client_complete(client, -1, EPIPE);
    return TRUE;
  }
  if (set) {
    node.sets.emplace_back(buf->data, buf->data + buf->data_len);
    umockdev_ioctl_client_complete(client, static_cast<glong>(size), 0);
    return TRUE;
  }
  node.getLengths.push_back(size);
  std::vector<uint8_t> reply = node.featureReply;
  reply.resize(std::min(reply.size(), size));
  umockdev_ioctl_data_update(buf, 0, reply.data(), static_cast<gint>(reply.size()));
  umockdev_ioctl_client_complete(client, static_cast<glong>(reply.size()), 0);
  return TRUE;
}

gboolean onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto& node = *static_cast<NodeState*>(data);
  UMockdevIoctlData* buf = umockdev_ioctl_client_get_arg(client);
  std::lock_guard guard(node.mutex);
  if (node.input.empty()) {
    umockdev_ioctl_client_complete(client, -1, EAGAIN);
    return TRUE;
  }
  auto report = std::move(node.input.front());
  node.input.pop_front();
  report.resize(std::min<size_t>(report.size(), static_cast<size_t>(buf->data_len)));
  umockdev_ioctl_data_update(buf, 0, report.data(), static_cast<gint>(report.size()));
  umockdev_ioctl_client_complete(client, static_cast<glong>(report.size()), 0);
  return TRUE;
}

struct DeviceSetup {
  unsigned bus = 0x03;  // USB
  uint16_t vendor = 0x5A17;
  uint16_t product = 0x0E01;
  int usbDevice = 2;  // /dev/bus/usb/001/NNN
  int interface = 0;
  int hidraw = 0;
  std::span<const uint8_t> descriptor;
  bool firstOfUsbDevice = true;     // false: a further interface of a USB device already added
  const char* uniq = "";            // the HID device's HID_UNIQ (empty: none)
  const char* usbSerial = nullptr;  // the USB device's serial attribute (null: none)
};

// umockdev record text of a hidraw node with its HID, USB interface and USB device parents.
std::string record(const DeviceSetup& d) {
  char buf[1024];
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(d.usbDevice);
  const std::string intf = usb + "/1-" + std::to_string(d.usbDevice) + ":1." + std::to_string(d.interface);
  char hidName[32];
  std::snprintf(hidName, sizeof hidName, "%04X:%04X:%04X.%04X", d.bus, d.vendor, d.product, d.hidraw + 1);
  const std::string parent = d.bus == 0x03 ? intf : "/devices/virtual/misc/uhid";
  const std::string hid = parent + "/" + hidName;
  std::string out;
  if (d.bus == 0x03) {
    if (d.firstOfUsbDevice) {
      std::snprintf(
          buf, sizeof buf,
          "P: %s\nN: bus/usb/001/%03d\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/%03d\n"
          "A: idVendor=%04x\nA: idProduct=%04x\n",
          usb.c_str(), d.usbDevice, d.usbDevice, d.vendor, d.product);
      out += buf;
      if (d.usbSerial != nullptr) out += std::string("A: serial=") + d.usbSerial + "\n";
      out += "\n";
    }
    std::snprintf(buf, sizeof buf, "P: %s\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=%02x\n\n",
                  intf.c_str(), d.interface);
    out += buf;
  }
  std::string hex;
  for (uint8_t b : d.descriptor) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    hex += buf;
  }
  std::snprintf(buf, sizeof buf,
                "P: %s\nE: SUBSYSTEM=hid\nE: HID_ID=%04X:%08X:%08X\nE: HID_UNIQ=%s\nH: report_descriptor=%s\n\n",
                hid.c_str(), d.bus, d.vendor, d.product, d.uniq, hex.c_str());
  out += buf;
  std::snprintf(buf, sizeof buf,
                "P: %s/hidraw/hidraw%d\nN: hidraw%d\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw%d\n\n", hid.c_str(),
                d.hidraw, d.hidraw, d.hidraw);
  out += buf;
  return out;
}

std::string sysPathOf(const DeviceSetup& d) {
  const std::string r = record(d);
  const size_t last = r.rfind("P: ");
  return "/sys" + r.substr(last + 3, r.find('\n', last) - last - 3);
}

class LinuxHidBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbed_ = umockdev_testbed_new();
    context_ = g_main_context_new();
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), &nodeFallback_);
    loop_ = std::thread([this] {
      while (!stop_) g_main_context_iteration(context_, TRUE);
    });
  }

  void TearDown() override {
    for (auto& [path, state] : nodes_) umockdev_testbed_detach_ioctl(testbed_, path.c_str(), nullptr);
    stop_ = true;
    g_main_context_wakeup(context_);
    loop_.join();
    for (auto* h : handlers_) g_object_unref(h);
    g_object_unref(handler_);
    g_main_context_unref(context_);
    g_object_unref(testbed_);
  }

  // Adds the device and a handler for its node; returns the node's state.
  NodeState& add(const DeviceSetup& d) {
    GError* error = nullptr;
    EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, record(d).c_str(), &error)) << (error ? error->message : "");
    g_clear_error(&error);
    const std::string devNode = "/dev/hidraw" + std::to_string(d.hidraw);
    auto state = std::make_unique<NodeState>();
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), state.get());
    g_signal_connect(handler, "handle-read", G_CALLBACK(onRead), state.get());
    // The handler serves from the context that is thread-default where it is attached: attach
    // it on the loop thread, which owns the context.
    onLoop([&] {
      g_main_context_push_thread_default(context_);
      EXPECT_TRUE(umockdev_testbed_attach_ioctl(testbed_, devNode.c_str(), handler, &error))
          << (error ? error->message : "");
      g_main_context_pop_thread_default(context_);
      g_clear_error(&error);
    });
    handlers_.push_back(handler);
    auto& ref = *state;
    nodes_[devNode] = std::move(state);
    return ref;
  }

  // Runs `task` on the loop thread and waits for it.
  void onLoop(std::function<void()> task) {
    struct Call {
      std::function<void()> task;
      std::promise<void> done;
    } call{std::move(task), {}};
    auto finished = call.done.get_future();
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          c->task();
          c->done.set_value();
          return G_SOURCE_REMOVE;
        },
        &call);
    finished.wait();
  }

  // umockdev serves read() through the handler but poll() sees the node's backing file; one
  // byte written to the other end keeps poll() reporting the node readable.
  void makePollable(const std::string& devNode) {
    const int fd = umockdev_testbed_get_dev_fd(testbed_, devNode.c_str());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
  }

  UMockdevTestbed* testbed_ = nullptr;
  GMainContext* context_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  NodeState nodeFallback_;
  std::vector<UMockdevIoctlBase*> handlers_;
  std::map<std::string, std::unique_ptr<NodeState>> nodes_;
  std::atomic<bool> stop_{false};
  std::thread loop_;
  std::unique_ptr<HidBackend> backend_ = makeLinuxHidBackend();
};

const DeviceSetup kShort9{
    .product = 0x0E01, .usbDevice = 2, .interface = 0, .hidraw = 0, .descriptor = kQkalInterface0};
const DeviceSetup kLong64{
    .product = 0x0E03, .usbDevice = 3, .interface = 1, .hidraw = 3, .descriptor = kQkalInterface1};
const std::string kShort9Path = R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw0)" + kGuid;
const std::string kLong64Path = R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3)" + kGuid;

TEST_F(LinuxHidBackendTest, EnumeratesEveryHidrawNodeWithItsCapabilities) {
  add(kShort9);
  add(kLong64);
  add({.vendor = 0x046D, .product = 0xC077, .usbDevice = 4, .interface = 0, .hidraw = 10, .descriptor = kBootMouse});
  add({.bus = 0x05, .vendor = 0x046D, .product = 0xB016, .hidraw = 1, .descriptor = kGamingMouse});

  const auto all = backend_->enumerate();
  ASSERT_EQ(all.size(), 5u);
  struct Want {
    std::string path;
    uint16_t vendor, product;
    int interface;
    uint16_t usagePage, usage, featureLength;
    bool idZero;
  };
  const Want want[] = {
      {kShort9Path, 0x5A17, 0x0E01, 0, 0x0001, 0x0002, 9, true},
      // Two top-level collections: listed once per collection, as Windows does.
      {R"(\\?\hid#vid_046d&pid_b016&col01#hidraw1)" + kGuid, 0x046D, 0xB016, -1, 0x0001, 0x0002, 0, false},
      {R"(\\?\hid#vid_046d&pid_b016&col02#hidraw1)" + kGuid, 0x046D, 0xB016, -1, 0xFF00, 0x0001, 64, false},
      {kLong64Path, 0x5A17, 0x0E03, 1, 0xFF18, 0x0001, 64, false},
      {R"(\\?\hid#vid_046d&pid_c077&mi_00#hidraw10)" + kGuid, 0x046D, 0xC077, 0, 0x0001, 0x0002, 0, true},
  };
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(want[i].path);
    static_assert(std::size(want) == 5);
    EXPECT_EQ(all[i].path, want[i].path);
    EXPECT_EQ(all[i].vendorId, want[i].vendor);
    EXPECT_EQ(all[i].productId, want[i].product);
    EXPECT_EQ(all[i].interfaceNumber, want[i].interface);
    EXPECT_EQ(all[i].usagePage, want[i].usagePage);
    EXPECT_EQ(all[i].usage, want[i].usage);
    EXPECT_EQ(all[i].featureReportLength, want[i].featureLength);
    EXPECT_EQ(all[i].featureReportIdZero, want[i].idZero);
  }
}

TEST_F(LinuxHidBackendTest, SerialNumberComesFromHidUniqElseTheUsbSerialString) {
  DeviceSetup both = kShort9;
  both.uniq = "QK-0001";
  both.usbSerial = "USB-OTHER";
  DeviceSetup usbOnly = kLong64;
  usbOnly.usbSerial = "QK-0002";
  add(both);
  add(usbOnly);
  add({.vendor = 0x046D, .product = 0xC077, .usbDevice = 4, .interface = 0, .hidraw = 10, .descriptor = kBootMouse});
  add({.bus = 0x05,
       .vendor = 0x046D,
       .product = 0xB016,
       .hidraw = 1,
       .descriptor = kBootMouse,
       .uniq = "aa:bb:cc:dd:ee:ff"});

  std::map<std::string, std::string> serials;
  for (const auto& info : backend_->enumerate()) serials[info.path] = info.serialNumber;
  ASSERT_EQ(serials.size(), 4u);
  EXPECT_EQ(serials[kShort9Path], "QK-0001");
  EXPECT_EQ(serials[kLong64Path], "QK-0002");
  EXPECT_EQ(serials[R"(\\?\hid#vid_046d&pid_c077&mi_00#hidraw10)" + kGuid], "");
  EXPECT_EQ(serials[R"(\\?\hid#vid_046d&pid_b016#hidraw1)" + kGuid], "aa:bb:cc:dd:ee:ff");  // Bluetooth address
  // An open interface carries it too.
  auto dev = backend_->open(kLong64Path);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->info().serialNumber, "QK-0002");
}

TEST_F(LinuxHidBackendTest, FeatureReportsTravelThroughTheHidrawIoctls) {
  auto& node = add(kShort9);
  node.featureReply = {0x00, 0x05, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

  // Upper case reaches the same node: the path is matched without regard to case.
  std::string upper = kShort9Path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto dev = backend_->open(upper);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->info().path, kShort9Path);
  EXPECT_EQ(dev->info().featureReportLength, 9);

  const std::vector<uint8_t> request = {0x00, 0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x86};
  EXPECT_TRUE(dev->setFeature(request));

  // A 200-byte scratch buffer: the device is asked for its 9-byte report only.
  std::vector<uint8_t> reply(200, 0);
  EXPECT_TRUE(dev->getFeature(reply));
  EXPECT_EQ(toHex(std::span(reply).first(10)), "00 05 11 22 33 44 55 66 77 00");
  {
    std::lock_guard guard(node.mutex);
    ASSERT_EQ(node.sets.size(), 1u);
    EXPECT_EQ(node.sets[0], request);
    EXPECT_EQ(node.getLengths, std::vector<size_t>{9});
    node.failFeature = true;
  }
  EXPECT_FALSE(dev->getFeature(reply));
  EXPECT_FALSE(dev->setFeature(request));
  EXPECT_EQ(reply[1], 0x05);  // a failed read leaves the buffer alone
}

TEST_F(LinuxHidBackendTest, EachTopLevelCollectionOpensWithItsOwnCapabilities) {
  auto& node = add({.product = 0x0E03, .usbDevice = 5, .interface = 1, .hidraw = 4, .descriptor = kMultiCollection});
  node.featureReply.assign(64, 0x5A);
  const std::string prefix = R"(\\?\hid#vid_5a17&pid_0e03&mi_01&col0)";
  const auto all = backend_->enumerate();
  ASSERT_EQ(all.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[i].path, prefix + std::to_string(i + 1) + "#hidraw4" + kGuid);

  auto vendor = backend_->open(prefix + "3#hidraw4" + kGuid);
  ASSERT_NE(vendor, nullptr);
  EXPECT_EQ(vendor->info().usagePage, 0xFF18);
  EXPECT_EQ(vendor->info().featureReportLength, 64);
  std::vector<uint8_t> reply(200, 0);
  reply[0] = 0x01;
  EXPECT_TRUE(vendor->getFeature(reply));
  auto keyboard = backend_->open(prefix + "1#hidraw4" + kGuid);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->info().usage, 0x0006);
  EXPECT_EQ(keyboard->info().featureReportLength, 0);
  EXPECT_EQ(backend_->open(R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw4)" + kGuid), nullptr);
  EXPECT_EQ(backend_->open(prefix + "4#hidraw4" + kGuid), nullptr);
  std::lock_guard guard(node.mutex);
  EXPECT_EQ(node.getLengths, std::vector<size_t>{64});
}

TEST_F(LinuxHidBackendTest, OpenRefusesPathsThatDoNotNameAPresentInterface) {
  add(kShort9);
  add(kLong64);
  const std::string cases[] = {
      R"(\\?\hid#vid_5a17&pid_0e02&mi_00#hidraw0)" + kGuid,  // node reused by another product
      R"(\\?\hid#vid_5a17&pid_0e03&mi_00#hidraw3)" + kGuid,  // wrong interface
      R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw7)" + kGuid,  // no such node
      R"(\\?\hid#vid_5a17&pid_0e01&mi_00#{4d1e55b2-f16f-11cf-88cb-001111000030})",
      "/dev/hidraw0",
      "",
  };
  for (const auto& path : cases) {
    EXPECT_EQ(backend_->open(path), nullptr) << path;
    EXPECT_EQ(backend_->openInput(path), nullptr) << path;
  }
  EXPECT_NE(backend_->open(kLong64Path), nullptr);
}

TEST_F(LinuxHidBackendTest, InputReportsAreReadAndAWaitingReadCanBeInterrupted) {
  auto& node = add(kLong64);
  {
    std::lock_guard guard(node.mutex);
    node.input.push_back({0x02, 0x01, 0x03, 0x10, 0x27, 0x10, 0x27, 0x02});
    node.input.push_back({0x03, 0x44});
  }
  makePollable("/dev/hidraw3");
  auto input = backend_->openInput(kLong64Path);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->read(1000), (std::vector<uint8_t>{0x02, 0x01, 0x03, 0x10, 0x27, 0x10, 0x27, 0x02}));
  EXPECT_EQ(input->read(1000), (std::vector<uint8_t>{0x03, 0x44}));
  EXPECT_EQ(input->read(30), std::nullopt);  // nothing more: time-out

  std::optional<std::vector<uint8_t>> result{std::vector<uint8_t>{}};
  const auto start = std::chrono::steady_clock::now();
  std::thread reader([&] { result = input->read(20000); });
  std::this_thread::sleep_for(50ms);
  input->interrupt();
  reader.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(input->read(20000), std::nullopt);  // the interrupt stays in force
}

// Both generations as they sit on the bus, with their full report descriptors: the Q-KAL10 is
// configured through its mouse collection on mi_00 and reports through the 0xFF23 collection on
// mi_01; the Q-KAL20 does both through the 0xFF18 collection on mi_01.
TEST_F(LinuxHidBackendTest, InputCollectionsAreFoundOnTheOtherInterfacesOfTheSameMouse) {
  add({.product = 0x0E01, .usbDevice = 2, .interface = 0, .hidraw = 0, .descriptor = kQkalInterface0});
  auto& q10Input = add({.product = 0x0E01,
                        .usbDevice = 2,
                        .interface = 1,
                        .hidraw = 1,
                        .descriptor = kQkal10Vendor,
                        .firstOfUsbDevice = false});
  add({.product = 0x0E03, .usbDevice = 3, .interface = 0, .hidraw = 2, .descriptor = kBootMouse});
  add({.product = 0x0E03,
       .usbDevice = 3,
       .interface = 1,
       .hidraw = 3,
       .descriptor = kQkal20Vendor,
       .firstOfUsbDevice = false});
  // A second Q-KAL10 on another port: its collection must not count for the first.
  add({.product = 0x0E01, .usbDevice = 4, .interface = 0, .hidraw = 4, .descriptor = kQkalInterface0});
  add({.product = 0x0E01,
       .usbDevice = 4,
       .interface = 1,
       .hidraw = 5,
       .descriptor = kQkal10Vendor,
       .firstOfUsbDevice = false});

  const auto all = backend_->enumerate();
  ASSERT_EQ(all.size(), 6u);
  const std::string q10Config = R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw0)" + kGuid;
  const std::string q10Vendor = R"(\\?\hid#vid_5a17&pid_0e01&mi_01#hidraw1)" + kGuid;
  const std::string q20Vendor = R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw3)" + kGuid;
  EXPECT_EQ(all[1].path, q10Vendor);
  EXPECT_EQ(all[1].usagePage, 0xFF23);
  EXPECT_EQ(all[1].usage, 0x0001);
  EXPECT_EQ(all[1].featureReportLength, 0);
  EXPECT_FALSE(all[1].featureReportIdZero);
  EXPECT_EQ(all[3].featureReportLength, 64);
  EXPECT_FALSE(all[0].containerId.empty());
  EXPECT_EQ(all[0].containerId, all[1].containerId);
  EXPECT_EQ(all[2].containerId, all[3].containerId);
  EXPECT_NE(all[0].containerId, all[2].containerId);
  EXPECT_NE(all[0].containerId, all[4].containerId);

  EXPECT_EQ(device::FindInputCollections(all, q10Config), std::vector<std::string>{q10Vendor});
  EXPECT_EQ(device::FindInputCollections(all, q20Vendor), std::vector<std::string>{q20Vendor});

  // The Q-KAL10's numbered state report arrives whole on the collection found.
  std::vector<uint8_t> state(16, 0);
  state[0] = 11;
  state[1] = 0x0C;
  state[2] = 2;    // level
  state[5] = 3;    // profile
  state[14] = 13;  // selection value
  for (size_t i = 1; i < 15; ++i) state[15] ^= state[i];
  {
    std::lock_guard guard(q10Input.mutex);
    q10Input.input.push_back(state);
  }
  makePollable("/dev/hidraw1");
  auto input = backend_->openInput(q10Vendor);
  ASSERT_NE(input, nullptr);
  const auto report = input->read(1000);
  ASSERT_TRUE(report);
  const auto decoded = device::DecodeStateReport(*report);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->level, 2);
  EXPECT_EQ(decoded->profile, 3);
}

TEST_F(LinuxHidBackendTest, HotplugReportsArrivalAndRemovalWithThePath) {
  add(kShort9);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<HotplugEvent::Kind, std::string>> events;
  auto subscription = backend_->watchHotplug([&](const HotplugEvent& e) {
    std::lock_guard guard(mutex);
    events.emplace_back(e.kind, e.path);
    changed.notify_all();
  });
  ASSERT_NE(subscription, nullptr);
  auto waitFor = [&](size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return events.size() >= n; });
  };

  add(kLong64);
  umockdev_testbed_uevent(testbed_, sysPathOf(kLong64).c_str(), "add");
  ASSERT_TRUE(waitFor(1));
  umockdev_testbed_uevent(testbed_, sysPathOf(kShort9).c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, sysPathOf(kShort9).c_str());
  ASSERT_TRUE(waitFor(2));
  std::this_thread::sleep_for(100ms);  // no duplicates trailing behind
  subscription.reset();

  std::lock_guard guard(mutex);
  const std::vector<std::pair<HotplugEvent::Kind, std::string>> want = {
      {HotplugEvent::Kind::Arrival, kLong64Path},
      {HotplugEvent::Kind::Removal, kShort9Path},
  };
  EXPECT_EQ(events, want);
}

// A Q-KAL node the user may not open (no udev rule) is listed and marked, so that the program
// can say why no mouse is there; an openable one and a foreign node are not marked. Permission
// is checked as the kernel does, so under root the enumeration runs in a child process that has
// dropped to an unprivileged user.
TEST_F(LinuxHidBackendTest, NodesTheUserMayNotOpenAreMarked) {
  // Nodes without an ioctl handler: plain files in the testbed, opened under their own modes.
  for (const DeviceSetup& d : {kShort9, kLong64,
                               DeviceSetup{.vendor = 0x046D,
                               .product = 0xC077,
                               .usbDevice = 4,
                               .interface = 0,
                               .hidraw = 10,
                               .descriptor = kBootMouse}}) {
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, record(d).c_str(), &error)) << (error ? error->message : "");
  }
  const std::string root = umockdev_testbed_get_root_dir(testbed_);
  for (const char* node : {"/dev/hidraw3", "/dev/hidraw10"}) ASSERT_EQ(::chmod((root + node).c_str(), 0600), 0) << node;
  ASSERT_EQ(::chmod((root + "/dev/hidraw0").c_str(), 0666), 0);

  // Bit 0: hidraw0 marked, bit 1: hidraw3 marked, bit 2: hidraw10 marked; 64 + reason on failure.
  auto marks = [this] {
    int m = 0;
    for (const auto& info : backend_->enumerate()) {
      if (!info.accessDenied) continue;
      if (info.path == kShort9Path) m |= 1;
      if (info.path == kLong64Path) m |= 2;
      if (info.path.find("hidraw10") != std::string::npos) m |= 4;
    }
    return m;
  };
  int got = 0;
  if (::geteuid() != 0) {
    got = marks();
  } else {
    // The testbed is private to its creator; the child must be able to walk it and to reach the
    // sockets through which umockdev serves the nodes.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (e.is_directory())
        std::filesystem::permissions(e.path(), std::filesystem::perms(0755));
      else if (e.is_socket())
        std::filesystem::permissions(e.path(), std::filesystem::perms(0777));
    }
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(64 + 1);
      ::_exit(marks());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    got = WEXITSTATUS(status);
  }
  EXPECT_EQ(got, 2);  // only the Q-KAL node without access; foreign nodes are not looked at
}

// A Q-KAL node that another program holds (opening it is refused with EBUSY) is listed as busy,
// neither missing nor denied; discovery keeps it aside as busy without probing it, so the program
// says the mouse is busy. The node's open goes through the backend's opener, which refuses
// hidraw3 as a held node does.
TEST_F(LinuxHidBackendTest, NodesHeldByAnotherProgramAreMarkedBusy) {
  add(kShort9);
  add(kLong64);
  auto backend = makeLinuxHidBackend([](const char* node, int flags) {
    if (std::string(node) == "/dev/hidraw3") {
      errno = EBUSY;
      return -1;
    }
    return ::open(node, flags);
  });
  std::map<std::string, std::pair<bool, bool>> marks;  // path -> busy, access denied
  for (const auto& info : backend->enumerate()) marks[info.path] = {info.busy, info.accessDenied};
  EXPECT_EQ(marks[kLong64Path], std::make_pair(true, false));
  EXPECT_EQ(marks[kShort9Path], std::make_pair(false, false));
  EXPECT_EQ(backend->open(kLong64Path), nullptr);
  EXPECT_NE(backend->open(kShort9Path), nullptr);

  VirtualClock clock;
  device::DeviceLink link(*backend, clock);
  device::EnumerateDevices(link);
  const auto busy = link.busyInterfaces();
  EXPECT_NE(std::find(busy.begin(), busy.end(), kLong64Path), busy.end());
  EXPECT_NE(device::BusyHint(busy).find("another program may be using it"), std::string::npos);
  const auto listed = link.devicePaths();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), kLong64Path), listed.end());
}

}  // namespace
}  // namespace qkal::platform
