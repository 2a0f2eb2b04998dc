#include "device/Discovery.h"

#include <algorithm>
#include <cctype>

#include "device/Requests.h"
#include "device/Transport.h"

namespace qkal::device {

namespace {

constexpr int kIdentityString = 199;
constexpr int kInfoString = 198;
constexpr size_t kStringBufferBytes = 510;
constexpr int kAcceptedRunMode = 3;
constexpr int kShort9FirmwareWithInfoString = 27;  // later firmware answers string 198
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

bool hasPattern(const std::string& path, const char* pattern, size_t from) {
  return containsNoCase(path, pattern, from);
}

bool isShort9Interface(const std::string& path, const platform::HidInterfaceInfo& info) {
  return hasPattern(path, "mi_00", 3) && info.usagePage == kShort9UsagePage && info.usage == kShort9Usage &&
         info.featureReportLength == kShort9ReportLength;
}

bool isLong64Interface(const platform::HidInterfaceInfo& info) {
  return info.usagePage == kLong64UsagePage && info.usage == kLong64Usage &&
         info.featureReportLength == kLong64ReportLength;
}

void appendUnlessPresent(std::vector<std::string>& list, const std::string& path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

bool probeShort9(DeviceLink& link, platform::HidDevice& device, DeviceRecord& rec) {
  const auto identity = device.indexedString(kIdentityString, kStringBufferBytes);
  if (!identity) return false;
  const RawString id(*identity);
  if (id.at(kIdSignature) != 'V' || id.at(kIdSignature + 1) != 'U' || id.at(kIdSignature + 2) != 'V') return false;
  rec.firmwareVersion = id.at(kIdFirmware);

  std::optional<int> runMode;
  if (rec.firmwareVersion > kShort9FirmwareWithInfoString) {
    if (auto info = device.indexedString(kInfoString, kStringBufferBytes)) runMode = RawString(*info).at(kInfoStringRunMode);
  }
  Report reply(Generation::Short9);
  if (!runMode) {
    if (!ok(SendCommand(link, rec.path, requests::infoQuery(10), &reply))) return false;
    runMode = reply[requests::kShort9InfoRunMode];
  }

  std::lock_guard listLock(link.deviceListMutex());
  if (*runMode != kAcceptedRunMode) return false;
  rec.protocolRevision = 0;
  if (!ok(SendCommand(link, rec.path, requests::infoQuery(30), &reply))) return false;
  rec.runMode = reply[requests::kShort9InfoRunMode];
  rec.firmwareVariant = reply[requests::kShort9InfoVariant];

  if (!ok(SendCommand(link, rec.path, requests::statusQuery(Generation::Short9), &reply))) return false;
  rec.modelType = reply[requests::kShort9StatusModel];
  rec.maxDpiStep = rec.modelType == 12 ? 70 : rec.modelType == 13 ? 48 : reply[requests::kShort9StatusMaxDpi];

  auto table = std::make_shared<FactoryTable>(rec.table());
  for (int i = 0; i < kFactoryEntries; ++i) {
    if (!ok(SendCommand(link, rec.path, requests::factoryEntry(static_cast<uint8_t>(i)), &reply))) return false;
    const size_t at = FactoryTable::kButtonsOffset + 4 * static_cast<size_t>(i);
    for (size_t k = 0; k < 4; ++k) table->bytes()[at + k] = reply[requests::kFactoryEntryData + k];
    if (table->bytes()[at] > FactoryTable::kLargestShort9Function) table->bytes()[at] = 1;
  }
  rec.factoryTable = std::move(table);
  if (!ok(SendCommand(link, rec.path, requests::probeFinish(), &reply))) return false;

  appendUnlessPresent(link.deviceList(), rec.path);
  link.storeRecord(rec);
  return true;
}

bool probeLong64(DeviceLink& link, platform::HidDevice& device, DeviceRecord& rec) {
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
  if (!ok(SendCommand(link, rec.path, requests::modeRequest(), &reply))) return false;
  link.clock().sleepMs(2);
  if (!ok(SendCommand(link, rec.path, requests::tableOpen(), &reply))) return false;
  for (uint8_t offset : kTableWordOffsets) {
    if (!ok(SendCommand(link, rec.path, requests::tableRead(offset), &reply))) return false;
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
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), pattern.begin(), pattern.end(),
                        [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                        });
  return it != text.end() || pattern.empty();
}

bool IsCandidatePath(DeviceLink& link, const std::string& path) {
  const bool short9Product = hasPattern(path, "vid_5A17&pid_0E01", 2) || hasPattern(path, "vid_5A17&pid_0E02", 2);
  const bool long64Product = hasPattern(path, "vid_5A17&pid_0E03", 2) || hasPattern(path, "vid_5A17&pid_0E04", 2);
  if (short9Product && !hasPattern(path, "mi_00", 3)) return false;
  if (long64Product && !hasPattern(path, "mi_01", 3)) return false;

  auto device = link.backend().open(path);
  if (!device) return false;
  const platform::HidInterfaceInfo info = device->info();
  device->cancelIo();
  return isShort9Interface(path, info) || (hasPattern(path, "mi_01", 3) && isLong64Interface(info));
}

bool ProbeDevice(DeviceLink& link, const std::string& path) {
  std::lock_guard probeLock(link.probeMutex());
  auto device = link.backend().open(path);
  if (!device) return false;
  const platform::HidInterfaceInfo info = device->info();
  bool accepted = false;
  if (info.vendorId == kVendorId && info.productId >= kFirstProductId && info.productId <= kLastProductId) {
    DeviceRecord rec = link.record(path).value_or(DeviceRecord{});
    rec.path = path;
    rec.vendorId = info.vendorId;
    rec.productId = info.productId;
    if (isShort9Interface(path, info))
      accepted = probeShort9(link, *device, rec);
    else if (isLong64Interface(info))
      accepted = probeLong64(link, *device, rec);
  }
  device->cancelIo();
  return accepted;
}

size_t EnumerateDevices(DeviceLink& link) {
  size_t accepted = 0;
  std::vector<std::string> denied;
  for (const platform::HidInterfaceInfo& info : link.backend().enumerate()) {
    std::string path = info.path;
    if (path.size() > 1 && path[1] == '?') path[1] = '\\';
    if (info.accessDenied && info.vendorId == kVendorId && info.productId >= kFirstProductId &&
        info.productId <= kLastProductId) {
      denied.push_back(path);
      continue;
    }
    if (IsCandidatePath(link, path) && ProbeDevice(link, path)) ++accepted;
  }
  link.setDeniedInterfaces(std::move(denied));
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

ProgrammingModeCounts CountProgrammingModeDevices(DeviceLink& link) {
  ProgrammingModeCounts counts;
  for (const platform::HidInterfaceInfo& info : link.backend().enumerate()) {
    if (hasPattern(info.path, "vid_0c45&pid_7500", 0))
      ++counts.isp7500;
    else if (hasPattern(info.path, "vid_0c45&pid_7b00", 1))
      ++counts.isp7B00;
  }
  link.setProgrammingModeCounts(counts);
  return counts;
}

}  // namespace qkal::device
