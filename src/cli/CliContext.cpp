#include "cli/CliContext.h"

#include <iostream>

#include "device/DeviceLink.h"
#include "frontend/BackendChoice.h"
#include "platform/lock/InstanceMessage.h"
#include "platform/lock/ProcessLock.h"
#include "sim/SimHidBackend.h"

namespace qkal::cli {

CliContext::CliContext() = default;

CliContext::~CliContext() {
  // The link refers to the backend; the simulated devices write their images back when the
  // backend goes.
  link_.reset();
  try {
    backend_.reset();
  } catch (...) {
  }
}

platform::Clock& CliContext::clock() {
  if (simulate.empty()) return platform::systemClock();
  if (!virtualClock_) virtualClock_ = std::make_unique<platform::VirtualClock>();
  return *virtualClock_;
}

platform::HidBackend& CliContext::backend() {
  if (external_) return *external_;
  if (backend_) return *backend_;
  frontend::ChosenBackend chosen;
  try {
    chosen = frontend::makeBackend({simulate, traceFile}, clock());
  } catch (const sim::SimSetupError& e) {
    throw UsageError(std::string("--simulate: ") + e.what());
  }
  sim_ = chosen.sim;
  backend_ = std::move(chosen.backend);  // keeps the simulated devices owned until the end
  if (!chosen.traceError.empty())
    throw CommandError("cannot write the trace file " + traceFile + ": " + chosen.traceError);
  return *backend_;
}

device::DeviceLink& CliContext::link() {
  if (!link_) {
    platform::HidBackend& b = backend();
    link_ = std::make_unique<device::DeviceLink>(b, clock(), platform::makeProcessLock(platform::kTransportLockName));
  }
  return *link_;
}

void CliContext::finish() {
  // A running window program reads the mouse again: this command may have changed it.
  if (link_) platform::sendInstanceLine("RELOAD");
  if (!sim_) return;
  try {
    sim_->saveState();
  } catch (const std::exception& e) {
    std::cerr << "qkalctl: " << e.what() << "\n";
  }
}

}  // namespace qkal::cli
