#include "device/Requests.h"

#include <algorithm>

namespace qkal::device::requests {

namespace {
constexpr uint8_t kTail = 0x12;  // constant byte 7 of Short9 requests

uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t mid(uint32_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }
uint8_t hi(uint32_t v) { return static_cast<uint8_t>((v >> 16) & 0xFF); }
}  // namespace

Request short9(std::initializer_list<uint8_t> fromByte1, int waitMs) {
  Request r{Report(Generation::Short9), waitMs};
  r.report.put(1, fromByte1);
  return r;
}

Request long64(std::initializer_list<uint8_t> fromByte1, int waitMs) {
  Request r{Report(Generation::Long64), waitMs};
  r.report.put(1, fromByte1);
  return r;
}

Request statusQuery(Generation g) {
  if (g == Generation::Short9) return short9({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, kTail}, 15);
  return long64({}, 10);
}

Request infoQuery(int waitMs) { return short9({0x00, 0x02, 0x00, 0x00, 0x00, 0x00, kTail}, waitMs); }

Request factoryEntry(uint8_t index) { return short9({0x00, 0x02, 0x04, index, 0x00, 0x00, kTail}, 0); }

Request probeFinish() { return short9({0x01, 0x01, 0x01, 0x00, 0x00, 0x00, kTail}, 5); }

Request tableOpen() { return long64({0x01, 0x06, 0x02, 0x02}, 0); }

Request tableRead(uint8_t wordOffset) { return long64({0x01, 0x00, 0x01, wordOffset}, 0); }

Request modeRequest() { return long64({0x00, 0x12, 0x12}, 0); }

Request readMemory(Generation g, uint32_t address) {
  if (g == Generation::Short9) return short9({0x05, 0x00, lo(address), mid(address), hi(address), 0x00, kTail}, 0);
  return long64({0x01, 0x00, 0x00, lo(address), mid(address)}, 0);
}

std::vector<Report> short9Staging(std::span<const uint8_t> data) {
  std::vector<Report> packets;
  Report buffer(Generation::Short9);
  buffer[1] = 0x09;
  for (size_t offset = 0; offset < data.size(); offset += kStagingBytes) {
    buffer[2] = static_cast<uint8_t>(offset);
    const size_t n = std::min(kStagingBytes, data.size() - offset);
    for (size_t i = 0; i < n; ++i) buffer[3 + i] = data[offset + i];
    packets.push_back(buffer);
  }
  return packets;
}

Request short9Commit(uint32_t address, uint8_t length) {
  return short9({0x05, 0x02, lo(address), mid(address), hi(address), length, kTail}, 10);
}

Request long64WriteBlock(uint32_t address, std::span<const uint8_t> data) {
  Request r = long64({0x01, 0x03, lo(address), mid(address), static_cast<uint8_t>(data.size())}, kNoReply);
  for (size_t i = 0; i < data.size() && kLong64WriteData + i < kLong64ReportLength - 1; ++i)
    r.report[kLong64WriteData + i] = data[i];
  return r;
}

Request short9WriteByte(uint32_t address, uint8_t value) {
  return short9({0x05, 0x01, lo(address), mid(address), 0x00, value, kTail}, kNoReply);
}

Request selectSet(Generation g, uint8_t value) {
  if (g == Generation::Short9) return short9({0x00, 0x01, value, 0x00, 0x00, 0x00, kTail}, 5);
  return long64({0x00, 0x01, 0x12, value}, kNoReply);
}

Request selectPoll(Generation g, uint8_t value) {
  if (g == Generation::Short9) return statusQuery(g);
  return long64({0x00, 0x00, 0x00, value}, 5);
}

Request short9ReadState() { return short9({0x04, 0x00, 0x00, 0x00, 0x00, 0x00, kTail}, 10); }

Request short9ReadCounts() { return short9({0x00, 0x02, 0x01, 0x00, 0x00, 0x00, kTail}, 10); }

Request setLevel(Generation g, uint8_t level) {
  if (g == Generation::Short9) return short9({0x04, 0x02, level, 0x00, 0x00, 0x00, kTail}, 10);
  return long64({0x01, 0x07, 0x00, level}, kNoReply);
}

Request setProfile(Generation g, uint8_t profile) {
  if (g == Generation::Short9) return short9({0x04, 0x03, profile, 0x00, 0x00, 0x00, kTail}, kNoReply);
  return long64({0x01, 0x07, 0x02, profile}, kNoReply);
}

Request applyLevelValues(Generation g, uint8_t level, uint8_t x, uint8_t y) {
  if (g == Generation::Short9) return short9({0x04, 0x01, level, x, y, 0x00, kTail}, kNoReply);
  return long64({0x01, 0x07, 0x01, x, y}, kNoReply);
}

Request applyConfiguration(Generation g) {
  if (g == Generation::Short9) return short9({0x08, 0x00, 0x00, 0x00, 0x00, 0x0C, kTail}, 10);
  return long64({0x01, 0x04, 0x00}, kNoReply);
}

Request setLiftValue(Generation g, uint16_t value) {
  const uint8_t l = lo(value), h = mid(value);
  if (g == Generation::Short9) return short9({0x04, 0x08, l, h, 0x00, 0x00, kTail}, 10);
  return long64({0x01, 0x07, 0x03, 0x02, l, h, 0x00, 0x00, kTail}, 10);
}

Request beginLiftCalibration(Generation g) {
  if (g == Generation::Short9) return short9({0x04, 0x06, 0x00, 0x00, 0x00, 0x00, kTail}, 10);
  return long64({0x01, 0x07, 0x03, 0x01}, 10);
}

Request endLiftCalibration(Generation g, uint8_t keep) {
  if (g == Generation::Short9) return short9({0x04, 0x07, 0x00, 0x00, 0x00, 0x00, kTail}, 10);
  return long64({0x01, 0x07, 0x03, 0x00, keep}, 10);
}

}  // namespace qkal::device::requests
