#pragma once
// The one thread that talks to the mouse on behalf of the window: loads, write-backs, resets and
// calibrations run here one after another, in the order the window queued them, so a slow or
// hung mouse never freezes the window and two device operations never interleave.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qkal::app {

class DeviceWorker {
 public:
  using Job = std::function<void()>;

  DeviceWorker();
  // Runs the kept jobs and ends the thread (see finish); joins it.
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Queues a job and returns its number (1, 2, ...). A job with keepOnFinish false (a load) is
  // dropped by finish() when it has not started yet; write-backs are kept so no change is lost.
  uint64_t post(Job job, bool keepOnFinish = true);

  // Called on the worker thread after a job that left the queue empty, with that job's number.
  // Set before the first post.
  void setIdleCallback(std::function<void(uint64_t)> callback) { idle_ = std::move(callback); }

  // No more jobs are accepted; the queued jobs that are kept run, then the thread ends. True when
  // it ended within `timeoutMs`; false when a job still runs (a mouse that hangs).
  bool finish(int timeoutMs);
  // True while a job runs or waits.
  bool busy() const;
  // Waits up to `timeoutMs` until no job runs or waits (tests and the quit path).
  bool waitIdle(int timeoutMs) const;
  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct Entry {
    Job job;
    uint64_t number;
    bool keep;
  };
  void run();

  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::deque<Entry> queue_;
  uint64_t next_ = 1;
  bool running_ = false;  // a job is executing
  bool finishing_ = false;
  bool ended_ = false;
  std::function<void(uint64_t)> idle_;
  std::thread thread_;
};

}  // namespace qkal::app
