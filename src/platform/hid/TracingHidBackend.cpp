#include "platform/hid/TracingHidBackend.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/Hex.h"

namespace qkal::platform {

// The open trace file, shared by the backend and the devices opened through it (a device may
// outlive the backend).
class HidTraceFile {
 public:
  HidTraceFile(int fd, Clock& clock) : fd_(fd), clock_(clock) {}
  ~HidTraceFile() { ::close(fd_); }
  HidTraceFile(const HidTraceFile&) = delete;
  HidTraceFile& operator=(const HidTraceFile&) = delete;

  // Appends the time, `text` and a newline with one write (O_APPEND keeps whole lines together
  // even when another process traces into the same file). The time is taken under the lock, so
  // the times in the file never go backwards.
  void line(const std::string& body) {
    std::lock_guard guard(mutex_);
    const int64_t now = clock_.nowUs();
    if (!started_) {
      started_ = true;
      originUs_ = now;
    }
    const int64_t us = std::max<int64_t>(now - originUs_, 0);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld ", static_cast<long long>(us / 1000),
                  static_cast<long long>(us % 1000));
    std::string text = stamp + body;
    text.push_back('\n');
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a full disk must not break the device link
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

 private:
  std::mutex mutex_;
  int fd_;
  Clock& clock_;
  bool started_ = false;  // the first line is written; originUs_ holds its time
  int64_t originUs_ = 0;
};

namespace {

std::string withBytes(std::string head, std::span<const uint8_t> bytes) {
  if (!bytes.empty()) {
    head.push_back(' ');
    head += toHex(bytes);
  }
  return head;
}

// The unlock request of a microcontroller's boot loader (vendor 0x0C45 in programming mode)
// carries the chip's ISP password in bytes 5..8 (after the report ID and 02 AA 55 00); the
// trace shows those bytes as "xx".
bool isIspUnlock(const std::string& path, std::span<const uint8_t> report) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("vid_0c45&") != std::string::npos && report.size() >= 9 && report[1] == 0x02 && report[2] == 0xAA &&
         report[3] == 0x55;
}

std::string maskedUnlock(std::string head, std::span<const uint8_t> report) {
  head += ' ';
  head += toHex(report.first(5));
  head += " xx xx xx xx";
  if (report.size() > 9) {
    head += ' ';
    head += toHex(report.subspan(9));
  }
  return head;
}

class TracingHidDevice final : public HidDevice {
 public:
  TracingHidDevice(std::unique_ptr<HidDevice> inner, std::string path, std::shared_ptr<HidTraceFile> trace)
      : inner_(std::move(inner)), path_(std::move(path)), trace_(std::move(trace)) {
    trace_->line("OPEN " + path_);
  }
  ~TracingHidDevice() override {
    inner_.reset();
    trace_->line("CLOSE " + path_);
  }
  TracingHidDevice(const TracingHidDevice&) = delete;
  TracingHidDevice& operator=(const TracingHidDevice&) = delete;

  const HidInterfaceInfo& info() const override { return inner_->info(); }

  bool getFeature(std::span<uint8_t> report) override {
    const bool ok = inner_->getFeature(report);
    // A caller may offer a larger buffer than the report (a scratch buffer); only the report's
    // own bytes come from the device.
    const size_t length = inner_->info().featureReportLength;
    const auto read = length > 0 && length < report.size() ? report.first(length) : report;
    trace_->line(ok ? withBytes("GET " + path_, read) : "GET " + path_ + " FAIL");
    return ok;
  }

  bool setFeature(std::span<const uint8_t> report) override {
    const bool ok = inner_->setFeature(report);
    trace_->line(isIspUnlock(path_, report) ? maskedUnlock("SET " + path_, report) : withBytes("SET " + path_, report));
    return ok;
  }

  std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) override {
    auto result = inner_->indexedString(index, maxBytes);
    const std::string head = "STR " + path_ + " " + std::to_string(index);
    trace_->line(result ? withBytes(head, *result) : head + " FAIL");
    return result;
  }

  void cancelIo() override { inner_->cancelIo(); }

 private:
  std::unique_ptr<HidDevice> inner_;
  std::string path_;
  std::shared_ptr<HidTraceFile> trace_;
};

std::shared_ptr<HidTraceFile> openTrace(const std::string& file, Clock& clock, std::string& error) {
  if (file.empty()) {
    error = "no trace file named";
    return nullptr;
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open trace file " + file + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_shared<HidTraceFile>(fd, clock);
}

}  // namespace

TracingHidBackend::TracingHidBackend(std::unique_ptr<HidBackend> inner, const std::string& file, Clock& clock)
    : owned_(std::move(inner)), inner_(*owned_), trace_(openTrace(file, clock, error_)) {}

TracingHidBackend::TracingHidBackend(HidBackend& inner, const std::string& file, Clock& clock)
    : inner_(inner), trace_(openTrace(file, clock, error_)) {}

TracingHidBackend::TracingHidBackend(std::unique_ptr<HidBackend> inner, std::shared_ptr<HidTraceFile> trace)
    : owned_(std::move(inner)), inner_(*owned_), trace_(std::move(trace)) {}

TracingHidBackend::~TracingHidBackend() = default;

std::vector<HidInterfaceInfo> TracingHidBackend::enumerate() { return inner_.enumerate(); }

std::unique_ptr<HidDevice> TracingHidBackend::open(const std::string& path) {
  auto device = inner_.open(path);
  if (!trace_) return device;
  if (!device) {
    trace_->line("OPEN " + path + " FAIL");
    return nullptr;
  }
  return std::make_unique<TracingHidDevice>(std::move(device), path, trace_);
}

std::unique_ptr<HidInputStream> TracingHidBackend::openInput(const std::string& path) { return inner_.openInput(path); }

std::unique_ptr<HotplugSubscription> TracingHidBackend::watchHotplug(
    std::function<void(const HotplugEvent&)> callback) {
  return inner_.watchHotplug(std::move(callback));
}

std::unique_ptr<HidBackend> withHidTrace(std::unique_ptr<HidBackend> inner, const std::string& file, std::string* error,
                                         Clock& clock) {
  if (file.empty()) return inner;
  std::string why;
  auto trace = openTrace(file, clock, why);
  if (!trace) {
    if (error != nullptr) *error = why;
    return inner;
  }
  return std::unique_ptr<HidBackend>(new TracingHidBackend(std::move(inner), std::move(trace)));
}

}  // namespace qkal::platform
