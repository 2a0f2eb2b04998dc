#pragma once
// The boot loader of a microcontroller in programming mode, as the simulator presents it for
// the kinds isp7500 (SN8F2288) and isp7b00 (SN8F22E88B). It answers the ISP requests: enter
// ISP, read identifier, unlock with the password, prepare, erase (taking eraseMs of clock time,
// then polled), program start followed by plain data pieces, checksum, option words, exit.
//
// Replies to 8-byte requests repeat the request's first four bytes; bytes 4..7 are FA FA FA FA
// when a request is accepted and 00 00 00 00 when it is refused. A blank chip answers the
// checksum request with its blank signature; a programmed one with the 16-bit byte sum of the
// checked area. Not locked: SimMouse serialises every call.
//
// Timing: each request's reply is ready only after the boot loader's wait before reading has
// passed (5 ms for read identifier, unlock, prepare and program start, 150 ms for the
// checksum, 50 ms for the second option word write, none for the others). A read before that
// gets the reply that was there before the request, as a chip still working on it answers.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "sim/DeviceSetup.h"
#include "sim/SimIspChip.h"

namespace qkal::sim {

class SimIspLoader {
 public:
  SimIspLoader(const DeviceSetup& setup, platform::Clock& clock);

  const IspChipModel& chip() const { return chip_; }
  size_t reportLength() const { return chip_.reportLength; }

  // Unplug: the device leaves the bus. Restart: the exit request after a complete programming
  // (erase and every announced piece): the chip restarts into its new program.
  enum class Effect { None, Unplug, Restart };
  // One set-feature report (report ID 0 first, reportLength() bytes).
  Effect handle(std::span<const uint8_t> report);
  // The report a get-feature call reads now (report ID first). A read before the last
  // request's reply is ready gets the earlier reply and is counted in earlyReads().
  std::vector<uint8_t> reply();
  // The wait before reading of an 8-byte request (ms, 0 for none): what the boot loader needs
  // before its reply is ready.
  static int replyDelayMs(std::span<const uint8_t> command);

  // Plugged in again: the boot loader starts over (not entered, locked, no transfer pending);
  // program memory and option words keep what was written.
  void powerOn();

  // --- inspection ---
  const std::vector<uint8_t>& program() const { return program_; }
  const std::array<uint32_t, 4>& optionWords() const { return options_; }
  bool unlocked() const { return unlocked_; }
  int unlockFailures() const { return unlockFailures_; }
  size_t piecesWritten() const { return piecesWritten_; }
  bool exited() const { return exited_; }
  uint64_t earlyReads() const { return earlyReads_; }
  bool blank() const;

 private:
  std::vector<uint8_t> visible() const;  // what a read gets now
  void command(std::span<const uint8_t> c);
  void piece(std::span<const uint8_t> data);
  void answer(std::span<const uint8_t> c, uint32_t value);
  void refuse(std::span<const uint8_t> c) { answer(c, 0); }
  bool erasing() const { return eraseUntil_ > clock_.nowMs(); }
  uint16_t checksum() const;

  const IspChipModel& chip_;
  DeviceSetup setup_;
  platform::Clock& clock_;
  std::array<uint8_t, 4> password_{};  // packed BCD
  bool passwordKnown_ = false;
  uint32_t identifier_;

  std::vector<uint8_t> program_;
  std::array<uint32_t, 4> options_{};
  bool entered_ = false;
  bool unlocked_ = false;
  bool exited_ = false;
  int unlockFailures_ = 0;
  bool erasePending_ = false;  // an erase was started: the next reply is its completion poll
  int64_t eraseUntil_ = 0;
  size_t piecesLeft_ = 0;
  size_t pieceIndex_ = 0;
  size_t pieceSize_ = 0;
  size_t writeAt_ = 0;
  size_t piecesWritten_ = 0;
  bool unplugSpent_ = false;      // the unplug option acts once
  bool programComplete_ = false;  // every piece of a programming after an erase arrived
  std::vector<uint8_t> reply_;
  std::vector<uint8_t> earlierReply_;  // what a read gets until readyAt_
  int64_t readyAt_ = 0;
  uint64_t earlyReads_ = 0;
};

}  // namespace qkal::sim
