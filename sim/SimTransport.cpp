#include "sim/SimTransport.h"

#include <utility>

namespace qkal::sim {

SimTransport::SimTransport(int busyPolls, int latencyMs) {
  setBusyPolls(busyPolls);
  setLatencyMs(latencyMs);
  pluggedIn();
}

void SimTransport::setBusyPolls(int n) { busyPolls_ = n > 0 ? n : 0; }

SimTransport::PlugAction SimTransport::beginTransfer() {
  const uint64_t n = ++counts_.transfers;
  if (unplugAt_ != 0 && n == unplugAt_) return PlugAction::Unplug;
  if (replugAt_ != 0 && n == replugAt_) return PlugAction::Replug;
  return PlugAction::None;
}

void SimTransport::requestReceived() {
  busyLeft_ = busyLeft_ > busyPolls_ ? busyLeft_ : busyPolls_;
  if (pendingBusy_ > 0) busyLeft_ += std::exchange(pendingBusy_, 0);
  if (pendingFailGets_ != 0) failGets_ = std::exchange(pendingFailGets_, 0);
}

bool SimTransport::takeBusy() {
  if (busyForever_) return true;
  if (busyLeft_ > 0) {
    --busyLeft_;
    return true;
  }
  return false;
}

void SimTransport::record(TransferRecord::Kind kind, bool ok, bool busy, std::span<const uint8_t> bytes) {
  if (logLimit_ == 0) return;
  if (log_.size() == logLimit_) log_.pop_front();
  TransferRecord r;
  r.kind = kind;
  r.number = kind == TransferRecord::Kind::String ? 0 : counts_.transfers;
  r.ok = ok;
  r.busy = busy;
  r.bytes.assign(bytes.begin(), bytes.end());
  log_.push_back(std::move(r));
}

void SimTransport::clearLog() {
  log_.clear();
  counts_ = TransferCounts{};
}

void SimTransport::setLogLimit(size_t n) {
  logLimit_ = n;
  while (log_.size() > logLimit_) log_.pop_front();
}

}  // namespace qkal::sim
