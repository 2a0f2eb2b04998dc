// The commands on the live settings: state, counts, level and profile selection, sensitivity
// values, lift value and calibration, button records, and the control byte.
#include "device/Commands.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"
#include "device/Transport.h"

namespace qkal::device {

namespace {

// Long64 mode rule: query the status; when its mode bit is clear, send a mode request before
// and after `operation` (the bit is not read again). The closing request is sent even when the
// operation failed, so the device is not left in the other mode.
template <typename Operation>
Status withModeRule(DeviceLink& link, const std::string& path, Operation operation) {
  Report status(Generation::Long64);
  if (Status s = QueryStatus(link, status, path); !ok(s)) return s;
  const bool bitClear = (status[requests::kLong64StatusMode] & requests::kLong64ModeBit) == 0;
  if (bitClear) {
    if (Status s = ModeRequest(link, path); !ok(s)) return s;
  }
  Status result = operation();
  if (bitClear) {
    const Status closing = ModeRequest(link, path);
    if (ok(result)) result = closing;
  }
  return result;
}

Status send(DeviceLink& link, const std::string& path, const Request& request) {
  Report reply(request.report.size());
  return SendCommand(link, path, request, &reply);
}

// Reads the control byte (through the cache, though an address below 16 always goes to the
// device), lets `change` edit it, writes it back and applies the configuration.
template <typename Change>
Status changeControlByte(DeviceLink& link, Generation g, const std::string& path, Change change) {
  const uint32_t address = memoryMap(g).controlByte;
  uint8_t value = 0;
  if (Status s = ReadMemory(link, address, std::span(&value, 1), true, path); !ok(s)) return s;
  if (Status s = WriteByte(link, address, change(value), path); !ok(s)) return s;
  return ApplyConfiguration(link, path);
}

}  // namespace

Status QueryStatus(DeviceLink& link, Report& reply, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  reply = Report(*g);
  return SendCommand(link, path, requests::statusQuery(*g), &reply);
}

Status ModeRequest(DeviceLink& link, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Short9) return Status::Ok;
  return send(link, path, requests::modeRequest());
}

Status ReadState(DeviceLink& link, DeviceState& state, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  Report reply(*g);
  if (*g == Generation::Short9) {
    if (Status s = SendCommand(link, path, requests::short9ReadState(), &reply); !ok(s)) return s;
    state = {reply[requests::kShort9StateLevel], reply[requests::kShort9StateProfile]};
  } else {
    if (Status s = QueryStatus(link, reply, path); !ok(s)) return s;
    state = {reply[requests::kLong64StatusLevel], reply[requests::kLong64StatusProfile]};
  }
  return Status::Ok;
}

Status ReadCounts(DeviceLink& link, DeviceCounts& counts, const std::string& path) {
  const auto rec = link.record(path);
  if (!rec) return Status::UnknownDevice;
  if (rec->generation() == Generation::Long64) {
    const auto& table = rec->table().bytes();
    counts = {table[FactoryTable::kProfileCountOffset], table[FactoryTable::kLevelCountOffset]};
    return Status::Ok;
  }
  Report reply(Generation::Short9);
  if (Status s = SendCommand(link, path, requests::short9ReadCounts(), &reply); !ok(s)) return s;
  counts = {reply[requests::kShort9CountsProfiles], reply[requests::kShort9CountsLevels]};
  return Status::Ok;
}

Status SetLevel(DeviceLink& link, uint8_t level, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Long64)
    return withModeRule(link, path, [&] { return send(link, path, requests::setLevel(*g, level)); });
  if (Status s = send(link, path, requests::setLevel(*g, level)); !ok(s)) return s;
  return WriteByte(link, kShort9Map.currentLevel, level, path);
}

Status SetProfile(DeviceLink& link, uint8_t profile, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Long64)
    return withModeRule(link, path, [&] { return send(link, path, requests::setProfile(*g, profile)); });
  return send(link, path, requests::setProfile(*g, profile));
}

Status ApplyLevelValues(DeviceLink& link, uint8_t level, uint8_t x, uint8_t y, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  return send(link, path, requests::applyLevelValues(*g, level, x, y));
}

Status StoreLevelValues(DeviceLink& link, int level, uint8_t x, uint8_t y, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  const uint8_t pair[2] = {x, y};
  const uint32_t address = levelAddress(memoryMap(*g), level);
  if (*g == Generation::Short9) return WriteMemory(link, address, pair, path);
  return withModeRule(link, path, [&] { return WriteMemory(link, address, pair, path); });
}

Status ApplyConfiguration(DeviceLink& link, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  return send(link, path, requests::applyConfiguration(*g));
}

Status SetLiftValue(DeviceLink& link, uint16_t value, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Short9) return send(link, path, requests::setLiftValue(*g, value));
  return withModeRule(link, path, [&] { return send(link, path, requests::setLiftValue(*g, value)); });
}

Status BeginLiftCalibration(DeviceLink& link, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Short9) return send(link, path, requests::beginLiftCalibration(*g));
  return withModeRule(link, path, [&] { return send(link, path, requests::beginLiftCalibration(*g)); });
}

Status EndLiftCalibration(DeviceLink& link, uint8_t keep, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  if (*g == Generation::Short9) return send(link, path, requests::endLiftCalibration(*g, keep));
  return withModeRule(link, path, [&] { return send(link, path, requests::endLiftCalibration(*g, keep)); });
}

Status ReadLiftValue(DeviceLink& link, uint16_t& value, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  uint8_t bytes[2] = {};
  if (Status s = ReadMemory(link, memoryMap(*g).liftValue, bytes, true, path); !ok(s)) return s;
  value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return Status::Ok;
}

Status WriteButton(DeviceLink& link, int profile, int button, const ButtonRecord& record, bool apply,
                   const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  const MemoryMap& map = memoryMap(*g);
  if (profile < 0 || profile >= kProfileCount || button < 0 || button >= map.profile.buttonCount)
    return Status::BadArgument;
  const auto bytes = record.bytes();
  for (int plane = 0; plane < 4; ++plane) {
    if (Status s = WriteByte(link, buttonAddress(map, profile, button, plane), bytes[static_cast<size_t>(plane)], path);
        !ok(s))
      return s;
  }
  return apply ? ApplyConfiguration(link, path) : Status::Ok;
}

Status SetReportRate(DeviceLink& link, uint8_t code, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  auto change = [code](uint8_t v) {
    ControlByte c = ControlByte::decode(v);
    c.reportRateCode = code & 7;
    return c.encode(v);
  };
  if (*g == Generation::Short9) return changeControlByte(link, *g, path, change);
  if (Status s = ModeRequest(link, path); !ok(s)) return s;
  Status result = changeControlByte(link, *g, path, change);
  const Status closing = ModeRequest(link, path);
  return ok(result) ? closing : result;
}

Status SetAngleSnapping(DeviceLink& link, bool on, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  return changeControlByte(link, *g, path, [on](uint8_t v) {
    ControlByte c = ControlByte::decode(v);
    c.angleSnapping = on;
    return c.encode(v);
  });
}

Status SetLiftLevel(DeviceLink& link, uint8_t level, const std::string& path) {
  const auto g = link.generation(path);
  if (!g) return Status::UnknownDevice;
  return changeControlByte(link, *g, path, [level](uint8_t v) {
    ControlByte c = ControlByte::decode(v);
    c.liftLevel = level & 7;
    return c.encode(v);
  });
}

}  // namespace qkal::device
