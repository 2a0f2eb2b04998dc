#include "device/Discovery.h"

#include <algorithm>
#include <cctype>

#include "device/Models.h"
#include "device/Requests.h"
#include "device/Transport.h"

namespace qkal::device {

namespace {

constexpr int kIdentityString = 199;
constexpr int kInfoString = 198;
constexpr size_t kStringBufferBytes = 510;
constexpr int kAcceptedRunMode = 3;
constexpr int kFactoryEntries = 16;
constexpr uint8_t kTableWordOffsets[] = {0, 30, 60, 90, 120};

// Identity string field offsets (raw bytes).
constexpr size_t kIdSignature = 2;
constexpr size_t kIdRevision = 4;
constexpr size_t kIdFirmware = 5;
constexpr size_t kIdModel = 6;
constexpr size_t kIdRunMode = 8;
constexpr size_t kIdVariant = 9;
constexpr size_t kIdMaxDpi = 10;
constexpr size_t kInfoStringRunMode = 1;

// Raw string bytes read as the zero-filled buffer of the read would hold them.
class RawString {
 public:
  explicit RawString(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint8_t at(size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }

 private:
  std::vector<uint8_t> bytes_;
};

// What enumeration lists of an interface: one of our products on its configuration interface.
// Every other interface is passed over without being opened.
bool listedAsConfigurationInterface(const platform::HidInterfaceInfo& info) {
  const ProductModel* product = findProduct(info.vendorId, info.productId);
  return product && info.interfaceNumber == generationModel(product->generation).interfaceNumber;
}

void appendUnlessPresent(std::vector<std::string>& list, const std::string& path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// True for a request that went through; otherwise keeps why in `failure`.
bool sent(Status status, Status& failure) {
  if (!ok(status)) failure = status;
  return ok(status);
}

bool probeShort9(DeviceLink& link, platform::HidDevice& device, DeviceRecord& rec, Status& failure) {
  const auto identity = device.indexedString(kIdentityString, kStringBufferBytes);
  if (!identity) return false;
  const RawString id(*identity);
  if (id.at(kIdSignature) != 'V' || id.at(kIdSignature + 1) != 'U' || id.at(kIdSignature + 2) != 'V') return false;
  rec.firmwareVersion = id.at(kIdFirmware);

  std::optional<int> runMode;
  if (rec.firmwareVersion >= generationModel(Generation::Short9).infoStringFirmware) {
    if (auto info = device.indexedString(kInfoString, kStringBufferBytes))
      runMode = RawString(*info).at(kInfoStringRunMode);
  }
  Report reply(Generation::Short9);
  if (!runMode) {
    if (!sent(SendCommand(link, rec.path, requests::infoQuery(10), &reply), failure)) return false;
    runMode = reply[requests::kShort9InfoRunMode];
  }

  std::lock_guard listLock(link.deviceListMutex());
  if (*runMode != kAcceptedRunMode) return false;
  rec.protocolRevision = 0;
  if (!sent(SendCommand(link, rec.path, requests::infoQuery(30), &reply), failure)) return false;
  rec.runMode = reply[requests::kShort9InfoRunMode];
  rec.firmwareVariant = reply[requests::kShort9InfoVariant];

  if (!sent(SendCommand(link, rec.path, requests::statusQuery(Generation::Short9), &reply), failure)) return false;
  rec.modelType = reply[requests::kShort9StatusModel];
  const int fixedMaxDpiStep = modelTraits(rec.modelType).short9MaxDpiStep;
  rec.maxDpiStep = fixedMaxDpiStep != 0 ? fixedMaxDpiStep : reply[requests::kShort9StatusMaxDpi];

  auto table = std::make_shared<FactoryTable>(rec.table());
  for (int i = 0; i < kFactoryEntries; ++i) {
    if (!sent(SendCommand(link, rec.path, requests::factoryEntry(static_cast<uint8_t>(i)), &reply), failure))
      return false;
    const size_t at = FactoryTable::kButtonsOffset + 4 * static_cast<size_t>(i);
    for (size_t k = 0; k < 4; ++k) table->bytes()[at + k] = reply[requests::kFactoryEntryData + k];
    if (table->bytes()[at] > FactoryTable::kLargestShort9Function) table->bytes()[at] = 1;
  }
  rec.factoryTable = std::move(table);
  if (!sent(SendCommand(link, rec.path, requests::probeFinish(), &reply), failure)) return false;

  appendUnlessPresent(link.deviceList(), rec.path);
  link.storeRecord(rec);
  return true;
}

bool probeLong64(DeviceLink& link, platform::HidDevice& device, DeviceRecord& rec, Status& failure) {
  const auto identity = device.indexedString(kIdentityString, kStringBufferBytes);
  if (!identity) return false;
  const RawString id(*identity);
  if (id.at(kIdSignature) != 'A' || id.at(kIdSignature + 1) != 'G') return false;
  rec.protocolRevision = id.at(kIdRevision);
  rec.firmwareVersion = id.at(kIdFirmware);
  rec.modelType = id.at(kIdModel);
  rec.runMode = id.at(kIdRunMode);
  rec.firmwareVariant = id.at(kIdVariant);
  rec.maxDpiStep = id.at(kIdMaxDpi);

  std::lock_guard listLock(link.deviceListMutex());
  if (rec.runMode != kAcceptedRunMode) return false;
  auto table = std::make_shared<FactoryTable>(rec.table());
  Report reply(Generation::Long64);
  if (!sent(SendCommand(link, rec.path, requests::modeRequest(), &reply), failure)) return false;
  link.clock().sleepMs(2);
  if (!sent(SendCommand(link, rec.path, requests::tableOpen(), &reply), failure)) return false;
  for (uint8_t offset : kTableWordOffsets) {
    if (!sent(SendCommand(link, rec.path, requests::tableRead(offset), &reply), failure)) return false;
    for (size_t k = 0; k < requests::kTableReadBytes; ++k) {
      const size_t at = 2 * static_cast<size_t>(offset) + k;
      if (at < FactoryTable::kSize) table->bytes()[at] = reply[requests::kTableReadData + k];
    }
  }
  rec.factoryTable = std::move(table);
  appendUnlessPresent(link.deviceList(), rec.path);
  link.storeRecord(rec);
  return true;
}

}  // namespace

bool containsNoCase(const std::string& text, const std::string& pattern, size_t from) {
  if (from > text.size()) return false;
  auto it = std::search(
      text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), pattern.begin(), pattern.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      });
  return it != text.end() || pattern.empty();
}

bool IsCandidatePath(DeviceLink& link, const std::string& path) {
  auto device = link.backend().open(path);
  if (!device) return false;
  const bool candidate = configurationInterface(device->info()).has_value();
  device->cancelIo();
  return candidate;
}

bool ProbeDevice(DeviceLink& link, const std::string& path) {
  Status failure = Status::Ok;
  return ProbeDevice(link, path, failure);
}

bool ProbeDevice(DeviceLink& link, const std::string& path, Status& failure) {
  failure = Status::Ok;
  std::lock_guard probeLock(link.probeMutex());
  auto device = link.backend().open(path);
  if (!device) {
    failure = Status::OpenFailed;
    return false;
  }
  const platform::HidInterfaceInfo info = device->info();
  bool accepted = false;
  if (const auto generation = configurationInterface(info)) {
    DeviceRecord rec = link.record(path).value_or(DeviceRecord{});
    rec.path = path;
    rec.vendorId = info.vendorId;
    rec.productId = info.productId;
    accepted = *generation == Generation::Short9 ? probeShort9(link, *device, rec, failure)
                                                 : probeLong64(link, *device, rec, failure);
  }
  device->cancelIo();
  return accepted;
}

size_t EnumerateDevices(DeviceLink& link) {
  size_t accepted = 0;
  std::vector<std::string> denied, busy;
  for (const platform::HidInterfaceInfo& info : link.backend().enumerate()) {
    std::string path = info.path;
    if (path.size() > 1 && path[1] == '?') path[1] = '\\';
    if (info.accessDenied && findProduct(info.vendorId, info.productId)) {
      denied.push_back(path);
      continue;
    }
    if (info.busy && findProduct(info.vendorId, info.productId)) {
      busy.push_back(path);
      continue;
    }
    if (!listedAsConfigurationInterface(info) || !IsCandidatePath(link, path)) continue;
    Status failure = Status::Ok;
    if (ProbeDevice(link, path, failure))
      ++accepted;
    else if (failure == Status::Busy)
      busy.push_back(path);
  }
  link.setDeniedInterfaces(std::move(denied));
  link.setBusyInterfaces(std::move(busy));
  return accepted;
}

std::string AccessDeniedHint(const std::vector<std::string>& denied) {
  if (denied.empty()) return {};
  // The hidraw node of a path ("...#hidraw3#{guid}" on Linux); the path itself elsewhere.
  std::vector<std::string> nodes;
  for (const std::string& path : denied) {
    std::string node = path;
    if (const size_t at = path.find("#hidraw"); at != std::string::npos) {
      const size_t end = path.find('#', at + 1);
      node = "/dev/" + path.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  std::string list;
  for (const std::string& n : nodes) list += (list.empty() ? "" : ", ") + n;
  return "A Q-KAL mouse is attached, but this user may not open it (permission denied on " + list +
         "). Install the udev rule from the README (/etc/udev/rules.d/70-qkal.rules), then plug the mouse in "
         "again.";
}

std::string BusyHint(const std::vector<std::string>& busy) {
  if (busy.empty()) return {};
  std::string list;
  for (const std::string& path : busy) list += (list.empty() ? "" : ", ") + path;
  return "A Q-KAL mouse is attached, but it is busy (" + list +
         "): another program may be using it. Close that program or plug the mouse in again, then try "
         "again.";
}

void RemoveDevice(DeviceLink& link, const std::string& path) {
  std::lock_guard lock(link.deviceListMutex());
  auto& list = link.deviceList();
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

std::string DevicePathAt(DeviceLink& link, size_t index) {
  std::lock_guard lock(link.deviceListMutex());
  const auto& list = link.deviceList();
  return index < list.size() ? list[index] : std::string();
}

bool IsProgrammingModeInterface(DeviceLink& link, const std::string& path) {
  for (const platform::HidInterfaceInfo& info : link.backend().enumerate()) {
    if (info.path.size() != path.size() || !containsNoCase(info.path, path)) continue;
    return info.vendorId == kProgrammingModeVendorId &&
           (info.productId == kProgrammingModeProduct7500 || info.productId == kProgrammingModeProduct7B00);
  }
  return false;
}

ProgrammingModeCounts CountProgrammingModeDevices(DeviceLink& link) {
  ProgrammingModeCounts counts;
  for (const platform::HidInterfaceInfo& info : link.backend().enumerate()) {
    if (info.vendorId != kProgrammingModeVendorId) continue;
    if (info.productId == kProgrammingModeProduct7500)
      ++counts.isp7500;
    else if (info.productId == kProgrammingModeProduct7B00)
      ++counts.isp7B00;
  }
  link.setProgrammingModeCounts(counts);
  return counts;
}

}  // namespace qkal::device
