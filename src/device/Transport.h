#pragma once
// One request/reply exchange over feature reports, and one command on a device path.
#include <span>
#include <string>

#include "device/DeviceLink.h"
#include "device/Report.h"
#include "device/Status.h"

namespace qkal::device {

// Bounds of the two polls: attempts, and milliseconds of polling measured on the link's clock
// (a transfer that hangs in the kernel must not multiply the bound). The mouse's firmware was
// made for hosts whose 1 ms sleep lasts a 16 ms timer tick, so its longest busy spells (a
// memory commit, a calibration) are measured against 421 and 301 polls of about 16 ms each.
// The polls therefore start 1 ms apart, so a short busy spell costs nothing, and then slow to
// kSlowPollMs, so that the attempts outlast the time bounds below and those decide. Reads that
// fail are retried 1 ms apart and are bounded by the attempts.
inline constexpr int kBusyPollAttempts = 421;
inline constexpr int kReplyPollAttempts = 301;
inline constexpr int64_t kPollTickMs = 16;
inline constexpr int64_t kBusyPollMs = kBusyPollAttempts * kPollTickMs;    // 6736 ms
inline constexpr int64_t kReplyPollMs = kReplyPollAttempts * kPollTickMs;  // 4816 ms
inline constexpr int kFastPolls = 8;                                       // attempts followed by a 1 ms sleep
inline constexpr int64_t kSlowPollMs = 17;                                 // the sleep after every later attempt
static_assert(kFastPolls + (kBusyPollAttempts - 1 - kFastPolls) * kSlowPollMs >= kBusyPollMs);
static_assert(kFastPolls + (kReplyPollAttempts - 1 - kFastPolls) * kSlowPollMs >= kReplyPollMs);

// Frames `request` (its size is the interface's feature report length, 9 or 64), waits for
// the transport lock, polls until the device is not busy, sends, and unless waitMs < 0 polls
// for the reply into `reply` (at least as long as the request), whose status byte is returned
// masked with 0x3F. A failed exchange leaves `reply` unchanged.
Status Exchange(DeviceLink& link, platform::HidDevice& device, std::span<uint8_t> request, std::span<uint8_t> reply,
                int waitMs);

// Opens `path`, exchanges `request` with the length the interface reports, cancels pending
// I/O and closes. `reply` (may be null) receives the reply when the exchange succeeded.
// The result is the exchange's: a path that cannot be opened, has no feature report or does
// not answer is a failure.
Status SendCommand(DeviceLink& link, const std::string& path, const Request& request, Report* reply = nullptr);

}  // namespace qkal::device
