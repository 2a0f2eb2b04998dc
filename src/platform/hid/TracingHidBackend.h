#pragma once
// A HID backend that records every feature-report operation of another backend in a text file,
// one line each, for bug reports. Every line starts with the time the operation ended, in
// milliseconds since the first line this backend wrote, with three decimals ("12.345 "), so the
// waits of the device link show; then:
//   OPEN <path>            an interface was opened (OPEN <path> FAIL when it could not be)
//   CLOSE <path>           its handle was closed
//   SET <path> <bytes>     a set-feature call, the whole report with the report ID first
//                          (the password bytes of an ISP unlock request read "xx")
//   GET <path> <bytes>     a get-feature call that succeeded, the bytes read, report ID first
//                          (no more than the interface's feature report length)
//   GET <path> FAIL        a get-feature call that failed
//   STR <path> <i> <bytes> indexed string i as read (STR <path> <i> FAIL when unreadable)
// <bytes> are lower-case two-digit hex values separated by single blanks. Each line reaches the
// file in one write as soon as the operation returns; lines of concurrent threads never mix.
// Without a trace nothing wraps the backend (see withHidTrace), so tracing costs nothing when off.
#include <memory>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::platform {

class HidTraceFile;

class TracingHidBackend final : public HidBackend {
 public:
  // Owns `inner`; appends to `file` (created with mode 0600 when missing). The times come from
  // `clock`, which must outlive the backend and every device opened through it.
  TracingHidBackend(std::unique_ptr<HidBackend> inner, const std::string& file, Clock& clock = systemClock());
  // Does not own `inner`, which must outlive this backend and every device opened through it.
  TracingHidBackend(HidBackend& inner, const std::string& file, Clock& clock = systemClock());
  ~TracingHidBackend() override;

  // Empty when the trace file is open, otherwise why it is not (operations then pass through
  // untraced).
  const std::string& error() const { return error_; }

  std::vector<HidInterfaceInfo> enumerate() override;
  std::unique_ptr<HidDevice> open(const std::string& path) override;
  std::unique_ptr<HidInputStream> openInput(const std::string& path) override;
  std::unique_ptr<HotplugSubscription> watchHotplug(std::function<void(const HotplugEvent&)> callback) override;
  bool simulated() const override { return inner_.simulated(); }

 private:
  friend std::unique_ptr<HidBackend> withHidTrace(std::unique_ptr<HidBackend>, const std::string&, std::string*,
                                                  Clock&);
  TracingHidBackend(std::unique_ptr<HidBackend> inner, std::shared_ptr<HidTraceFile> trace);

  std::unique_ptr<HidBackend> owned_;
  HidBackend& inner_;
  std::shared_ptr<HidTraceFile> trace_;
  std::string error_;
};

// `inner` itself when `file` is empty; otherwise `inner` wrapped in a TracingHidBackend that
// takes its times from `clock`. When the trace file cannot be opened, returns `inner` unwrapped
// and puts the reason in *error.
std::unique_ptr<HidBackend> withHidTrace(std::unique_ptr<HidBackend> inner, const std::string& file,
                                         std::string* error = nullptr, Clock& clock = systemClock());

}  // namespace qkal::platform
