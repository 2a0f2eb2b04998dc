#pragma once
// Delivers hot-plug events of the simulated devices to their subscribers on a thread of its
// own, so a device unplugged in the middle of a transfer never calls back into the caller's
// locks. A subscription may outlive the hub.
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
  HotplugHub();
  ~HotplugHub();
  HotplugHub(const HotplugHub&) = delete;
  HotplugHub& operator=(const HotplugHub&) = delete;

  std::unique_ptr<platform::HotplugSubscription> subscribe(std::function<void(const platform::HotplugEvent&)> callback);
  // Queues an event for the subscribers of this moment (dropped when there are none).
  void post(platform::HotplugEvent event);
  // Waits until every event posted so far has been delivered (for tests).
  void drain();

 private:
  struct Core;
  class Subscription;
  void run();

  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace qkal::sim
