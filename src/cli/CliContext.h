#pragma once
// What every qkalctl command shares: the global options and the HID backend they select.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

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
  std::string simulate;  // --simulate=DEVICES, or QKAL_SIMULATE
  std::string traceFile;  // --trace=FILE, or QKAL_TRACE
  int languageId = 1033;  // --lang=ID

  // The backend the options select: the simulator when a device string is given, the real
  // Linux backend otherwise; wrapped in the HID trace when a trace file is given. Built once.
  platform::HidBackend& backend();
  platform::Clock& clock();
  // Writes back simulated memory images (state=PATH) before the program ends.
  void finish();

  ~CliContext();

 private:
  std::shared_ptr<void> simHost_;  // keeps the simulated devices alive
  std::unique_ptr<platform::HidBackend> backend_;
};

}  // namespace qkal::cli
