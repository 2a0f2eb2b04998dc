// Requests of the 64-byte generation: report ID 1, command in bytes 1..2, arguments from
// byte 3, byte 63 the XOR of bytes 1..62. Replies end with the same checksum.
//
// Request (from byte 1)      Reply
// 00 00 ..  status            2 firmware, 3 model type, 4 revision, 5 control byte, 6 selection,
//                             8 level byte, 9 profile, 10 bit 6 mode bit (bit 0 calibrating)
// 00 01 12 v select           2 v
// 00 12 12  mode request      sets the mode bit
// 01 00 00 a0 a1              2..62 memory
// 01 00 01 j                  2..61 factory table bytes 2j.. (after 01 06 02 02 opened it)
// 01 03 a0 a1 len data...     write len (1..57) bytes from byte 6
// 01 04 00                    apply configuration
// 01 07 00 v / 01 07 02 v     level / profile in effect
// 01 07 01 x y                values of the current level in effect
// 01 07 03 02 lo hi / 01 / 00 keep   lift value in effect, begin / end lift calibration
#include <algorithm>

#include "sim/SimFirmware.h"
#include "sim/SimLayout.h"

namespace qkal::sim {

namespace {
constexpr size_t kReadChunk = 61;
constexpr size_t kTableChunk = 60;
constexpr size_t kMaxWrite = 57;  // bytes 6..62
}  // namespace

ReplyStatus SimFirmware::handleLong64(std::span<const uint8_t> r) {
  uint8_t sum = 0;
  for (size_t i = 1; i < 63; ++i) sum ^= r[i];
  if (sum != r[63]) return ReplyStatus::Malformed;

  auto& out = reply_;
  switch (r[1]) {
    case 0x00:
      switch (r[2]) {
        case 0x00:  // status
          out[2] = static_cast<uint8_t>(setup_.firmwareVersion);
          out[3] = static_cast<uint8_t>(setup_.modelType);
          out[4] = static_cast<uint8_t>(setup_.protocolRevision);
          out[5] = live_.control;
          out[6] = live_.selection;
          out[8] = static_cast<uint8_t>((memory_.read(kLong64Layout.currentLevel) & ~7) | live_.level);
          out[9] = static_cast<uint8_t>(live_.profile);
          out[10] = static_cast<uint8_t>((live_.modeBit ? kModeBit : 0) | (live_.calibrating ? 1 : 0));
          return ReplyStatus::Ok;
        case 0x01:  // select
          if (r[3] != 0x12) return ReplyStatus::Unknown;
          live_.selection = r[4];
          out[2] = live_.selection;
          return ReplyStatus::Ok;
        case 0x12:  // mode request
          if (r[3] != 0x12) return ReplyStatus::Unknown;
          live_.modeBit = true;
          return ReplyStatus::Ok;
        default:
          return ReplyStatus::Unknown;
      }
    case 0x01:
      switch (r[2]) {
        case 0x00:
          if (r[3] == 0x00) {  // read 61 bytes of memory
            const uint32_t address = static_cast<uint32_t>(r[4] | r[5] << 8);
            memory_.read(address, std::span<uint8_t>(out).subspan(2, kReadChunk));
            return ReplyStatus::Ok;
          }
          if (r[3] == 0x01) {  // factory table at word offset j
            if (!live_.tableOpen) return ReplyStatus::NotReady;
            const size_t at = 2u * r[4];
            for (size_t k = 0; k < kTableChunk; ++k) out[2 + k] = at + k < table_.size() ? table_[at + k] : 0;
            return ReplyStatus::Ok;
          }
          return ReplyStatus::Unknown;
        case 0x03: {  // write block
          const uint32_t address = static_cast<uint32_t>(r[3] | r[4] << 8);
          const size_t length = r[5];
          if (length < 1 || length > kMaxWrite) return ReplyStatus::BadArgument;
          writeMemory(address, r.subspan(6, length));
          return ReplyStatus::Ok;
        }
        case 0x04:
          applyConfiguration();
          return ReplyStatus::Ok;
        case 0x06:
          if (r[3] != 0x02 || r[4] != 0x02) return ReplyStatus::Unknown;
          live_.tableOpen = true;
          return ReplyStatus::Ok;
        case 0x07:
          switch (r[3]) {
            case 0x00:
              if (!validLevel(r[4])) return ReplyStatus::BadArgument;
              setLiveLevel(r[4]);
              return ReplyStatus::Ok;
            case 0x01:
              live_.levels[static_cast<size_t>(live_.level)] = {r[4], r[5]};
              return ReplyStatus::Ok;
            case 0x02:
              if (!validProfile(r[4])) return ReplyStatus::BadArgument;
              live_.profile = r[4];
              return ReplyStatus::Ok;
            case 0x03:
              switch (r[4]) {
                case 0x00:
                  endCalibration(r[5] != 0);
                  return ReplyStatus::Ok;
                case 0x01:
                  if (!live_.calibrating) live_.liftBeforeCalibration = live_.lift;
                  live_.calibrating = true;
                  return ReplyStatus::Ok;
                case 0x02:
                  live_.lift = static_cast<uint16_t>(r[5] | r[6] << 8);
                  return ReplyStatus::Ok;
                default:
                  return ReplyStatus::Unknown;
              }
            default:
              return ReplyStatus::Unknown;
          }
        default:
          return ReplyStatus::Unknown;
      }
    default:
      return ReplyStatus::Unknown;
  }
}

}  // namespace qkal::sim
