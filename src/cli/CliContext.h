#pragma once
// What every qkalctl command shares: the global options and the HID backend they select.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::device {
class DeviceLink;
}
namespace qkal::sim {
class SimHidBackend;
}

namespace qkal::cli {

// Thrown by a command for a failure the user must see: printed as one line on stderr, exit 1.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown for a usage error found after parsing (bad number, unknown name): exit 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CliContext {
 public:
  std::string simulate;   // --simulate=DEVICES, or QKAL_SIMULATE
  std::string traceFile;  // --trace=FILE, or QKAL_TRACE
  int languageId = 1033;  // --lang=ID
  // --device=N|PATH|SERIAL: the mouse the commands act on (its index as `list` shows it, its
  // interface path or its serial number); empty: the first listed.
  std::string device;

  // The backend the options select: the simulator when a device string is given, the real
  // Linux backend otherwise; wrapped in the HID trace when a trace file is given. Built once.
  // Throws UsageError for a malformed device string, CommandError when the trace file cannot
  // be written.
  platform::HidBackend& backend();
  // Makes the commands use `backend` (owned by the caller, in system time) instead of the one the
  // options select: for tests of what only a real system shows.
  void useBackend(platform::HidBackend& backend) { external_ = &backend; }
  // Virtual time for simulated mice (their latencies cost no real time), the system clock
  // otherwise.
  platform::Clock& clock();
  // The device link over backend() and clock(), with the cross-process transport lock.
  // Built once.
  device::DeviceLink& link();
  // Writes back simulated memory images (state=PATH) before the program ends. Never throws:
  // a failure is printed on stderr.
  void finish();

  CliContext();
  ~CliContext();

 private:
  std::unique_ptr<platform::VirtualClock> virtualClock_;
  sim::SimHidBackend* sim_ = nullptr;  // owned by backend_ (possibly through the trace)
  std::unique_ptr<platform::HidBackend> backend_;
  platform::HidBackend* external_ = nullptr;
  std::unique_ptr<device::DeviceLink> link_;
};

}  // namespace qkal::cli
