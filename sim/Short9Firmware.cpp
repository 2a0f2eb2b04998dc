// Requests of the 9-byte generation: byte 1 command, byte 2 sub-command, bytes 3..6
// arguments, byte 7 the constant 0x12, byte 8 the XOR of bytes 1..7. The staging packet
// (command 0x09) carries an offset in byte 2 and six data bytes in bytes 3..8 instead.
//
// Request (from byte 1)      Reply bytes 2..8
// 00 00 .. 12  status         firmware, profile, level, control byte, model type, selection, max step
// 00 01 v .. 12 select        v
// 00 02 00 .. 12 info         firmware, model type, product lo, hi, run mode, variant
// 00 02 01 .. 12 counts       profile count, level count
// 00 02 04 i .. 12 factory    table bytes 72+4i .. 75+4i, i
// 01 01 01 .. 12 probe finish
// 04 00 .. 12 read state      level, X, Y, lift lo, lift hi, profile, control byte
// 04 01 l x y 00 12           level l's values in effect (l <= 4)
// 04 02 v / 04 03 v           level / profile in effect
// 04 06 / 04 07 / 04 08 lo hi begin / end lift calibration, lift value in effect
// 05 00 a0 a1 a2 00 12        seven bytes of memory
// 05 01 a0 a1 00 v 12         write one byte (16-bit address)
// 05 02 a0 a1 a2 len 12       write the first len (1..32) staged bytes
// 08 00 00 00 00 0c 12        apply configuration: reload the values in effect from memory
#include <algorithm>

#include "sim/SimFirmware.h"
#include "sim/SimLayout.h"

namespace qkal::sim {

namespace {
constexpr uint8_t kStage = 0x09;
constexpr size_t kStageOffsetMax = 30;
constexpr size_t kMaxBlock = 32;
}  // namespace

ReplyStatus SimFirmware::handleShort9(std::span<const uint8_t> r) {
  if (r[1] == kStage) {
    const size_t offset = r[2];
    if (offset > kStageOffsetMax) return ReplyStatus::BadArgument;
    std::copy(r.begin() + 3, r.begin() + 9, staging_.begin() + static_cast<long>(offset));
    return ReplyStatus::Ok;
  }
  uint8_t sum = 0;
  for (size_t i = 1; i < 8; ++i) sum ^= r[i];
  if (sum != r[8] || r[7] != 0x12) return ReplyStatus::Malformed;

  auto& out = reply_;
  switch (r[1]) {
    case 0x00:
      switch (r[2]) {
        case 0x00:  // status
          out[2] = static_cast<uint8_t>(setup_.firmwareVersion);
          out[3] = static_cast<uint8_t>(live_.profile);
          out[4] = static_cast<uint8_t>(live_.level);
          out[5] = live_.control;
          out[6] = static_cast<uint8_t>(setup_.modelType);
          out[7] = live_.selection;
          out[8] = static_cast<uint8_t>(setup_.maxDpiStep);
          return ReplyStatus::Ok;
        case 0x01:  // select
          live_.selection = r[3];
          out[2] = live_.selection;
          return ReplyStatus::Ok;
        case 0x02:
          switch (r[3]) {
            case 0x00:  // info
              out[2] = static_cast<uint8_t>(setup_.firmwareVersion);
              out[3] = static_cast<uint8_t>(setup_.modelType);
              out[4] = static_cast<uint8_t>(setup_.productId & 0xFF);
              out[5] = static_cast<uint8_t>(setup_.productId >> 8);
              out[6] = static_cast<uint8_t>(setup_.runMode);
              out[7] = static_cast<uint8_t>(setup_.firmwareVariant);
              return ReplyStatus::Ok;
            case 0x01:  // counts
              out[2] = static_cast<uint8_t>(setup_.profileCount);
              out[3] = static_cast<uint8_t>(setup_.levelCount);
              return ReplyStatus::Ok;
            case 0x04: {  // factory entry i
              const size_t at = kFactoryButtonsAt + 4u * r[4];
              for (size_t k = 0; k < 4; ++k) out[2 + k] = at + k < table_.size() ? table_[at + k] : 0;
              out[6] = r[4];
              return ReplyStatus::Ok;
            }
            default:
              return ReplyStatus::Unknown;
          }
        default:
          return ReplyStatus::Unknown;
      }
    case 0x01:
      if (r[2] != 0x01 || r[3] != 0x01) return ReplyStatus::Unknown;
      live_.probeFinished = true;
      return ReplyStatus::Ok;
    case 0x04:
      switch (r[2]) {
        case 0x00:  // read state
          out[2] = static_cast<uint8_t>(live_.level);
          out[3] = live_.levels[static_cast<size_t>(live_.level)][0];
          out[4] = live_.levels[static_cast<size_t>(live_.level)][1];
          out[5] = static_cast<uint8_t>(live_.lift & 0xFF);
          out[6] = static_cast<uint8_t>(live_.lift >> 8);
          out[7] = static_cast<uint8_t>(live_.profile);
          out[8] = live_.control;
          return ReplyStatus::Ok;
        case 0x01:  // apply level values
          if (!validLevel(r[3])) return ReplyStatus::BadArgument;
          live_.levels[r[3]] = {r[4], r[5]};
          return ReplyStatus::Ok;
        case 0x02:
          if (!validLevel(r[3])) return ReplyStatus::BadArgument;
          setLiveLevel(r[3]);
          return ReplyStatus::Ok;
        case 0x03:
          if (!validProfile(r[3])) return ReplyStatus::BadArgument;
          live_.profile = r[3];
          return ReplyStatus::Ok;
        case 0x06:
          if (!live_.calibrating) live_.liftBeforeCalibration = live_.lift;
          live_.calibrating = true;
          return ReplyStatus::Ok;
        case 0x07:
          endCalibration(true);
          return ReplyStatus::Ok;
        case 0x08:
          live_.lift = static_cast<uint16_t>(r[3] | r[4] << 8);
          return ReplyStatus::Ok;
        default:
          return ReplyStatus::Unknown;
      }
    case 0x05:
      switch (r[2]) {
        case 0x00: {  // read seven bytes
          const uint32_t address = static_cast<uint32_t>(r[3] | r[4] << 8 | r[5] << 16);
          memory_.read(address, std::span<uint8_t>(out).subspan(2, 7));
          return ReplyStatus::Ok;
        }
        case 0x01: {  // write one byte (16-bit address)
          const uint32_t address = static_cast<uint32_t>(r[3] | r[4] << 8);
          const uint8_t value = r[6];
          writeMemory(address, std::span<const uint8_t>(&value, 1));
          return ReplyStatus::Ok;
        }
        case 0x02: {  // commit staged bytes
          const uint32_t address = static_cast<uint32_t>(r[3] | r[4] << 8 | r[5] << 16);
          const size_t length = r[6];
          if (length < 1 || length > kMaxBlock) return ReplyStatus::BadArgument;
          writeMemory(address, std::span<const uint8_t>(staging_).first(length));
          return ReplyStatus::Ok;
        }
        default:
          return ReplyStatus::Unknown;
      }
    case 0x08:
      if (r[2] != 0 || r[3] != 0 || r[4] != 0 || r[5] != 0 || r[6] != 0x0C) return ReplyStatus::Unknown;
      applyConfiguration();
      return ReplyStatus::Ok;
    default:
      return ReplyStatus::Unknown;
  }
}

}  // namespace qkal::sim
