#include "sim/SimFirmware.h"

#include <algorithm>

#include "sim/SimLayout.h"

namespace qkal::sim {

SimFirmware::SimFirmware(const DeviceSetup& setup, SimMemory& memory)
    : setup_(setup), memory_(memory), table_(factoryTable(setup)), reply_(reportLength(), 0) {
  powerOn();
}

void SimFirmware::setIdentity(uint16_t productId, int firmwareVersion, int firmwareVariant) {
  setup_.productId = productId;
  setup_.firmwareVersion = firmwareVersion;
  setup_.firmwareVariant = firmwareVariant;
  table_ = factoryTable(setup_);
}

void SimFirmware::powerOn() {
  const MemoryLayout& m = layoutOf(setup_.kind);
  live_ = LiveState{};
  const int profile = memory_.read(m.currentProfile);
  live_.profile = validProfile(profile) ? profile : 0;
  live_.level = std::min(memory_.read(m.currentLevel) & 7, 4);
  applyConfiguration();
  staging_.fill(0);
  beginReply();
  finishReply(ReplyStatus::Ok);
}

void SimFirmware::applyConfiguration() {
  const MemoryLayout& m = layoutOf(setup_.kind);
  // The fifth pair lies over the lift value's bytes, as the level index 4 does in memory.
  for (uint32_t i = 0; i < live_.levels.size(); ++i) {
    live_.levels[i] = {memory_.read(m.levels + 2 * i), memory_.read(m.levels + 2 * i + 1)};
  }
  if (!live_.calibrating) live_.lift = memory_.readU16(m.lift);
  live_.control = memory_.read(m.controlByte);
  live_.unapplied = false;
}

void SimFirmware::beginReply() {
  std::fill(reply_.begin(), reply_.end(), 0);
  reply_[0] = reportId();
}

ReplyStatus SimFirmware::finishReply(ReplyStatus status) {
  reply_[1] = static_cast<uint8_t>(static_cast<uint8_t>(status) | (live_.unapplied ? kStatusUnapplied : 0));
  if (long64()) {
    uint8_t sum = 0;
    for (size_t i = 1; i < 63; ++i) sum ^= reply_[i];
    reply_[63] = sum;
  }
  return status;
}

ReplyStatus SimFirmware::handle(std::span<const uint8_t> request) {
  beginReply();
  const ReplyStatus status = long64() ? handleLong64(request) : handleShort9(request);
  if (status == ReplyStatus::Malformed || status == ReplyStatus::Unknown) beginReply();
  return finishReply(status);
}

int SimFirmware::replyDelayMs(std::span<const uint8_t> r) const {
  if (r.size() < 5) return 0;
  if (long64()) {
    if (r[1] == 0x00 && r[2] == 0x00) return 5;                   // status query
    if (r[1] == 0x01 && r[2] == 0x07 && r[3] == 0x03) return 10;  // lift value, calibration
    return 0;
  }
  switch (r[1]) {
    case 0x00:
      if (r[2] == 0x00) return 15;                     // status
      if (r[2] == 0x01) return 5;                      // select
      if (r[2] == 0x02) return r[3] == 0x04 ? 0 : 10;  // info, counts (factory entry: 0)
      return 0;
    case 0x01:
      return 5;  // probe finish
    case 0x04:
      return r[2] == 0x01 || r[2] == 0x03 ? 0 : 10;  // read state, level, lift commands
    case 0x05:
      return r[2] == 0x02 ? 10 : 0;  // commit of staged bytes
    case 0x08:
      return 10;  // apply configuration
    default:
      return 0;
  }
}

void SimFirmware::writeMemory(uint32_t address, std::span<const uint8_t> data) {
  memory_.write(address, data);
  live_.unapplied = true;
}

void SimFirmware::setLiveLevel(int level) { live_.level = level; }

void SimFirmware::endCalibration(bool keep) {
  if (!live_.calibrating) return;
  live_.calibrating = false;
  if (keep) {
    memory_.writeU16(layoutOf(setup_.kind).lift, live_.lift);
  } else {
    live_.lift = live_.liftBeforeCalibration;
  }
}

void SimFirmware::selectLevel(int level) {
  level = std::clamp(level, 0, 4);
  const uint32_t at = layoutOf(setup_.kind).currentLevel;
  memory_.write(at, static_cast<uint8_t>((memory_.read(at) & ~7) | level));
  live_.level = level;
}

void SimFirmware::selectProfile(int profile) {
  if (!validProfile(profile)) return;
  memory_.write(layoutOf(setup_.kind).currentProfile, static_cast<uint8_t>(profile));
  live_.profile = profile;
}

void SimFirmware::cycleLevel() {
  const int count = std::clamp(setup_.levelCount, 1, 5);
  selectLevel((live_.level + 1) % count);
}

void SimFirmware::cycleProfile() {
  const MemoryLayout& m = layoutOf(setup_.kind);
  const int count = std::clamp(setup_.profileCount, 1, static_cast<int>(kProfiles));
  int next = live_.profile;
  // Profiles the host marked as skipped are passed over, unless every one is.
  for (int tries = 0; tries < count; ++tries) {
    next = (next + 1) % count;
    const uint32_t block = m.profileBase + static_cast<uint32_t>(next) * m.profileSize;
    const bool skipped = long64() ? (memory_.read(block) & 0x80) != 0
                                  : memory_.read(block) != kFormatMarker || memory_.read(block + 1) != kFormatMarker;
    if (!skipped) break;
  }
  selectProfile(next);
}

std::vector<uint8_t> SimFirmware::stateReport() const {
  std::vector<uint8_t> r(inputLength(), 0);
  r[0] = inputReportId();
  r[1] = kStateReportCode;
  r[2] = static_cast<uint8_t>(live_.level);
  r[3] = live_.levels[static_cast<size_t>(live_.level)][0];
  r[4] = live_.levels[static_cast<size_t>(live_.level)][1];
  r[5] = static_cast<uint8_t>(live_.profile);
  r[6] = static_cast<uint8_t>((live_.control & 1) | (live_.scrollMode ? 0x80 : 0));
  r[7] = static_cast<uint8_t>(live_.lift & 0xFF);
  r[8] = static_cast<uint8_t>(live_.lift >> 8);
  r[r.size() - 2] = live_.selection;
  uint8_t sum = 0;
  for (size_t i = 1; i + 1 < r.size(); ++i) sum ^= r[i];
  r.back() = sum;
  return r;
}

std::vector<uint8_t> SimFirmware::eventReport(int steps) const {
  std::vector<uint8_t> r(inputLength(), 0);
  r[0] = inputReportId();
  r[1] = kEventReportCode;
  r[2] = live_.held ? 1 : 0;
  r[9] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(steps, -128, 127)));
  return r;
}

std::vector<uint8_t> SimFirmware::identityString() const {
  std::vector<uint8_t> s(12, 0);
  s[0] = 'Q';
  s[1] = 'K';
  if (long64()) {
    s[2] = 'A';
    s[3] = 'G';
    s[4] = static_cast<uint8_t>(setup_.protocolRevision);
    s[5] = static_cast<uint8_t>(setup_.firmwareVersion);
    s[6] = static_cast<uint8_t>(setup_.modelType);
    s[8] = static_cast<uint8_t>(setup_.runMode);
    s[9] = static_cast<uint8_t>(setup_.firmwareVariant);
    s[10] = static_cast<uint8_t>(setup_.maxDpiStep);
  } else {
    s[2] = 'V';
    s[3] = 'U';
    s[4] = 'V';
    s[5] = static_cast<uint8_t>(setup_.firmwareVersion);
    s[6] = static_cast<uint8_t>(setup_.modelType);
    s[7] = static_cast<uint8_t>(setup_.firmwareVariant);
    s[8] = static_cast<uint8_t>(setup_.productId & 0xFF);
    s[9] = static_cast<uint8_t>(setup_.productId >> 8);
  }
  return s;
}

std::optional<std::vector<uint8_t>> SimFirmware::infoString() const {
  if (long64()) return std::nullopt;
  return std::vector<uint8_t>{0, static_cast<uint8_t>(setup_.runMode), static_cast<uint8_t>(setup_.firmwareVariant), 0};
}

}  // namespace qkal::sim
