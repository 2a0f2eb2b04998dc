#include "device/Transport.h"

#include <algorithm>
#include <array>

#include "device/Framing.h"

namespace qkal::device {

namespace {

// Holds the transport lock for one exchange; release() lets the caller drop it early.
class TransportGuard {
 public:
  explicit TransportGuard(DeviceLink& link) : link_(link) { link_.lockTransport(); }
  ~TransportGuard() { release(); }
  void release() {
    if (held_) link_.unlockTransport();
    held_ = false;
  }
  TransportGuard(const TransportGuard&) = delete;
  TransportGuard& operator=(const TransportGuard&) = delete;

 private:
  DeviceLink& link_;
  bool held_ = true;
};

// Reads feature reports into `buffer` until one succeeds with the busy bit clear, giving up
// after `maxAttempts` reads or `maxMs` of polling. A mouse that answers busy is alive and is
// waited for up to `maxMs`: 1 ms after each of the first kFastPolls attempts, kSlowPollMs after
// later ones. A read that fails (a mouse pulled out, a stalled transfer) is retried after 1 ms,
// so a mouse that is gone fails after `maxAttempts` quick reads instead of the whole time bound.
bool pollNotBusy(platform::Clock& clock, platform::HidDevice& device, std::span<uint8_t> buffer, uint8_t reportId,
                 bool zeroFirst, int maxAttempts, int64_t maxMs) {
  const int64_t start = clock.nowMs();
  for (int attempt = 1;; ++attempt) {
    if (zeroFirst) std::fill(buffer.begin(), buffer.end(), 0);
    buffer[0] = reportId;
    const bool read = device.getFeature(buffer);
    if (read && !replyBusy(buffer)) return true;
    const int64_t elapsed = clock.nowMs() - start;
    if (attempt >= maxAttempts || elapsed >= maxMs) return false;
    const int64_t pause = read && attempt > kFastPolls ? kSlowPollMs : 1;
    // The last sleep ends at the time bound, where one more read is made.
    clock.sleepMs(std::min<int64_t>(pause, maxMs - elapsed));
  }
}

}  // namespace

Status Exchange(DeviceLink& link, platform::HidDevice& device, std::span<uint8_t> request, std::span<uint8_t> reply,
                int waitMs) {
  const size_t length = request.size();
  if (!frameRequest(request)) return Status::BadReportLength;
  if (waitMs >= 0 && reply.size() < length) return Status::BadArgument;
  const uint8_t reportId = request[0];
  platform::Clock& clock = link.clock();

  TransportGuard guard(link);
  std::array<uint8_t, 200> scratch{};
  if (!pollNotBusy(clock, device, std::span(scratch).first(length), reportId, true, kBusyPollAttempts, kBusyPollMs)) {
    guard.release();
    device.cancelIo();
    return Status::Busy;
  }

  if (!device.setFeature(request)) {
    guard.release();
    device.cancelIo();
    return Status::SendFailed;
  }
  if (waitMs > 4)
    clock.sleepMs(2);
  else if (waitMs > 0)
    clock.sleepMs(1);

  if (waitMs >= 0) {
    if (waitMs > 0) clock.sleepMs(waitMs);
    std::array<uint8_t, Report::kMaxLength> answer{};
    std::copy_n(reply.begin(), length, answer.begin());
    const auto answerSpan = std::span(answer).first(length);
    if (!pollNotBusy(clock, device, answerSpan, reportId, false, kReplyPollAttempts, kReplyPollMs)) {
      guard.release();
      device.cancelIo();
      return Status::NoReply;
    }
    answer[1] &= kStatusMask;
    std::copy(answerSpan.begin(), answerSpan.end(), reply.begin());
    if (waitMs > 4)
      clock.sleepMs(3);
    else if (waitMs > 0)
      clock.sleepMs(1);
  }

  guard.release();
  device.cancelIo();
  return Status::Ok;
}

Status SendCommand(DeviceLink& link, const std::string& path, const Request& request, Report* reply) {
  std::unique_ptr<platform::HidDevice> device = link.backend().open(path);
  if (!device) return Status::OpenFailed;
  const size_t length = device->info().featureReportLength;
  Status status = Status::Ok;
  if (length == 0) {
    status = Status::NoFeatureReport;
  } else if (length != request.report.size()) {
    // The request was built for the other generation; sending it would frame it wrongly.
    status = Status::BadReportLength;
  } else {
    Report out = request.report;
    Report in(length);
    status = Exchange(link, *device, out.bytes(), in.bytes(), request.waitMs);
    if (ok(status) && reply && request.waitMs >= 0) *reply = in;
  }
  device->cancelIo();
  return status;
}

}  // namespace qkal::device
