#pragma once
// The queue behind one opened input-report stream of a simulated mouse.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace qkal::sim {

class InputQueue {
 public:
  // Reports beyond this many unread ones push out the oldest, as a full HID buffer drops them.
  static constexpr size_t kCapacity = 256;

  void push(std::vector<uint8_t> report);
  // The device is gone: every read returns nothing from now on.
  void close();
  // Waits up to timeoutMs (real time) for a report; nothing on time-out, interrupt or close.
  std::optional<std::vector<uint8_t>> read(int timeoutMs);
  void interrupt();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::vector<uint8_t>> reports_;
  bool closed_ = false;
  bool interrupted_ = false;
};

}  // namespace qkal::sim
