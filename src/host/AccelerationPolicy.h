#pragma once
// What the acceleration option of "set.ini" (disable_acc) does to the desktop's pointer
// acceleration, at start-up and whenever the option changes.
#include <cstdint>

#include "platform/desktop/PointerAcceleration.h"

namespace qkal::host {

enum class AccelerationStatus {
  Ok,
  Unavailable,  // the desktop has no pointer control (no display)
  Failed,       // the parameters could not be set
};

struct AccelerationResult {
  AccelerationStatus status = AccelerationStatus::Ok;
  bool reenabled = false;   // the parameters were set to on (4, 12, 2); else off (0, 0, 0)
  bool speedReset = false;  // the pointer speed was set to 10
};

// The acceleration policy: with `disableAcceleration` 1 the acceleration is switched off and the
// pointer speed forced to 10; with any other value the acceleration is switched over: on when it
// is off now, off (speed 10) when it is on. The window repaints its check mark afterwards.
AccelerationResult ApplyAccelerationPolicy(int32_t disableAcceleration, platform::PointerAcceleration& pointer);

}  // namespace qkal::host
