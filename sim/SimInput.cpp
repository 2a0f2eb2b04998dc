#include "sim/SimInput.h"

#include <chrono>

namespace qkal::sim {

void InputQueue::push(std::vector<uint8_t> report) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (reports_.size() == kCapacity) reports_.pop_front();
    reports_.push_back(std::move(report));
  }
  cv_.notify_all();
}

void InputQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    reports_.clear();
  }
  cv_.notify_all();
}

void InputQueue::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  cv_.notify_all();
}

std::optional<std::vector<uint8_t>> InputQueue::read(int timeoutMs) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return closed_ || interrupted_ || !reports_.empty(); };
  if (timeoutMs > 0) {
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  if (interrupted_) {
    interrupted_ = false;
    return std::nullopt;
  }
  if (closed_ || reports_.empty()) return std::nullopt;
  auto report = std::move(reports_.front());
  reports_.pop_front();
  return report;
}

}  // namespace qkal::sim
