#include "host/AccelerationPolicy.h"

namespace qkal::host {

AccelerationResult ApplyAccelerationPolicy(int32_t disableAcceleration, platform::PointerAcceleration& pointer) {
  AccelerationResult result;
  if (!pointer.available()) {
    result.status = AccelerationStatus::Unavailable;
    return result;
  }
  const auto params = pointer.parameters();
  const bool currentlyOff = !params || params->threshold1 <= 0;
  const int speed = pointer.pointerSpeed().value_or(platform::kNeutralPointerSpeed);
  result.reenabled = disableAcceleration == 1 ? false : currentlyOff;
  if (!result.reenabled && speed != platform::kNeutralPointerSpeed)
    result.speedReset = pointer.setPointerSpeed(platform::kNeutralPointerSpeed);
  if (!pointer.setParameters(result.reenabled ? platform::kAccelerationOn : platform::kAccelerationOff))
    result.status = AccelerationStatus::Failed;
  return result;
}

}  // namespace qkal::host
