#pragma once
// The requests of the command set, byte for byte, for both generations. Bytes are given from
// byte 1 on; the transport sets byte 0 and the checksum. Nothing here talks to a device: the
// commands decide what to send, these functions only build it.
#include <cstdint>
#include <span>
#include <vector>

#include "device/Report.h"

namespace qkal::device::requests {

// Reply offsets.
inline constexpr size_t kShort9ReadData = 2;  // ReadMemory: reply bytes 2..8
inline constexpr size_t kShort9ReadChunk = 7;
inline constexpr size_t kLong64ReadData = 2;  // ReadMemory: reply bytes 2..62
inline constexpr size_t kLong64ReadChunk = 61;
inline constexpr size_t kLong64WriteData = 6;  // block write: data from byte 6
inline constexpr size_t kMaxBlock = 32;        // largest block write
inline constexpr size_t kStagingBytes = 6;     // data bytes per Short9 staging packet
inline constexpr size_t kShort9InfoRunMode = 6;
inline constexpr size_t kShort9InfoVariant = 7;
inline constexpr size_t kShort9StatusModel = 6;
inline constexpr size_t kShort9StatusMaxDpi = 8;
inline constexpr size_t kShort9SelectEcho = 7;
inline constexpr size_t kLong64SelectEcho = 6;
inline constexpr size_t kLong64StatusLevel = 8;
inline constexpr size_t kLong64StatusProfile = 9;
inline constexpr size_t kLong64StatusMode = 10;  // bit 6: the mode bit
inline constexpr uint8_t kLong64ModeBit = 0x40;
inline constexpr size_t kShort9StateLevel = 2;
inline constexpr size_t kShort9StateProfile = 7;
inline constexpr size_t kShort9CountsProfiles = 2;
inline constexpr size_t kShort9CountsLevels = 3;
inline constexpr size_t kFactoryEntryData = 2;  // reply bytes 2..5
inline constexpr size_t kTableReadData = 2;     // reply bytes 2..61
inline constexpr size_t kTableReadBytes = 60;
inline constexpr uint8_t kSelectedValue = 13;  // the selection value of the loaded device

// A request of the given generation with bytes 1.. set to `fromByte1`.
Request short9(std::initializer_list<uint8_t> fromByte1, int waitMs);
Request long64(std::initializer_list<uint8_t> fromByte1, int waitMs);

Request statusQuery(Generation g);
Request infoQuery(int waitMs);          // Short9; wait 10 or 30
Request factoryEntry(uint8_t index);    // Short9
Request probeFinish();                  // Short9
Request tableOpen();                    // Long64
Request tableRead(uint8_t wordOffset);  // Long64
Request modeRequest();                  // Long64

Request readMemory(Generation g, uint32_t address);
// Short9 block write: the staging packets (built in one buffer, so bytes the last short
// packet does not overwrite keep the values of the one before), then the commit.
std::vector<Report> short9Staging(std::span<const uint8_t> data);
Request short9Commit(uint32_t address, uint8_t length);
Request long64WriteBlock(uint32_t address, std::span<const uint8_t> data);
Request short9WriteByte(uint32_t address, uint8_t value);

// The selection pair: first the set request, then the poll whose reply echoes the value.
Request selectSet(Generation g, uint8_t value);
Request selectPoll(Generation g, uint8_t value);

Request short9ReadState();
Request short9ReadCounts();
Request setLevel(Generation g, uint8_t level);
Request setProfile(Generation g, uint8_t profile);
Request applyLevelValues(Generation g, uint8_t level, uint8_t x, uint8_t y);
Request applyConfiguration(Generation g);
Request setLiftValue(Generation g, uint16_t value);
Request beginLiftCalibration(Generation g);
Request endLiftCalibration(Generation g, uint8_t keep);

}  // namespace qkal::device::requests
