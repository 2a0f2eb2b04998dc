#include "sim/SimMouse.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

#include "sim/SimLayout.h"

namespace qkal::sim {

namespace {

constexpr const char* kHidClassGuid = "{4d1e55b2-f16f-11cf-88cb-001111000030}";

const DeviceSetup& checkedSetup(const DeviceSetup& setup) {
  if (setup.memoryBytes < kMinMemoryBytes || setup.memoryBytes > kMaxMemoryBytes)
    throw SimSetupError("simulated memory of " + std::to_string(setup.memoryBytes) + " bytes (expected " +
                        std::to_string(kMinMemoryBytes) + ".." + std::to_string(kMaxMemoryBytes) + ")");
  return setup;
}

// The memory a mouse starts with: its state file when present (which also fixes the size when
// memory= was not given), else the factory image, written to the state file at once.
std::vector<uint8_t> initialImage(DeviceSetup& setup) {
  if (setup.statePath.empty()) return factoryImage(setup);
  if (auto image = loadMemoryImage(setup.statePath)) {
    if (setup.memoryGiven && image->size() != setup.memoryBytes) {
      throw SimSetupError("state file \"" + setup.statePath + "\" holds " + std::to_string(image->size()) +
                          " bytes but memory=" + std::to_string(setup.memoryBytes) + " was given");
    }
    setup.memoryBytes = static_cast<uint32_t>(image->size());
    return std::move(*image);
  }
  auto image = factoryImage(setup);
  saveMemoryImage(setup.statePath, image);
  return image;
}

std::string interfacePath(uint16_t product, int mi, int number, uint16_t vendor = kSimVendorId) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "\\\\?\\hid#vid_%04x&pid_%04x&mi_%02d#sim%d#%s", vendor, product, mi, number,
                kHidClassGuid);
  return buffer;
}

std::vector<uint8_t> utf16le(std::string_view ascii) {
  std::vector<uint8_t> out;
  for (char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

}  // namespace

// The state file of a mouse and its lock file (the state path with ".lock" appended: the state
// file itself is replaced by a rename on every save, so it cannot carry the lock).
class SimMouse::StateFile {
 public:
  explicit StateFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  ~StateFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  void lock() {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  void unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  // The image `memory` holds now is the one in the file.
  void adopt(const SimMemory& memory) {
    synced_ = memory.bytes();
    stamp_ = stamp();
  }
  // Takes in what another process stored since the last look (a file it cannot read, or one of
  // another size, is left alone). The file is read every time: its stamp alone can miss a change,
  // because a replaced file may get the inode just freed, with the same size, within one tick of
  // the file system's clock.
  void refresh(SimMemory& memory) {
    const auto now = stamp();
    if (!now) return;
    stamp_ = now;
    try {
      const auto image = loadMemoryImage(path_);
      if (!image || image->size() != memory.size()) return;
      memory.write(0, *image);
      synced_ = *image;
    } catch (const SimSetupError&) {
    }
  }
  // Writes the image when it differs from the file's, or the file is gone. Throws
  // SimSetupError.
  void store(const SimMemory& memory) {
    if (memory.bytes() == synced_ && stamp()) return;
    saveMemoryImage(path_, memory.bytes());
    adopt(memory);
  }

 private:
  using Stamp = std::tuple<uint64_t, uint64_t, int64_t, int64_t>;  // inode, size, mtime
  std::optional<Stamp> stamp() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_ino, static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }

  std::string path_;
  int fd_ = -1;
  std::vector<uint8_t> synced_;
  std::optional<Stamp> stamp_;
};

SimMouse::SimMouse(const DeviceSetup& setup, int number, platform::Clock& clock)
    : setup_(checkedSetup(setup)),
      number_(number),
      clock_(clock),
      memory_(initialImage(setup_)),
      firmware_(setup_, memory_),
      transport_(setup_.busyPolls, setup_.latencyMs) {
  if (!setup_.inputScriptPath.empty()) script_ = loadInputScript(setup_.inputScriptPath);
  if (setup_.kind == SimKind::Short9 || setup_.kind == SimKind::Long64)
    transport_.unplugAtTransfer(setup_.unplugTransfer);
  if (!setup_.statePath.empty() && !isp_ && setup_.kind != SimKind::Isp7500 && setup_.kind != SimKind::Isp7B00) {
    stateFile_ = std::make_unique<StateFile>(setup_.statePath);
    stateFile_->adopt(memory_);
  }
  platform::HidInterfaceInfo pointer;
  pointer.vendorId = kSimVendorId;
  pointer.productId = setup_.productId;
  pointer.interfaceNumber = 0;
  pointer.usagePage = 0x0001;
  pointer.usage = 0x0002;
  pointer.path = interfacePath(setup_.productId, 0, number);
  pointer.containerId = "sim" + std::to_string(number);
  if (setup_.kind == SimKind::Short9 || setup_.kind == SimKind::Long64) {
    pointer.serialNumber = setup_.serialNumber;
    if (pointer.serialNumber.empty()) {
      char serial[32];
      std::snprintf(serial, sizeof serial, "SIM-%04X-%d", setup_.productId, number);
      pointer.serialNumber = serial;
    }
  }
  if (setup_.kind == SimKind::Isp7500 || setup_.kind == SimKind::Isp7B00) {
    // The boot loader: one vendor-defined interface whose reports carry no report ID.
    isp_ = std::make_unique<SimIspLoader>(setup_, clock_);
    pointer.vendorId = kIspVendorId;
    pointer.usagePage = 0xFF00;
    pointer.usage = 0x0001;
    pointer.featureReportLength = static_cast<uint16_t>(isp_->reportLength());
    pointer.featureReportIdZero = true;
    pointer.path = interfacePath(setup_.productId, 0, number, kIspVendorId);
    interfaces_.push_back(pointer);
    featureIndex_ = 0;
  } else if (setup_.kind == SimKind::Short9) {
    pointer.featureReportLength = 9;
    pointer.featureReportIdZero = true;
    interfaces_.push_back(pointer);
    featureIndex_ = 0;
    // The state and event reports come through a vendor collection of their own, on a second
    // interface, as numbered input reports; it has no feature report.
    platform::HidInterfaceInfo vendor = pointer;
    vendor.interfaceNumber = 1;
    vendor.usagePage = 0xFF23;
    vendor.usage = 0x0001;
    vendor.featureReportLength = 0;
    vendor.featureReportIdZero = false;
    vendor.path = interfacePath(setup_.productId, 1, number);
    interfaces_.push_back(vendor);
    inputIndex_ = 1;
  } else {
    pointer.featureReportLength = 0;
    interfaces_.push_back(pointer);
    platform::HidInterfaceInfo vendor = pointer;
    vendor.interfaceNumber = 1;
    vendor.usagePage = 0xFF18;
    vendor.usage = 0x0001;
    vendor.featureReportLength = 64;
    vendor.featureReportIdZero = false;
    vendor.path = interfacePath(setup_.productId, 1, number);
    interfaces_.push_back(vendor);
    featureIndex_ = 1;
    inputIndex_ = 1;
  }
}

SimMouse::~SimMouse() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  scriptWake_.notify_all();
  if (scriptThread_.joinable()) scriptThread_.join();
  try {
    saveState();
  } catch (const SimSetupError&) {
    // Nothing to report to from a destructor; saveState() called explicitly reports it.
  }
  std::lock_guard lock(mutex_);
  for (auto& [index, weak] : inputs_)
    if (auto queue = weak.lock()) queue->close();
}

bool SimMouse::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

// --- changes made on the mouse ---

void SimMouse::sendLocked(std::vector<uint8_t> report) {
  std::erase_if(inputs_, [](const auto& entry) { return entry.second.expired(); });
  for (auto& [index, weak] : inputs_) {
    if (index != inputIndex_) continue;
    if (auto queue = weak.lock()) queue->push(report);
  }
}

// The input file's steps, each at its time after the first opening of the input stream. The
// times are real time, as the reads of input streams wait in real time.
void SimMouse::playInputScript() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  for (const InputStep& step : script_) {
    if (scriptWake_.wait_until(lock, start + std::chrono::milliseconds(step.atMs), [this] { return stopping_; }))
      return;
    if (plugged_) applyInputStep(step);
  }
}

void SimMouse::applyInputStep(const InputStep& step) {
  using A = InputStep::Action;
  LiveState& live = firmware_.live();
  switch (step.action) {
    case A::Level:
      firmware_.selectLevel(step.value);
      break;
    case A::Profile:
      firmware_.selectProfile(step.value);
      break;
    case A::Lift:
      live.lift = static_cast<uint16_t>(step.value);
      break;
    case A::Snap:
      live.control = static_cast<uint8_t>((live.control & ~1) | (step.value & 1));
      break;
    case A::Scroll:
      live.scrollMode = step.value != 0;
      break;
    case A::State:
      break;
    case A::Tilt:
      sendLocked(firmware_.eventReport(step.value));
      return;
    case A::Held:
      live.held = step.value != 0;
      sendLocked(firmware_.eventReport(0));
      return;
    case A::Report:
      sendLocked(step.bytes);
      return;
  }
  sendLocked(firmware_.stateReport());
}

void SimMouse::pressDpiButton() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.cycleLevel();
  sendLocked(firmware_.stateReport());
}

void SimMouse::pressProfileButton() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.cycleProfile();
  sendLocked(firmware_.stateReport());
}

void SimMouse::setLevel(int level) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.selectLevel(level);
  sendLocked(firmware_.stateReport());
}

void SimMouse::setProfile(int profile) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.selectProfile(profile);
  sendLocked(firmware_.stateReport());
}

void SimMouse::setScrollMode(bool on) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.live().scrollMode = on;
  sendLocked(firmware_.stateReport());
}

void SimMouse::setModeBit(bool on) {
  std::lock_guard lock(mutex_);
  firmware_.live().modeBit = on && setup_.kind == SimKind::Long64;
}

void SimMouse::liftReading(uint16_t value) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  if (firmware_.live().calibrating) firmware_.live().lift = value;
  sendLocked(firmware_.stateReport());
}

void SimMouse::sendStateReport() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  sendLocked(firmware_.stateReport());
}

void SimMouse::tiltWheel(int steps) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  sendLocked(firmware_.eventReport(steps));
}

void SimMouse::setHeld(bool held) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  firmware_.live().held = held;
  sendLocked(firmware_.eventReport(0));
}

// --- inspection ---

std::vector<uint8_t> SimMouse::memory() const {
  std::lock_guard lock(mutex_);
  return memory_.bytes();
}

uint8_t SimMouse::peek(uint32_t address) const {
  std::lock_guard lock(mutex_);
  return memory_.read(address);
}

void SimMouse::poke(uint32_t address, std::span<const uint8_t> data) {
  std::lock_guard lock(mutex_);
  memory_.write(address, data);
}

LiveState SimMouse::live() const {
  std::lock_guard lock(mutex_);
  return firmware_.live();
}

std::array<uint8_t, kFactoryTableSize> SimMouse::factoryTable() const {
  std::lock_guard lock(mutex_);
  return firmware_.table();
}

std::vector<uint8_t> SimMouse::stateReport() const {
  std::lock_guard lock(mutex_);
  return firmware_.stateReport();
}

// --- transport settings ---

void SimMouse::setBusyPolls(int n) {
  std::lock_guard lock(mutex_);
  transport_.setBusyPolls(n);
}
void SimMouse::busyFor(int n) {
  std::lock_guard lock(mutex_);
  transport_.busyFor(n);
}
void SimMouse::setBusyForever(bool on) {
  std::lock_guard lock(mutex_);
  transport_.setBusyForever(on);
}
void SimMouse::failGetFeature(int n) {
  std::lock_guard lock(mutex_);
  transport_.failGetFeature(n);
}
void SimMouse::failSetFeature(int n) {
  std::lock_guard lock(mutex_);
  transport_.failSetFeature(n);
}
void SimMouse::failRepliesAfterNextRequest(int n) {
  std::lock_guard lock(mutex_);
  transport_.failRepliesAfterNextRequest(n);
}
void SimMouse::busyAfterNextRequest(int n) {
  std::lock_guard lock(mutex_);
  transport_.busyAfterNextRequest(n);
}
void SimMouse::unplugAtTransfer(uint64_t n) {
  std::lock_guard lock(mutex_);
  transport_.unplugAtTransfer(n);
}
void SimMouse::replugAtTransfer(uint64_t n) {
  std::lock_guard lock(mutex_);
  transport_.replugAtTransfer(n);
}
void SimMouse::setLatencyMs(int ms) {
  std::lock_guard lock(mutex_);
  transport_.setLatencyMs(ms);
}
void SimMouse::setLogLimit(size_t n) {
  std::lock_guard lock(mutex_);
  transport_.setLogLimit(n);
}
TransferCounts SimMouse::counts() const {
  std::lock_guard lock(mutex_);
  return transport_.counts();
}
std::vector<TransferRecord> SimMouse::log() const {
  std::lock_guard lock(mutex_);
  return transport_.log();
}
std::vector<std::vector<uint8_t>> SimMouse::requests() const {
  std::lock_guard lock(mutex_);
  std::vector<std::vector<uint8_t>> out;
  for (const auto& r : transport_.log())
    if (r.kind == TransferRecord::Kind::SetFeature && r.ok) out.push_back(r.bytes);
  return out;
}
void SimMouse::clearLog() {
  std::lock_guard lock(mutex_);
  transport_.clearLog();
}

// --- plugging ---

void SimMouse::setPluggedLocked(bool plugged) {
  plugged_ = plugged;
  ++session_;
  if (plugged) {
    firmware_.powerOn();
    readyAt_ = 0;
    if (isp_) isp_->powerOn();
    transport_.pluggedIn();
  } else {
    for (auto& [index, weak] : inputs_)
      if (auto queue = weak.lock()) queue->close();
    inputs_.clear();
  }
}

SimMouse::PlugChange SimMouse::applyPlugAction(SimTransport::PlugAction action) {
  if (action == SimTransport::PlugAction::Unplug && plugged_) {
    setPluggedLocked(false);
    return PlugChange::Removed;
  }
  if (action == SimTransport::PlugAction::Replug && !plugged_) {
    setPluggedLocked(true);
    return PlugChange::Arrived;
  }
  return PlugChange::None;
}

void SimMouse::notify(PlugChange change) {
  if (change == PlugChange::None) return;
  std::function<void(bool)> listener;
  {
    std::lock_guard lock(mutex_);
    listener = plugListener_;
  }
  if (listener) listener(change == PlugChange::Arrived);
}

void SimMouse::unplug() {
  PlugChange change;
  {
    std::lock_guard lock(mutex_);
    change = applyPlugAction(SimTransport::PlugAction::Unplug);
  }
  notify(change);
}

void SimMouse::replug() {
  PlugChange change;
  {
    std::lock_guard lock(mutex_);
    change = applyPlugAction(SimTransport::PlugAction::Replug);
  }
  notify(change);
}

void SimMouse::setPlugListener(std::function<void(bool)> listener) {
  std::lock_guard lock(mutex_);
  plugListener_ = std::move(listener);
}

void SimMouse::saveState() const {
  if (setup_.statePath.empty()) return;
  std::lock_guard lock(mutex_);
  if (!stateFile_) {
    saveMemoryImage(setup_.statePath, memory_.bytes());
    return;
  }
  // Only what this process changed outside a request (poke, the mouse's own buttons): an
  // unchanged image never overwrites what another process stored.
  stateFile_->lock();
  try {
    stateFile_->store(memory_);
  } catch (...) {
    stateFile_->unlock();
    throw;
  }
  stateFile_->unlock();
}

// --- transfers ---

uint64_t SimMouse::session() const {
  std::lock_guard lock(mutex_);
  return plugged_ ? session_ : 0;
}

void SimMouse::chargeLatency() {
  int ms;
  {
    std::lock_guard lock(mutex_);
    ms = transport_.latencyMs();
  }
  if (ms > 0) clock_.sleepMs(ms);
}

SimMouse::IspState SimMouse::ispState() const {
  std::lock_guard lock(mutex_);
  if (!isp_) throw std::logic_error("not a device in programming mode");
  return {isp_->program(),        isp_->optionWords(),   isp_->exited(),
          isp_->unlockFailures(), isp_->piecesWritten(), isp_->earlyReads()};
}

bool SimMouse::ispGetFeature(uint64_t session, std::span<uint8_t> report) {
  auto& counts = transport_.counts();
  if (!plugged_ || session != session_ || report.empty() || report[0] != 0 || transport_.takeGetFailure()) {
    ++counts.failedGet;
    transport_.record(TransferRecord::Kind::GetFeature, false, false, {});
    return false;
  }
  const uint64_t earlyBefore = isp_->earlyReads();
  const auto reply = isp_->reply();
  counts.earlyReads += isp_->earlyReads() - earlyBefore;
  const size_t n = std::min(report.size(), reply.size());
  std::copy_n(reply.begin(), n, report.begin());
  ++counts.getFeature;
  transport_.record(TransferRecord::Kind::GetFeature, true, false, report.first(n));
  return true;
}

bool SimMouse::ispSetFeature(uint64_t session, std::span<const uint8_t> report, PlugChange& change) {
  auto& counts = transport_.counts();
  if (!plugged_ || session != session_ || transport_.takeSetFailure()) {
    ++counts.failedSet;
    transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    return false;
  }
  if (report.size() != isp_->reportLength() || report[0] != 0) {
    ++counts.failedSet;
    ++counts.malformed;
    transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    return false;
  }
  if (isp_->handle(report) == SimIspLoader::Effect::Unplug) {
    // The device drops off the bus in the middle of the transfer.
    ++counts.failedSet;
    transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    if (change == PlugChange::None) change = applyPlugAction(SimTransport::PlugAction::Unplug);
    return false;
  }
  ++counts.setFeature;
  transport_.record(TransferRecord::Kind::SetFeature, true, false, report);
  return true;
}

bool SimMouse::getFeature(size_t interfaceIndex, uint64_t session, std::span<uint8_t> report) {
  PlugChange change;
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    change = applyPlugAction(transport_.beginTransfer());
    auto& counts = transport_.counts();
    const bool alive = plugged_ && session == session_ && change != PlugChange::Arrived;
    if (isp_) {
      ok = alive && interfaceIndex == featureIndex_ && ispGetFeature(session, report);
      if (!alive) {
        ++counts.failedGet;
        transport_.record(TransferRecord::Kind::GetFeature, false, false, {});
      }
    } else if (!alive || interfaceIndex != featureIndex_ || report.empty() || report[0] != firmware_.reportId() ||
               transport_.takeGetFailure()) {
      ++counts.failedGet;
      transport_.record(TransferRecord::Kind::GetFeature, false, false, {});
    } else {
      // Read before the reply is ready: the firmware still answers with the earlier reply and
      // the busy bit, so a host that skips the command's wait polls (and is counted).
      const bool early = clock_.nowMs() < readyAt_;
      const auto& reply = early ? earlierReply_ : firmware_.reply();
      const size_t n = std::min(report.size(), reply.size());
      std::copy_n(reply.begin(), n, report.begin());
      const bool busy = early || transport_.takeBusy();
      if (busy && n > 1) report[1] |= kStatusBusy;
      ++counts.getFeature;
      if (busy) ++counts.busyReads;
      if (early) ++counts.earlyReads;
      transport_.record(TransferRecord::Kind::GetFeature, true, busy, report.first(n));
      ok = true;
    }
  }
  notify(change);
  chargeLatency();
  return ok;
}

bool SimMouse::setFeature(size_t interfaceIndex, uint64_t session, std::span<const uint8_t> report) {
  PlugChange change;
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    change = applyPlugAction(transport_.beginTransfer());
    auto& counts = transport_.counts();
    const bool alive = plugged_ && session == session_ && change != PlugChange::Arrived;
    if (isp_ && alive) {
      ok = ispSetFeature(session, report, change);
    } else if (!alive || interfaceIndex != featureIndex_ || transport_.takeSetFailure()) {
      ++counts.failedSet;
      transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    } else if (report.size() != firmware_.reportLength() || report[0] != firmware_.reportId()) {
      // The report does not match the interface's feature report: the system rejects it.
      ++counts.failedSet;
      ++counts.malformed;
      transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    } else {
      if (stateFile_) {
        stateFile_->lock();
        stateFile_->refresh(memory_);
      }
      if (clock_.nowMs() >= readyAt_) earlierReply_ = firmware_.reply();
      const ReplyStatus status = firmware_.handle(report);
      readyAt_ = clock_.nowMs() + firmware_.replyDelayMs(report);
      if (stateFile_) {
        try {
          stateFile_->store(memory_);
        } catch (const SimSetupError&) {
          // The file stays behind; saveState() reports it.
        }
        stateFile_->unlock();
      }
      ++counts.setFeature;
      if (status == ReplyStatus::Malformed) ++counts.malformed;
      if (status == ReplyStatus::Unknown || status == ReplyStatus::BadArgument || status == ReplyStatus::NotReady)
        ++counts.rejected;
      transport_.requestReceived();
      transport_.record(TransferRecord::Kind::SetFeature, true, false, report);
      ok = true;
    }
  }
  notify(change);
  chargeLatency();
  return ok;
}

std::optional<std::vector<uint8_t>> SimMouse::indexedString(uint64_t session, int index, size_t maxBytes) {
  std::optional<std::vector<uint8_t>> result;
  {
    std::lock_guard lock(mutex_);
    ++transport_.counts().stringReads;
    const uint8_t indexByte = static_cast<uint8_t>(index);
    if (plugged_ && session == session_ && !isp_) {
      if (index == 199) {
        result = firmware_.identityString();
      } else if (index == 198) {
        result = firmware_.infoString();
      } else if (index == 1) {
        result = utf16le("KORVEN");
      } else if (index == 2) {
        result = utf16le(setup_.kind == SimKind::Long64 ? "Q-KAL20 Gaming Mouse" : "Q-KAL10 Gaming Mouse");
      }
      if (result && result->size() > maxBytes) result->resize(maxBytes);
    }
    transport_.record(TransferRecord::Kind::String, result.has_value(), false, std::span<const uint8_t>(&indexByte, 1));
  }
  chargeLatency();
  return result;
}

std::shared_ptr<InputQueue> SimMouse::openInput(size_t interfaceIndex, uint64_t session) {
  std::lock_guard lock(mutex_);
  if (!plugged_ || session != session_ || interfaceIndex >= interfaces_.size()) return nullptr;
  auto queue = std::make_shared<InputQueue>();
  inputs_.emplace_back(interfaceIndex, queue);
  if (interfaceIndex == inputIndex_ && !script_.empty() && !scriptStarted_) {
    scriptStarted_ = true;
    scriptThread_ = std::thread([this] { playInputScript(); });
  }
  return queue;
}

}  // namespace qkal::sim
