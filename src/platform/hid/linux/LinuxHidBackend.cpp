#include "platform/hid/linux/LinuxHidBackend.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "platform/hid/linux/HidPath.h"
#include "platform/hid/linux/UdevHid.h"
#include "platform/hid/linux/UsbStringDescriptor.h"

namespace qkal::platform {

namespace {

using namespace linux_hid;

// hidraw hands out at most this much per read; larger reports are cut by the kernel.
constexpr size_t kMaxInputReport = 4096;

// A descriptor closed on destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The node a path names and the interface of it that the path was made for, provided the node
// still is that interface.
struct Resolved {
  HidrawNode node;
  HidInterfaceInfo info;
};

std::optional<Resolved> resolve(const std::string& path) {
  const auto name = hidrawNodeName(path);
  if (!name) return std::nullopt;
  UdevPtr context(udev_new());
  auto node = findHidraw(context.get(), *name);
  if (!node) return std::nullopt;
  const std::string wanted = toLower(path);
  for (auto& info : node->interfaces) {
    if (info.path == wanted) return Resolved{*node, info};
  }
  return std::nullopt;
}

int openNode(const NodeOpener& open, const std::string& devNode, int flags) {
  int fd = open(devNode.c_str(), O_RDWR | O_CLOEXEC | flags);
  // Feature ioctls work on a read-only descriptor too.
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open(devNode.c_str(), O_RDONLY | O_CLOEXEC | flags);
  return fd;
}

// The mice and their boot loader: the nodes whose access enumeration checks.
bool ourVendor(uint16_t vendorId) { return vendorId == 0x5A17 || vendorId == 0x0C45; }

enum class NodeAccess { Open, Denied, Busy };

// Whether this user may open the node now: refused for lack of permission, or held by another
// program (EBUSY). Other failures, such as a node that is going away, are neither.
NodeAccess nodeAccess(const NodeOpener& open, const std::string& devNode) {
  const int fd = open(devNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return NodeAccess::Open;
  }
  if (errno == EACCES || errno == EPERM) return NodeAccess::Denied;
  if (errno == EBUSY) return NodeAccess::Busy;
  return NodeAccess::Open;
}

class LinuxHidDevice final : public HidDevice {
 public:
  LinuxHidDevice(Resolved r, int fd) : info_(std::move(r.info)), usbDevNode_(std::move(r.node.usbDevNode)), fd_(fd) {}

  const HidInterfaceInfo& info() const override { return info_; }

  bool getFeature(std::span<uint8_t> report) override {
    const size_t n = transferLength(report.size());
    if (n == 0) return false;
    return ioctlRetry(HIDIOCGFEATURE(n), report.data()) >= 0;
  }

  bool setFeature(std::span<const uint8_t> report) override {
    const size_t n = transferLength(report.size());
    if (n == 0) return false;
    return ioctlRetry(HIDIOCSFEATURE(n), const_cast<uint8_t*>(report.data())) >= 0;
  }

  std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) override {
    return readUsbStringDescriptor(usbDevNode_, index, maxBytes);
  }

  // The ioctls are synchronous: nothing is pending once they return.
  void cancelIo() override {}

 private:
  // The HID class asks the device for exactly the report's length whatever buffer the caller
  // offers; a larger request could confuse firmware that expects the exact length.
  size_t transferLength(size_t bufferSize) const {
    size_t n = bufferSize;
    if (info_.featureReportLength > 0) n = std::min<size_t>(n, info_.featureReportLength);
    return std::min<size_t>(n, (1u << _IOC_SIZEBITS) - 1);
  }

  int ioctlRetry(unsigned long request, uint8_t* data) {
    int r;
    do {
      r = ::ioctl(fd_.get(), request, data);
    } while (r < 0 && errno == EINTR);
    return r;
  }

  HidInterfaceInfo info_;
  std::string usbDevNode_;
  Fd fd_;
};

class LinuxHidInputStream final : public HidInputStream {
 public:
  LinuxHidInputStream(int fd, int wake) : fd_(fd), wake_(wake) {}

  std::optional<std::vector<uint8_t>> read(int timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    bool polled = false;
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      int wait = -1;
      if (timeoutMs >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A node that polls readable but has nothing to read (EAGAIN) must not outlast the time-out.
        if (left <= 0 && polled) return std::nullopt;
        wait = static_cast<int>(std::max<int64_t>(left, 0));
      }
      const int r = ::poll(fds, 2, wait);
      polled = true;
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return std::nullopt;                          // time-out or failure
      if ((fds[1].revents & POLLIN) != 0) return std::nullopt;  // interrupted
      if ((fds[0].revents & POLLIN) != 0) {
        std::vector<uint8_t> report(kMaxInputReport);
        const ssize_t n = ::read(fd_.get(), report.data(), report.size());
        if (n > 0) {
          report.resize(static_cast<size_t>(n));
          return report;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return std::nullopt;  // device gone
      }
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return std::nullopt;
    }
  }

  // Stays signalled, so a read that starts after the interrupt returns at once as well.
  void interrupt() override {
    const uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  }

 private:
  Fd fd_;
  Fd wake_;
};

class LinuxHotplugSubscription final : public HotplugSubscription {
 public:
  LinuxHotplugSubscription(UdevPtr context, udev_monitor* monitor, int stop,
                           std::function<void(const HotplugEvent&)> callback)
      : context_(std::move(context)), monitor_(monitor), stop_(stop), callback_(std::move(callback)) {
    // Nodes present now, so that their removal can be named (sysfs is gone by then).
    for (auto& node : enumerateHidraw(context_.get())) known_[node.sysName] = pathsOf(node);
    thread_ = std::thread([this] { run(); });
  }

  ~LinuxHotplugSubscription() override {
    const uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
    thread_.join();
    udev_monitor_unref(monitor_);
  }

 private:
  void run() {
    for (;;) {
      pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      UdevDevicePtr dev(udev_monitor_receive_device(monitor_));
      if (dev) handle(dev.get());
    }
  }

  void handle(udev_device* dev) {
    const char* action = udev_device_get_action(dev);
    const char* sysName = udev_device_get_sysname(dev);
    if (action == nullptr || sysName == nullptr) return;
    const std::string_view act(action);
    if (act == "add") {
      auto node = describeHidraw(dev);
      if (!node) return;
      auto paths = pathsOf(*node);
      auto& known = known_[node->sysName];
      if (known == paths) return;  // already reported by the enumeration at start
      known = paths;
      for (const auto& path : paths) callback_({HotplugEvent::Kind::Arrival, path});
    } else if (act == "remove") {
      const auto it = known_.find(sysName);
      if (it == known_.end()) return;
      const auto paths = std::move(it->second);
      known_.erase(it);
      for (const auto& path : paths) callback_({HotplugEvent::Kind::Removal, path});
    }
  }

  static std::vector<std::string> pathsOf(const HidrawNode& node) {
    std::vector<std::string> paths;
    for (const auto& info : node.interfaces) paths.push_back(info.path);
    return paths;
  }

  UdevPtr context_;
  udev_monitor* monitor_;
  Fd stop_;
  std::function<void(const HotplugEvent&)> callback_;
  std::map<std::string, std::vector<std::string>> known_;  // node name -> paths; thread only
  std::thread thread_;
};

class LinuxHidBackend final : public HidBackend {
 public:
  explicit LinuxHidBackend(NodeOpener open)
      : open_(open ? std::move(open) : NodeOpener([](const char* node, int flags) { return ::open(node, flags); })) {}

  std::vector<HidInterfaceInfo> enumerate() override {
    // A fresh udev context per call: libudev contexts are not safe to share between threads.
    UdevPtr context(udev_new());
    std::vector<HidInterfaceInfo> out;
    for (auto& node : enumerateHidraw(context.get())) {
      const NodeAccess access = !node.interfaces.empty() && ourVendor(node.interfaces.front().vendorId)
                                    ? nodeAccess(open_, node.devNode)
                                    : NodeAccess::Open;
      for (auto& info : node.interfaces) {
        info.accessDenied = access == NodeAccess::Denied;
        info.busy = access == NodeAccess::Busy;
        out.push_back(std::move(info));
      }
    }
    return out;
  }

  std::unique_ptr<HidDevice> open(const std::string& path) override {
    auto resolved = resolve(path);
    if (!resolved) return nullptr;
    const int fd = openNode(open_, resolved->node.devNode, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<LinuxHidDevice>(std::move(*resolved), fd);
  }

  // Every collection of a node shares its input reports: the stream of any of its paths reads
  // them all.
  std::unique_ptr<HidInputStream> openInput(const std::string& path) override {
    auto resolved = resolve(path);
    if (!resolved) return nullptr;
    const int fd = open_(resolved->node.devNode.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<LinuxHidInputStream>(fd, wake);
  }

  std::unique_ptr<HotplugSubscription> watchHotplug(std::function<void(const HotplugEvent&)> callback) override {
    UdevPtr context(udev_new());
    if (!context) return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context.get(), "udev");
    if (monitor == nullptr) return nullptr;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
      udev_monitor_unref(monitor);
      return nullptr;
    }
    const int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop < 0) {
      udev_monitor_unref(monitor);
      return nullptr;
    }
    return std::make_unique<LinuxHotplugSubscription>(std::move(context), monitor, stop, std::move(callback));
  }

 private:
  NodeOpener open_;
};

}  // namespace

std::unique_ptr<HidBackend> makeLinuxHidBackend(NodeOpener openNode) {
  return std::make_unique<LinuxHidBackend>(std::move(openNode));
}

}  // namespace qkal::platform
