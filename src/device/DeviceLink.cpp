#include "device/DeviceLink.h"

namespace qkal::device {

DeviceLink::DeviceLink(platform::HidBackend& backend, platform::Clock& clock,
                       std::unique_ptr<platform::ProcessLock> transportLock)
    : backend_(backend),
      clock_(clock),
      transportLock_(transportLock ? std::move(transportLock) : std::make_unique<platform::InProcessLock>()) {}

void DeviceLink::lockTransport() {
  if (transportOwner_.load() == std::this_thread::get_id()) {
    ++transportDepth_;
    return;
  }
  transportLock_->lock();
  transportOwner_.store(std::this_thread::get_id());
  transportDepth_ = 1;
}

void DeviceLink::unlockTransport() {
  if (--transportDepth_ > 0) return;
  transportOwner_.store(std::thread::id{});
  transportLock_->unlock();
}

std::vector<std::string> DeviceLink::devicePaths() {
  std::lock_guard lock(deviceListMutex_);
  return deviceList_;
}

std::optional<DeviceRecord> DeviceLink::record(const std::string& path) const {
  std::lock_guard lock(recordsMutex_);
  auto it = records_.find(path);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

std::vector<DeviceRecord> DeviceLink::records(const std::vector<std::string>& paths) const {
  std::vector<DeviceRecord> out;
  std::lock_guard lock(recordsMutex_);
  for (const auto& p : paths) {
    auto it = records_.find(p);
    if (it != records_.end()) out.push_back(it->second);
  }
  return out;
}

std::optional<Generation> DeviceLink::generation(const std::string& path) const {
  std::lock_guard lock(recordsMutex_);
  auto it = records_.find(path);
  if (it == records_.end()) return std::nullopt;
  return it->second.generation();
}

void DeviceLink::storeRecord(const DeviceRecord& record) {
  std::lock_guard lock(recordsMutex_);
  records_[record.path] = record;
}

std::vector<std::string> DeviceLink::deniedInterfaces() const {
  std::lock_guard lock(recordsMutex_);
  return denied_;
}

void DeviceLink::setDeniedInterfaces(std::vector<std::string> paths) {
  std::lock_guard lock(recordsMutex_);
  denied_ = std::move(paths);
}

std::vector<std::string> DeviceLink::busyInterfaces() const {
  std::lock_guard lock(recordsMutex_);
  return busy_;
}

void DeviceLink::setBusyInterfaces(std::vector<std::string> paths) {
  std::lock_guard lock(recordsMutex_);
  busy_ = std::move(paths);
}

ProgrammingModeCounts DeviceLink::programmingModeCounts() const {
  std::lock_guard lock(recordsMutex_);
  return programmingCounts_;
}

void DeviceLink::setProgrammingModeCounts(ProgrammingModeCounts counts) {
  std::lock_guard lock(recordsMutex_);
  programmingCounts_ = counts;
}

}  // namespace qkal::device
