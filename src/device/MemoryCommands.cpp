// Memory reads and writes and the device selection.
#include <algorithm>

#include "device/Commands.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"
#include "device/Transport.h"

namespace qkal::device {

namespace {

// One past the highest address a request of the generation can name.
constexpr uint64_t addressLimit(Generation g) { return g == Generation::Short9 ? (1ULL << 24) : (1ULL << 16); }

bool inAddressSpace(Generation g, uint32_t address, size_t length) {
  return static_cast<uint64_t>(address) + length <= addressLimit(g);
}

Status confirmSelection(DeviceLink& link, const std::string& path, Generation g, uint8_t value) {
  const size_t echoAt = g == Generation::Short9 ? requests::kShort9SelectEcho : requests::kLong64SelectEcho;
  Report reply(g);
  for (int round = 0; round < kSelectConfirmRounds; ++round) {
    if (round > 0 && g == Generation::Short9) link.clock().sleepMs(2);
    if (Status s = SendCommand(link, path, requests::selectSet(g, value), &reply); !ok(s)) return s;
    if (g == Generation::Short9) link.clock().sleepMs(2);
    if (Status s = SendCommand(link, path, requests::selectPoll(g, value), &reply); !ok(s)) return s;
    if (reply[echoAt] == value) return Status::Ok;
  }
  return Status::NotConfirmed;
}

}  // namespace

Status ReadMemory(DeviceLink& link, uint32_t address, std::span<uint8_t> out, bool useCache, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (!inAddressSpace(*g, address, out.size())) return Status::BadArgument;
  const size_t chunk = *g == Generation::Short9 ? requests::kShort9ReadChunk : requests::kLong64ReadChunk;
  const size_t dataAt = *g == Generation::Short9 ? requests::kShort9ReadData : requests::kLong64ReadData;
  MemoryCache& cache = link.cache();
  const bool cached = cache.serves(path);

  for (size_t offset = 0; offset < out.size(); offset += chunk) {
    const uint32_t at = address + static_cast<uint32_t>(offset);
    const size_t n = std::min(chunk, out.size() - offset);
    if (useCache && cached && cache.holds(at, out.size() - offset) && cache.read(at, out.subspan(offset, n))) continue;
    Report reply(*g);
    if (Status s = SendCommand(link, path, requests::readMemory(*g, at), &reply); !ok(s)) return s;
    const auto data = reply.bytes().subspan(dataAt, chunk);
    std::copy_n(data.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(offset));
    if (cached) cache.store(at, data, true);
  }
  return Status::Ok;
}

Status WriteBlock(DeviceLink& link, uint32_t address, std::span<const uint8_t> data, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (data.empty() || data.size() > requests::kMaxBlock || !inAddressSpace(*g, address, data.size()))
    return Status::BadArgument;
  if (link.cache().serves(path)) link.cache().store(address, data, false);

  if (*g == Generation::Long64) {
    const Status s = SendCommand(link, path, requests::long64WriteBlock(address, data));
    link.clock().sleepMs(1);
    return s;
  }
  TransportHold hold(link);  // the staging packets and their commit go to the mouse unbroken
  for (const Report& packet : requests::short9Staging(data)) {
    if (Status s = SendCommand(link, path, Request{packet, kNoReply}); !ok(s)) return s;
  }
  link.clock().sleepMs(1);
  Report reply(*g);
  const Status s = SendCommand(link, path, requests::short9Commit(address, static_cast<uint8_t>(data.size())), &reply);
  link.clock().sleepMs(2);
  return s;
}

Status WriteByte(DeviceLink& link, uint32_t address, uint8_t value, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  const uint8_t data[1] = {value};
  if (*g == Generation::Long64) return WriteBlock(link, address, data, path);
  // The Short9 byte write names only the low 16 address bits.
  if (address > 0xFFFF) return Status::BadArgument;
  if (link.cache().serves(path)) link.cache().store(address, data, false);
  return SendCommand(link, path, requests::short9WriteByte(address, value));
}

Status WriteMemory(DeviceLink& link, uint32_t address, std::span<const uint8_t> data, const std::string& path) {
  for (size_t offset = 0; offset < data.size(); offset += requests::kMaxBlock) {
    const size_t n = std::min(requests::kMaxBlock, data.size() - offset);
    if (Status s = WriteBlock(link, address + static_cast<uint32_t>(offset), data.subspan(offset, n), path); !ok(s))
      return s;
  }
  return Status::Ok;
}

Status SelectDevice(DeviceLink& link, const std::string& path) {
  link.cache().select(path);
  // The handshakes run on a copy of the list: a mouse that is slow to answer must not hold the
  // list's lock, which the window thread takes to follow plugged and unplugged mice. A mouse
  // removed meanwhile fails its own handshake only.
  // Only the chosen mouse's answer decides: another mouse that is busy, hung or gone must not
  // keep the chosen one from being used. The others are still told, so that none of them goes
  // on calling itself selected.
  Status result = Status::UnknownDevice;
  for (const std::string& p : link.devicePaths()) {
    const auto rec = link.record(p);
    if (!rec) continue;
    const bool chosen = p == path;
    const Status s = confirmSelection(link, p, rec->generation(), chosen ? requests::kSelectedValue : 0);
    if (chosen) result = s;
  }
  return result;
}

}  // namespace qkal::device
