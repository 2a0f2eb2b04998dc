#include "app/InputReaders.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "device/InputCollections.h"

namespace qkal::app {

namespace {
constexpr int kReadTimeoutMs = 200;
constexpr int kRetryMs = 250;  // pause before reopening a stream that gave nothing at once
}  // namespace

struct InputReaders::Reader {
  std::string path;       // the input collection
  std::string mousePath;  // the mouse it belongs to
  std::atomic<bool> stop{false};
  std::mutex mutex;  // guards stream and wakes the retry pause
  std::condition_variable cv;
  platform::HidInputStream* stream = nullptr;
  std::thread thread;

  void halt() {
    stop.store(true);
    {
      std::lock_guard lock(mutex);
      if (stream) stream->interrupt();
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
  }

  void pause(int ms) {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop.load(); });
  }

  void run(platform::HidBackend& backend, const Sink& sink) {
    while (!stop.load()) {
      std::unique_ptr<platform::HidInputStream> s = backend.openInput(path);
      if (!s) {
        pause(kRetryMs);
        continue;
      }
      {
        std::lock_guard lock(mutex);
        stream = s.get();
      }
      while (!stop.load()) {
        const auto begin = std::chrono::steady_clock::now();
        auto report = s->read(kReadTimeoutMs);
        if (report) {
          sink(mousePath, std::move(*report));
          continue;
        }
        // Nothing at once means the device is gone (a time-out takes the whole wait): reopen
        // after a pause instead of spinning.
        if (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(kReadTimeoutMs / 2)) break;
      }
      {
        std::lock_guard lock(mutex);
        stream = nullptr;
      }
      if (!stop.load()) pause(kRetryMs);
    }
  }
};

InputReaders::InputReaders(platform::HidBackend& backend, Sink sink) : backend_(backend), sink_(std::move(sink)) {}

InputReaders::~InputReaders() { stopAll(); }

void InputReaders::follow(const std::vector<std::string>& mousePaths) {
  // Input collection -> mouse. A collection is read once, for the first mouse that names it.
  std::map<std::string, std::string> wanted;
  if (!mousePaths.empty()) {
    const auto present = backend_.enumerate();
    for (const auto& mouse : mousePaths)
      for (auto& input : device::FindInputCollections(present, mouse)) wanted.emplace(std::move(input), mouse);
  }
  std::vector<std::unique_ptr<Reader>> stopped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = readers_.begin(); it != readers_.end();) {
      const auto w = wanted.find(it->first);
      if (w != wanted.end() && w->second == it->second->mousePath) {
        ++it;
      } else {
        stopped.push_back(std::move(it->second));
        it = readers_.erase(it);
      }
    }
    for (const auto& [input, mouse] : wanted) {
      if (readers_.count(input)) continue;
      auto r = std::make_unique<Reader>();
      r->path = input;
      r->mousePath = mouse;
      Reader* raw = r.get();
      r->thread = std::thread([this, raw] { raw->run(backend_, sink_); });
      readers_.emplace(input, std::move(r));
    }
  }
  for (auto& r : stopped) r->halt();
}

void InputReaders::stopAll() {
  std::map<std::string, std::unique_ptr<Reader>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(readers_);
  }
  for (auto& [path, r] : all) r->halt();
}

std::vector<std::string> InputReaders::paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [p, r] : readers_) out.push_back(p);
  return out;
}

}  // namespace qkal::app
