#pragma once
// Time for everything that sleeps or polls. The device link, the simulator and the GUI timers
// take a Clock so tests and benchmarks can run the link in virtual time.
#include <atomic>
#include <cstdint>

namespace qkal::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary, fixed origin.
  virtual int64_t nowMs() const = 0;
  // The same time in microseconds, for records that show short waits (the HID trace); a clock
  // that counts whole milliseconds gives them times 1000.
  virtual int64_t nowUs() const { return nowMs() * 1000; }
  virtual void sleepMs(int64_t ms) = 0;
};

// Wall-clock time (steady clock) and real sleeps.
class SystemClock final : public Clock {
 public:
  int64_t nowMs() const override;
  int64_t nowUs() const override;
  void sleepMs(int64_t ms) override;
};

// Virtual time: sleeping advances the clock at once. Thread-safe; `advance` lets a simulated
// device charge the time a transfer takes.
class VirtualClock final : public Clock {
 public:
  int64_t nowMs() const override { return now_.load(); }
  void sleepMs(int64_t ms) override { advance(ms); }
  void advance(int64_t ms) {
    if (ms > 0) now_.fetch_add(ms);
  }

 private:
  std::atomic<int64_t> now_{0};
};

// The process-wide clock used where none is injected (the real program).
Clock& systemClock();

}  // namespace qkal::platform
