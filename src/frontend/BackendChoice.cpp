#include "frontend/BackendChoice.h"

#include "platform/hid/TracingHidBackend.h"
#include "platform/hid/linux/LinuxHidBackend.h"
#include "sim/SimHidBackend.h"

namespace qkal::frontend {

ChosenBackend makeBackend(const BackendChoice& choice, platform::Clock& clock) {
  ChosenBackend out;
  std::unique_ptr<platform::HidBackend> inner;
  if (!choice.simulate.empty()) {
    auto simulated = sim::makeSimBackend(choice.simulate, clock);
    out.sim = simulated.get();
    inner = std::move(simulated);
  } else {
    inner = platform::makeLinuxHidBackend();
  }
  out.backend = platform::withHidTrace(std::move(inner), choice.traceFile, &out.traceError, clock);
  return out;
}

}  // namespace qkal::frontend
