#pragma once
// The macros kept in the mouse's own memory: the 80-entry macro directory, placement of a new
// macro image (best fit, compaction when the free space is split), writing, reading back,
// deleting, and re-pointing every button record that runs a macro when the macro moves.
//
// Device memory:
//   directory   80 entries at directoryBase + 4 * slot: u16 start, u16 total (0, 0: empty)
//   mode bytes  80 bytes at directoryBase + 0x140 + slot: 8, 9 or 10
//   image       at start, total bytes: 0x20 | name, 32 bytes UTF-16LE zero-padded |
//               instruction bytes | 0x00 end byte
// Buttons refer to a macro by its data address (start + 33), the address of its first
// instruction. The usable area runs from macroAreaStart to macroAreaEnd - 2 (the two highest
// bytes hold the end-of-memory markers).
//
// Every change is ordered so that the mouse holds a readable state after each transfer: an image
// is written before the directory entry that points at it, buttons are released before an entry
// is cleared, and a moved image is at its new place, with its entry and buttons switched, before
// its old bytes are reused. Each change runs under the sync's StoreLock (shared with other
// programs) after re-reading the directory and the buttons from the mouse and repairing what the
// macro check finds there.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceSettings.h"
#include "device/SettingsSync.h"
#include "device/Status.h"
#include "macro/MacroItem.h"
#include "macro/MacroStoreInterface.h"

namespace qkal::macro {

inline constexpr uint8_t kMacroNameFieldSize = 0x20;  // bytes of the stored name field
inline constexpr uint32_t kMacroHeaderSize = 33;      // the size byte and the name field
inline constexpr size_t kMacroNameUnits = 16;         // UTF-16 units the name field holds
inline constexpr size_t kMacroWriteChunk = 128;       // instruction bytes per write step
inline constexpr size_t kMacroReadChunk = 32;         // image bytes per read step

// One free range of the macro area.
struct MacroGap {
  uint32_t begin = 0;
  uint32_t size = 0;
  friend bool operator==(const MacroGap&, const MacroGap&) = default;
};

using MacroSlotTable = std::array<device::MacroSlot, device::kMacroSlotCount>;

// The free ranges: one beginning at areaStart and one after each occupied image, each running to
// the nearest image start above it or to areaEnd - 2. A range that begins inside an image, where
// an image begins, below areaStart or past the usable end is none. In the order areaStart, then
// slot order.
std::vector<MacroGap> CollectMacroGaps(const MacroSlotTable& slots, uint32_t areaStart, uint32_t areaEnd);
// areaEnd - areaStart - used - 1, with `used` the totals of the occupied slots other than
// `excludedSlot` (-1: none left out).
int64_t FreeMacroMemory(const MacroSlotTable& slots, uint32_t areaStart, uint32_t areaEnd, int excludedSlot = -1);
// The smallest gap of at least `size` bytes (the first of equal ones); nothing when none fits.
std::optional<MacroGap> BestFit(std::span<const MacroGap> gaps, uint32_t size);

// The image bytes of a macro: size byte 0x20, the name (at most 16 units) zero-padded to 32
// bytes, every item's first `length` bytes (length taken from its opcode), the end byte.
std::vector<uint8_t> BuildMacroImage(std::u16string_view name, std::span<const MacroItem> items);

// The macro store over the loaded mouse. Its operations change the model's slot table and button
// records and the mouse; run them on one thread at a time.
class DeviceMacroStore final : public MacroStore {
 public:
  explicit DeviceMacroStore(device::SettingsSync& sync);

  // MacroStore
  StoreStatus writeToSlot(int slot, std::u16string_view name, MacroRunMode mode, std::span<const MacroItem> items,
                          const ProgressCallback& progress) override;
  StoreStatus readSlot(int slot, StoredMacro& out, const ProgressCallback& progress) override;
  int64_t freeMemory() const override { return FreeMacroMemory(-1); }

  // Places `items` (the end byte is added here) under `name` and `mode` in `slot` and re-points
  // the buttons that ran the slot's old macro. LackOfSpace changes nothing.
  StoreStatus WriteMacroToSlot(int slot, MacroRunMode mode, std::u16string_view name, std::span<const MacroItem> items,
                               const ProgressCallback& progress = {});
  // Reads the image of an occupied slot; `out` changes only on Ok.
  StoreStatus ReadMacroFromSlot(int slot, StoredMacro& out, const ProgressCallback& progress = {});
  // Empties a slot's directory entry and gives every button that ran it its factory default.
  StoreStatus DeleteMacroSlot(int slot);
  // Moves every stored image, lowest address first, together at the start of the macro area and
  // re-points the buttons of each moved macro (each record at most once). Images that keep their
  // place are neither read nor written.
  StoreStatus CompactMacroMemory(const ProgressCallback& progress = {});
  // Address for a new image of `size` bytes (0: none); compacts when only the sum of the gaps
  // would hold it. `status` says whether a compaction failed on the device.
  uint32_t FindMacroSpace(uint32_t size, StoreStatus& status, const ProgressCallback& progress = {});
  int64_t FreeMacroMemory(int excludedSlot) const;

  uint32_t macroAreaStart() const;
  uint32_t macroAreaEnd() const { return sync_.settings().macroAreaEnd; }
  // The failing exchange's status after DeviceError.
  device::Status lastDeviceStatus() const { return lastDeviceStatus_; }
  // Called after the slot table changed (the window rebuilds its function and memory lists).
  void setSlotsChanged(std::function<void()> callback) { slotsChanged_ = std::move(callback); }

 private:
  struct ButtonRef {
    int profile;
    int button;
  };
  std::vector<ButtonRef> referencesTo(uint16_t dataAddress) const;
  // Writes `stored` to the device and the model for every reference; re-applies the current
  // profile when it was touched.
  device::Status rewriteButtons(const std::vector<ButtonRef>& refs,
                                const std::function<device::ButtonRecord(ButtonRef)>& make);
  device::Status writeDirectoryEntry(int slot, uint16_t start, uint16_t total);
  device::Status writeButton(ButtonRef ref, const device::ButtonRecord& record);
  // Under the store lock, before a change: re-reads what the change depends on and repairs what
  // the check finds.
  StoreStatus beginChange();
  uint32_t findSpaceLocked(uint32_t size, StoreStatus& status, const ProgressCallback& progress);
  StoreStatus compactLocked(const ProgressCallback& progress);
  // Writes `image` at `to`, then the slot's directory entry, then re-points its buttons.
  StoreStatus moveImage(int slot, std::span<const uint8_t> image, uint32_t to);
  StoreStatus fail(device::Status s);
  void notifySlotsChanged();

  device::SettingsSync& sync_;
  device::Status lastDeviceStatus_ = device::Status::Ok;
  std::function<void()> slotsChanged_;
};

}  // namespace qkal::macro
