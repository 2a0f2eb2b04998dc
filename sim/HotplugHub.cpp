#include "sim/HotplugHub.h"

namespace qkal::sim {

class HotplugHub::Subscription final : public platform::HotplugSubscription {
 public:
  Subscription(HotplugHub& hub, uint64_t id) : hub_(hub), id_(id) {}
  ~Subscription() override { hub_.unsubscribe(id_); }

 private:
  HotplugHub& hub_;
  uint64_t id_;
};

HotplugHub::~HotplugHub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<platform::HotplugSubscription> HotplugHub::subscribe(
    std::function<void(const platform::HotplugEvent&)> callback) {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  subscribers_.emplace_back(id, std::move(callback));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  return std::make_unique<Subscription>(*this, id);
}

void HotplugHub::unsubscribe(uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [id](const auto& s) { return s.first == id; });
  }
  // A callback of this subscriber may be running: wait for it, unless we are inside it.
  if (std::this_thread::get_id() != thread_.get_id()) std::lock_guard wait(deliveringMutex_);
}

void HotplugHub::post(platform::HotplugEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (subscribers_.empty()) return;
    queue_.push_back(std::move(event));
    ++posted_;
  }
  cv_.notify_all();
}

void HotplugHub::drain() {
  std::unique_lock lock(mutex_);
  if (std::this_thread::get_id() == thread_.get_id()) return;
  const uint64_t target = posted_;
  cv_.wait(lock, [&] { return delivered_ >= target || stopping_; });
}

void HotplugHub::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const platform::HotplugEvent event = std::move(queue_.front());
    queue_.pop_front();
    std::vector<uint64_t> ids;
    for (const auto& s : subscribers_) ids.push_back(s.first);
    lock.unlock();
    {
      std::lock_guard delivering(deliveringMutex_);
      for (uint64_t id : ids) {
        std::function<void(const platform::HotplugEvent&)> callback;
        {
          std::lock_guard relock(mutex_);
          for (const auto& s : subscribers_)
            if (s.first == id) callback = s.second;
        }
        if (callback) callback(event);
      }
    }
    lock.lock();
    ++delivered_;
    cv_.notify_all();
  }
}

}  // namespace qkal::sim
