#pragma once
// Everything the device link shares between its operations: the HID backend and the clock it
// runs on, the locks, the list of attached mice, their records, and the memory cache. The
// program (window or qkalctl) creates one and passes it to every device operation; there is
// no process-wide state.
//
// Lock order: probe lock, then device-list lock, then transport lock (taken inside each
// exchange). Nothing takes the device-list lock while holding the transport lock.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceRecord.h"
#include "device/MemoryCache.h"
#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::device {

struct ProgrammingModeCounts {
  int isp7500 = 0;  // interfaces of vendor 0x0C45, product 0x7500
  int isp7B00 = 0;  // product 0x7B00
};

class DeviceLink {
 public:
  // `transportLock` serialises the exchanges; pass the cross-process lock
  // (platform::makeProcessLock(platform::kTransportLockName)) so that other programs of ours
  // never interleave with this one. Without one, the link's threads are serialised only among
  // themselves.
  DeviceLink(platform::HidBackend& backend, platform::Clock& clock,
             std::unique_ptr<platform::ProcessLock> transportLock = nullptr);
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  platform::HidBackend& backend() const { return backend_; }
  platform::Clock& clock() const { return clock_; }
  MemoryCache& cache() { return cache_; }

  // Held for one exchange (busy poll, send, reply poll), or across the exchanges of a command
  // that must reach the mouse unbroken (TransportHold). Re-entrant for the thread holding it.
  void lockTransport();
  void unlockTransport();

  // Serialises probes of single paths.
  std::mutex& probeMutex() { return probeMutex_; }
  // Guards deviceList(). DevicePathAt and RemoveDevice take it themselves.
  std::mutex& deviceListMutex() { return deviceListMutex_; }
  // The accepted mice's interface paths in the order they were found; the first is the one a
  // load makes current. Only with deviceListMutex() held.
  std::vector<std::string>& deviceList() { return deviceList_; }
  // A copy of the list, taken under its lock.
  std::vector<std::string> devicePaths();

  // The record of a probed path (records are kept for the life of the link).
  std::optional<DeviceRecord> record(const std::string& path) const;
  std::vector<DeviceRecord> records(const std::vector<std::string>& paths) const;
  void storeRecord(const DeviceRecord& record);
  // The generation of a probed path; nothing for an unknown path.
  std::optional<Generation> generation(const std::string& path) const;

  // Interfaces of the mice that the last enumeration found but this user may not open
  // (permission denied), so that the window and qkalctl can say why no mouse is listed.
  std::vector<std::string> deniedInterfaces() const;
  void setDeniedInterfaces(std::vector<std::string> paths);
  // Interfaces of the mice that the last enumeration found answering busy all through their
  // probe (another program is using the mouse, or it is still starting) or held by another
  // program (the backend marks them busy), so that they are reported as busy rather than as
  // missing.
  std::vector<std::string> busyInterfaces() const;
  void setBusyInterfaces(std::vector<std::string> paths);

  ProgrammingModeCounts programmingModeCounts() const;
  void setProgrammingModeCounts(ProgrammingModeCounts counts);

 private:
  platform::HidBackend& backend_;
  platform::Clock& clock_;
  std::unique_ptr<platform::ProcessLock> transportLock_;
  std::atomic<std::thread::id> transportOwner_{};
  int transportDepth_ = 0;  // touched only by the owning thread
  std::mutex probeMutex_;
  std::mutex deviceListMutex_;
  std::vector<std::string> deviceList_;
  mutable std::mutex recordsMutex_;
  std::map<std::string, DeviceRecord> records_;
  ProgrammingModeCounts programmingCounts_;
  std::vector<std::string> denied_;  // under recordsMutex_
  std::vector<std::string> busy_;    // under recordsMutex_
  MemoryCache cache_;
};

// Keeps the transport lock across the exchanges of one command, so that no other thread or
// program of ours exchanges in between (a Short9 block write stages its bytes in several
// reports and then commits them: a foreign staging packet in between would be committed too).
class TransportHold {
 public:
  explicit TransportHold(DeviceLink& link) : link_(link) { link_.lockTransport(); }
  ~TransportHold() { link_.unlockTransport(); }
  TransportHold(const TransportHold&) = delete;
  TransportHold& operator=(const TransportHold&) = delete;

 private:
  DeviceLink& link_;
};

}  // namespace qkal::device
