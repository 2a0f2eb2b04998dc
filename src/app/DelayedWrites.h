#pragma once
// The write-backs that wait until the user has stopped moving a control: the level sliders, the
// report rate, angle snapping and the lift level are written a moment after the last move, the
// selected profile and level are stored in the mouse a few seconds after the last click. Each
// has a timer of its own; a new change restarts it. When the mouse changes or the program quits
// the pending ones are written at once instead of being lost.
#include <functional>

#include <QtCore/QString>

#include "app/Debouncer.h"
#include "device/SettingsSync.h"

namespace qkal::app {

enum class DelayedWrite { Levels, ReportRate, AngleSnapping, LiftLevel, StoreSelection };

class DelayedWrites {
 public:
  using Op = std::function<device::SyncResult(device::SettingsSync&)>;
  // Queues a device operation on the worker; `what` names it in the notice of a failure.
  using Enqueue = std::function<void(QString what, Op op)>;

  // `deviceCurrent` says whether a mouse is loaded (angle snapping is written only then).
  DelayedWrites(Enqueue enqueue, std::function<bool()> deviceCurrent);

  // The change is written once no other change of its kind came for its delay.
  void schedule(DelayedWrite write);
  bool pending(DelayedWrite write) const;
  // Writes every pending change now (in the order of the enum).
  void flush();

 private:
  Debouncer& timer(DelayedWrite write);
  const Debouncer& timer(DelayedWrite write) const { return const_cast<DelayedWrites*>(this)->timer(write); }

  Enqueue enqueue_;
  std::function<bool()> deviceCurrent_;
  Debouncer levels_;
  Debouncer reportRate_;
  Debouncer angleSnapping_;
  Debouncer liftLevel_;
  Debouncer storeSelection_;
};

}  // namespace qkal::app
