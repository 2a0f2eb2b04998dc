#pragma once
// One request/reply exchange over feature reports, and one command on a device path.
#include <span>
#include <string>

#include "device/DeviceLink.h"
#include "device/Report.h"
#include "device/Status.h"

namespace qkal::device {

// Bounds of the two polls: attempts, and milliseconds of polling measured on the link's clock
// (a transfer that hangs in the kernel must not multiply the bound).
inline constexpr int kBusyPollAttempts = 421;
inline constexpr int64_t kBusyPollMs = 421;
inline constexpr int kReplyPollAttempts = 301;
inline constexpr int64_t kReplyPollMs = 301;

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
