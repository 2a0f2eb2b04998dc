#pragma once
// Wheel acceleration of the painted lists: a notch that follows the previous one within 60 ms
// scrolls 1.4 times as far as that one did; a slower notch starts again at 1. The rows one notch
// scrolls are bounded so that a long burst cannot overflow.
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cmath>

#include "macro/MacroListModel.h"

namespace qkal::ui {

class WheelSpeed {
 public:
  // Whole rows (or row heights) for a wheel delta, positive for a forward turn.
  int rows(int delta, int limit) {
    const bool burst = last_.isValid() && last_.elapsed() < macro::kWheelBurstMs;
    speed_ = burst ? speed_ * macro::kWheelAcceleration : 1.0;
    last_.restart();
    const double bound = std::max(1, limit);
    return static_cast<int>(std::clamp(std::trunc(delta * speed_ / 120.0), -bound, bound));
  }
  double speed() const { return speed_; }

 private:
  double speed_ = 1.0;
  QElapsedTimer last_;
};

}  // namespace qkal::ui
