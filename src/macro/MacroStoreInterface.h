#pragma once
// What the macro editor needs from the store of macros in the mouse's memory: write a macro into
// a slot, read a slot back, and the free macro memory. The device implementation places the
// macro (best fit, compaction) and re-points the buttons; the editor only hands over the macro
// and shows the result. Writes and reads take long and run on a worker thread; they publish
// their progress through the callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroItem.h"
#include "settings/Strings.h"

namespace qkal::macro {

enum class StoreStatus : uint8_t {
  Ok,
  LackOfSpace,  // the macro does not fit; nothing was written
  NoDevice,     // no mouse is attached
  InvalidSlot,  // slot outside 0 to 79, or an empty slot was read
  DeviceError,  // an exchange with the mouse failed
};

// The message for a failed store operation: "Lack of space !!", "No device !!" or "error".
std::u16string StoreStatusMessage(StoreStatus status,
                                  const settings::StringTable& strings = settings::defaultStrings());

// Receives fractions from 0 to 1 as a store operation progresses (called on the worker thread).
using ProgressCallback = std::function<void(double)>;

// A macro as read from a slot.
struct StoredMacro {
  std::u16string name;
  MacroRunMode mode = MacroRunMode::OneTime;
  std::vector<MacroItem> items;
};

class MacroStore {
 public:
  virtual ~MacroStore() = default;
  // Places and writes `items` (the end byte is added by the store) into `slot`, under `name` and
  // `mode`.
  virtual StoreStatus writeToSlot(int slot, std::u16string_view name, MacroRunMode mode,
                                  std::span<const MacroItem> items, const ProgressCallback& progress) = 0;
  // Reads the macro of `slot`; `out` is changed only on Ok.
  virtual StoreStatus readSlot(int slot, StoredMacro& out, const ProgressCallback& progress) = 0;
  // Free macro memory in bytes, with no slot left out of the sum.
  virtual int64_t freeMemory() const = 0;
};

// The progress of a store operation as the window reads it while a worker runs: set by the
// worker, read by the window thread when it repaints.
struct MacroProgress {
  std::atomic<bool> active{false};
  std::atomic<double> fraction{0.0};
};

}  // namespace qkal::macro
