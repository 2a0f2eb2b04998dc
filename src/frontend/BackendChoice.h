#pragma once
// The one place where a program chooses the HID backend it runs on: the simulated mice of a
// device string, or the system's HID interfaces (Linux); either wrapped in the HID trace when a
// trace file is named. Shared by qkalctl and qkal-config so that --simulate and --trace mean the
// same in both; the simulator itself knows nothing of this choice.
#include <memory>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::sim {
class SimHidBackend;
}

namespace qkal::frontend {

struct BackendChoice {
  std::string simulate;   // a device string (see DeviceSetup.h); empty: the system's mice
  std::string traceFile;  // empty: no trace
};

struct ChosenBackend {
  std::unique_ptr<platform::HidBackend> backend;
  sim::SimHidBackend* sim = nullptr;  // the simulated devices, owned by `backend`; null on real mice
  std::string traceError;             // why the trace file could not be opened (backend untraced)
};

// Builds the backend of `choice` over `clock` (simulated mice charge their latencies to it).
// Throws SimSetupError for a malformed device string or an unusable state file. A trace file
// that cannot be written leaves the backend untraced and says why in traceError.
ChosenBackend makeBackend(const BackendChoice& choice, platform::Clock& clock);

}  // namespace qkal::frontend
