#include "sim/HotplugHub.h"

namespace qkal::sim {

using Callback = std::function<void(const platform::HotplugEvent&)>;

struct HotplugHub::Core {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<platform::HotplugEvent> queue;
  std::vector<std::pair<uint64_t, Callback>> subscribers;
  uint64_t nextId = 1;
  uint64_t posted = 0;
  uint64_t delivered = 0;
  bool stopping = false;
  std::thread::id deliveryThread;
  std::mutex delivering;  // held while callbacks run

  void unsubscribe(uint64_t id) {
    std::thread::id deliveryThreadId;
    {
      std::lock_guard lock(mutex);
      std::erase_if(subscribers, [id](const auto& s) { return s.first == id; });
      deliveryThreadId = deliveryThread;
    }
    // A callback of this subscriber may be running: wait for it, unless we are inside it.
    if (std::this_thread::get_id() != deliveryThreadId) std::lock_guard wait(delivering);
  }
};

class HotplugHub::Subscription final : public platform::HotplugSubscription {
 public:
  Subscription(std::weak_ptr<Core> core, uint64_t id) : core_(std::move(core)), id_(id) {}
  ~Subscription() override {
    if (auto core = core_.lock()) core->unsubscribe(id_);
  }

 private:
  std::weak_ptr<Core> core_;
  uint64_t id_;
};

HotplugHub::HotplugHub() : core_(std::make_shared<Core>()) {}

HotplugHub::~HotplugHub() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->cv.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<platform::HotplugSubscription> HotplugHub::subscribe(Callback callback) {
  std::lock_guard lock(core_->mutex);
  const uint64_t id = core_->nextId++;
  core_->subscribers.emplace_back(id, std::move(callback));
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { run(); });
    core_->deliveryThread = thread_.get_id();
  }
  return std::make_unique<Subscription>(core_, id);
}

void HotplugHub::post(platform::HotplugEvent event) {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->subscribers.empty()) return;
    core_->queue.push_back(std::move(event));
    ++core_->posted;
  }
  core_->cv.notify_all();
}

void HotplugHub::drain() {
  Core& c = *core_;
  std::unique_lock lock(c.mutex);
  if (std::this_thread::get_id() == c.deliveryThread) return;
  const uint64_t target = c.posted;
  c.cv.wait(lock, [&] { return c.delivered >= target || c.stopping; });
}

void HotplugHub::run() {
  Core& c = *core_;
  std::unique_lock lock(c.mutex);
  for (;;) {
    c.cv.wait(lock, [&] { return c.stopping || !c.queue.empty(); });
    if (c.stopping) return;
    const platform::HotplugEvent event = std::move(c.queue.front());
    c.queue.pop_front();
    std::vector<uint64_t> ids;
    for (const auto& s : c.subscribers) ids.push_back(s.first);
    lock.unlock();
    {
      std::lock_guard delivering(c.delivering);
      for (uint64_t id : ids) {
        Callback callback;
        {
          std::lock_guard relock(c.mutex);
          for (const auto& s : c.subscribers)
            if (s.first == id) callback = s.second;
        }
        if (callback) callback(event);
      }
    }
    lock.lock();
    ++c.delivered;
    c.cv.notify_all();
  }
}

}  // namespace qkal::sim
