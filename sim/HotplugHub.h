#pragma once
// Delivers hot-plug events of the simulated devices to their subscribers on a thread of its
// own, so a device unplugged in the middle of a transfer never calls back into the caller's
// locks.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qkal::sim {

class HotplugHub {
 public:
  HotplugHub() = default;
  ~HotplugHub();
  HotplugHub(const HotplugHub&) = delete;
  HotplugHub& operator=(const HotplugHub&) = delete;

  std::unique_ptr<platform::HotplugSubscription> subscribe(std::function<void(const platform::HotplugEvent&)> callback);
  void post(platform::HotplugEvent event);
  // Waits until every event posted so far has been delivered (for tests).
  void drain();

 private:
  class Subscription;
  void unsubscribe(uint64_t id);
  void run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<platform::HotplugEvent> queue_;
  std::vector<std::pair<uint64_t, std::function<void(const platform::HotplugEvent&)>>> subscribers_;
  uint64_t nextId_ = 1;
  uint64_t posted_ = 0;
  uint64_t delivered_ = 0;
  bool stopping_ = false;
  std::thread thread_;
  std::mutex deliveringMutex_;  // held while callbacks run
};

}  // namespace qkal::sim
