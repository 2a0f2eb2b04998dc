#pragma once
// The firmware of a simulated mouse: answers feature-report requests of either generation
// against its configuration memory and keeps the live state (current profile and level, the
// values in effect, selection value, mode bit, lift calibration). Not locked: SimMouse
// serialises every call.
//
// Replies: byte 0 the report ID, byte 1 the status (ReplyStatus, bit 6 set while the memory
// holds writes not yet applied, bit 7 set by the transport while busy), the answer from byte
// 2. 64-byte replies end with the XOR of bytes 1..62; 9-byte replies carry data in byte 8.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/DeviceSetup.h"
#include "sim/SimLayout.h"
#include "sim/SimMemory.h"
#include "sim/SimModel.h"

namespace qkal::sim {

enum class ReplyStatus : uint8_t {
  Ok = 0x00,
  BadArgument = 0x3C,  // a value out of range (level, profile, length, offset)
  NotReady = 0x3D,     // a table read before the table was opened
  Unknown = 0x3E,      // well-formed but not a request this firmware knows
  Malformed = 0x3F,    // wrong checksum or constant byte: the request was ignored
};

inline constexpr uint8_t kStatusUnapplied = 0x40;
inline constexpr uint8_t kStatusBusy = 0x80;
inline constexpr uint8_t kModeBit = 0x40;  // long64 status reply byte 10
inline constexpr uint8_t kStateReportCode = 0x0C;
inline constexpr uint8_t kEventReportCode = 0x0B;
inline constexpr size_t kShort9InputLength = 16;
inline constexpr size_t kLong64InputLength = 64;

struct LiveState {
  int profile = 0;
  int level = 0;                                   // 0..4
  std::array<std::array<uint8_t, 2>, 5> levels{};  // X, Y steps in effect
  uint16_t lift = 0;
  uint8_t control = 0;
  uint8_t selection = 0;  // the value of the last select request (13: chosen by the host)
  bool modeBit = false;   // long64: set by the mode request
  bool calibrating = false;
  uint16_t liftBeforeCalibration = 0;
  bool scrollMode = false;  // scroll-to-change-sensitivity active
  bool held = false;        // the held-state bit of event reports
  bool tableOpen = false;   // long64: factory table reads enabled
  bool unapplied = false;   // memory written since the last apply
  bool probeFinished = false;
};

class SimFirmware {
 public:
  SimFirmware(const DeviceSetup& setup, SimMemory& memory);

  bool long64() const { return setup_.kind == SimKind::Long64; }
  size_t reportLength() const { return long64() ? 64 : 9; }
  uint8_t reportId() const { return long64() ? 1 : 0; }
  size_t inputLength() const { return long64() ? kLong64InputLength : kShort9InputLength; }
  uint8_t inputReportId() const { return long64() ? 1 : 11; }

  // Handles one set-feature report of reportLength() bytes, report ID first. Returns the
  // status left in the reply; Malformed requests change nothing but the reply.
  ReplyStatus handle(std::span<const uint8_t> request);
  const std::vector<uint8_t>& reply() const { return reply_; }
  // How long the firmware takes to answer a request (ms): the wait the host makes before it
  // reads the reply. Requests the host reads no reply of take 0 here.
  int replyDelayMs(std::span<const uint8_t> request) const;

  // Power-on: live values from memory, selection, mode and table state cleared.
  void powerOn();
  // The identity a new firmware brings: product, firmware version and variant.
  void setIdentity(uint16_t productId, int firmwareVersion, int firmwareVariant);
  // Reloads the values in effect (levels, lift, control byte) from memory.
  void applyConfiguration();

  // Changes made on the mouse itself; they persist the new index in memory.
  void selectLevel(int level);
  void selectProfile(int profile);
  void cycleLevel();
  void cycleProfile();

  std::vector<uint8_t> stateReport() const;
  std::vector<uint8_t> eventReport(int steps) const;

  LiveState& live() { return live_; }
  const LiveState& live() const { return live_; }
  const std::array<uint8_t, kFactoryTableSize>& table() const { return table_; }
  std::vector<uint8_t> identityString() const;             // indexed string 199
  std::optional<std::vector<uint8_t>> infoString() const;  // indexed string 198 (short9)

 private:
  ReplyStatus handleShort9(std::span<const uint8_t> r);
  ReplyStatus handleLong64(std::span<const uint8_t> r);
  void beginReply();
  ReplyStatus finishReply(ReplyStatus status);
  void writeMemory(uint32_t address, std::span<const uint8_t> data);
  bool validLevel(int level) const { return level >= 0 && level <= 4; }
  bool validProfile(int profile) const { return profile >= 0 && profile < static_cast<int>(kProfiles); }
  void setLiveLevel(int level);
  void endCalibration(bool keep);

  DeviceSetup setup_;
  SimMemory& memory_;
  std::array<uint8_t, kFactoryTableSize> table_;
  LiveState live_;
  std::vector<uint8_t> reply_;
  std::array<uint8_t, 36> staging_{};  // short9 write staging: offsets 0..30, six bytes each
};

}  // namespace qkal::sim
