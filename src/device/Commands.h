#pragma once
// The device command set. Each command builds the requests of the device's generation (from
// its DeviceRecord) and sends them in order with SendCommand; it returns Ok only when every
// exchange succeeded. A command stops at its first failed exchange (nothing is retried), except
// that a mode request sent before an operation is always followed by its closing one.
// All commands take the device path last.
#include <cstdint>
#include <span>
#include <string>

#include "device/ButtonRecord.h"
#include "device/DeviceLink.h"
#include "device/Report.h"
#include "device/Status.h"

namespace qkal::device {

// Bound of the selection handshake: rounds of (set, poll) before a device counts as not
// confirming.
inline constexpr int kSelectConfirmRounds = 10;

// Reads [address, address + out.size()) in chunks of 7 (Short9) or 61 (Long64) bytes. With
// useCache, chunks whose bytes (to the end of the range) the cache holds are not read again.
Status ReadMemory(DeviceLink& link, uint32_t address, std::span<uint8_t> out, bool useCache, const std::string& path);
// One block write of 1..32 bytes; other lengths send nothing and fail.
Status WriteBlock(DeviceLink& link, uint32_t address, std::span<const uint8_t> data, const std::string& path);
Status WriteByte(DeviceLink& link, uint32_t address, uint8_t value, const std::string& path);
// Consecutive block writes of at most 32 bytes; an empty range writes nothing.
Status WriteMemory(DeviceLink& link, uint32_t address, std::span<const uint8_t> data, const std::string& path);

// Binds the cache to `path` (cleared) and, on a copy of the device list, tells every listed
// device whether it is the selected one (value 13) or not (0), repeating each handshake until
// the device echoes the value, at most kSelectConfirmRounds times. The result is the chosen
// device's: it fails when that one did not confirm or `path` is not listed; another device that
// fails its handshake does not make the selection fail.
Status SelectDevice(DeviceLink& link, const std::string& path);

// The status query; `reply` gets the status reply.
Status QueryStatus(DeviceLink& link, Report& reply, const std::string& path);
// Long64: asks for the mode that bit 6 of status byte 10 reports. No exchange on Short9.
Status ModeRequest(DeviceLink& link, const std::string& path);

struct DeviceState {
  uint8_t levelByte = 0;  // bits 0..2: current level
  uint8_t profile = 0;
  int level() const { return levelByte & 0x07; }
};
Status ReadState(DeviceLink& link, DeviceState& state, const std::string& path);

struct DeviceCounts {
  uint8_t profiles = 0;
  uint8_t levels = 0;
};
// Short9 asks the device; Long64 takes bytes 12 and 13 of the factory table (no exchange).
Status ReadCounts(DeviceLink& link, DeviceCounts& counts, const std::string& path);

Status SetLevel(DeviceLink& link, uint8_t level, const std::string& path);
Status SetProfile(DeviceLink& link, uint8_t profile, const std::string& path);
Status ApplyLevelValues(DeviceLink& link, uint8_t level, uint8_t x, uint8_t y, const std::string& path);
// Writes the pair of level min(level, 4) (index 4 is the lift value's bytes).
Status StoreLevelValues(DeviceLink& link, int level, uint8_t x, uint8_t y, const std::string& path);
Status ApplyConfiguration(DeviceLink& link, const std::string& path);
Status SetLiftValue(DeviceLink& link, uint16_t value, const std::string& path);
Status BeginLiftCalibration(DeviceLink& link, const std::string& path);
Status EndLiftCalibration(DeviceLink& link, uint8_t keep, const std::string& path);
Status ReadLiftValue(DeviceLink& link, uint16_t& value, const std::string& path);
// Writes the four bytes of `record` into the four button planes of profile p (0..4), button b
// (0..15 on Short9, 0..23 on Long64), then ApplyConfiguration when `apply` is set.
Status WriteButton(DeviceLink& link, int profile, int button, const ButtonRecord& record, bool apply,
                   const std::string& path);
Status SetReportRate(DeviceLink& link, uint8_t code, const std::string& path);
Status SetAngleSnapping(DeviceLink& link, bool on, const std::string& path);
Status SetLiftLevel(DeviceLink& link, uint8_t level, const std::string& path);

}  // namespace qkal::device
