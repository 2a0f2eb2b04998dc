#include "app/DeviceWorker.h"

#include <chrono>

namespace qkal::app {

DeviceWorker::DeviceWorker() : thread_([this] { run(); }) {}

DeviceWorker::~DeviceWorker() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t DeviceWorker::post(Job job, bool keepOnFinish) {
  uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return 0;
    number = next_++;
    queue_.push_back({std::move(job), number, keepOnFinish});
  }
  cv_.notify_all();
  return number;
}

void DeviceWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
    if (queue_.empty()) break;  // finishing and nothing left
    Entry e = std::move(queue_.front());
    queue_.pop_front();
    if (finishing_ && !e.keep) continue;
    running_ = true;
    lock.unlock();
    e.job();
    lock.lock();
    // The idle callback runs before the worker counts as idle, so that whoever waits for idle
    // also sees what the callback published.
    if (queue_.empty() && idle_ && !finishing_) {
      lock.unlock();
      idle_(e.number);
      lock.lock();
    }
    running_ = false;
    cv_.notify_all();
  }
  ended_ = true;
  cv_.notify_all();
}

bool DeviceWorker::finish(int timeoutMs) {
  std::unique_lock lock(mutex_);
  finishing_ = true;
  cv_.notify_all();
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ended_; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return true;
}

bool DeviceWorker::busy() const {
  std::lock_guard lock(mutex_);
  return running_ || !queue_.empty();
}

bool DeviceWorker::waitIdle(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return ended_ || (!running_ && queue_.empty()); });
}

}  // namespace qkal::app
