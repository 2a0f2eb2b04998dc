#include "sim/SimMouse.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

#include "base/Hex.h"
#include "sim/SimLayout.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::sim {

namespace {

constexpr const char* kHidClassGuid = "{4d1e55b2-f16f-11cf-88cb-001111000030}";
// The request that makes the mouse's firmware hand over to its boot loader, after the report ID.
constexpr std::array<uint8_t, 8> kEnterIsp = {0xDB, 0x67, 0xF1, 0x0D, 0xAD, 0x89, 0x68, 0xBA};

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

bool isIspKind(SimKind kind) { return kind == SimKind::Isp7500 || kind == SimKind::Isp7B00; }

// "<state>.firmware": what a mouse with a state file runs, kept across starts (the memory image
// holds only the configuration memory): its mode, and the product, version and variant its
// firmware gives it.
struct FirmwareFile {
  bool loader = false;
  uint16_t product = 0;
  int version = 0;
  int variant = 0;
};

std::string firmwareFilePath(const std::string& statePath) { return statePath + ".firmware"; }

std::optional<FirmwareFile> readFirmwareFile(const std::string& statePath) {
  if (statePath.empty()) return std::nullopt;
  std::ifstream in(firmwareFilePath(statePath));
  if (!in) return std::nullopt;
  FirmwareFile file;
  bool mode = false, product = false, version = false, variant = false;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "mode" && (value == "loader" || value == "mouse")) {
      file.loader = value == "loader";
      mode = true;
    } else if (key == "product") {
      const auto n = parseNumber(value);
      if (!n || *n > 0xFFFF) continue;
      file.product = static_cast<uint16_t>(*n);
      product = true;
    } else if (key == "firmware" || key == "variant") {
      const auto n = parseNumber(value);
      if (!n || *n > 255) continue;
      (key == "firmware" ? file.version : file.variant) = static_cast<int>(*n);
      (key == "firmware" ? version : variant) = true;
    }
  }
  // A file without all four lines is not one this simulator wrote: ignored.
  if (!mode || !product || !version || !variant) return std::nullopt;
  return file;
}

// The mouse an ISP kind comes back as (its generation's defaults), or the mouse of a mouse kind
// with the firmware its firmware file names.
DeviceSetup mouseSetupOf(const DeviceSetup& setup) {
  if (isIspKind(setup.kind)) {
    DeviceSetup mouse = defaultSetup(setup.kind == SimKind::Isp7B00 ? SimKind::Long64 : SimKind::Short9);
    mouse.latencyMs = setup.latencyMs;
    return mouse;
  }
  DeviceSetup mouse = setup;
  if (const auto saved = readFirmwareFile(setup.statePath)) {
    const uint16_t lower = setup.kind == SimKind::Long64 ? 0x0E03 : 0x0E01;
    if (saved->product == lower || saved->product == lower + 1) mouse.productId = saved->product;
    mouse.firmwareVersion = saved->version;
    mouse.firmwareVariant = saved->variant;
  }
  return mouse;
}

// The boot loader of the device's chip.
DeviceSetup loaderSetupOf(const DeviceSetup& setup) {
  if (isIspKind(setup.kind)) return setup;
  DeviceSetup loader = defaultSetup(setup.kind == SimKind::Long64 ? SimKind::Isp7B00 : SimKind::Isp7500);
  loader.latencyMs = setup.latencyMs;
  loader.ispUnplugPiece = setup.ispUnplugPiece;
  return loader;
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
      mouse_(mouseSetupOf(setup_)),
      memory_(initialImage(mouse_)),
      firmware_(mouse_, memory_),
      transport_(setup_.busyPolls, setup_.latencyMs) {
  if (!setup_.inputScriptPath.empty()) script_ = loadInputScript(setup_.inputScriptPath);
  const bool ispKind = isIspKind(setup_.kind);
  if (!ispKind) {
    setup_.memoryBytes = mouse_.memoryBytes;  // a state file may have set it
    transport_.unplugAtTransfer(setup_.unplugTransfer);
    if (!setup_.statePath.empty()) {
      stateFile_ = std::make_unique<StateFile>(setup_.statePath);
      stateFile_->adopt(memory_);
    }
  }
  isp_ = std::make_unique<SimIspLoader>(loaderSetupOf(setup_), clock_);
  const uint16_t lower = mouse_.kind == SimKind::Long64 ? 0x0E03 : 0x0E01;
  faces_[0] = mouseFace(lower);
  faces_[1] = mouseFace(static_cast<uint16_t>(lower + 1));
  faces_[kLoaderFace] = loaderFace();
  const auto saved = ispKind ? std::nullopt : readFirmwareFile(setup_.statePath);
  if (ispKind || (saved && saved->loader))
    face_ = kLoaderFace;
  else
    face_ = mouse_.productId == lower ? 0 : 1;
}

SimMouse::Face SimMouse::mouseFace(uint16_t product) const {
  Face face;
  platform::HidInterfaceInfo pointer;
  pointer.vendorId = kSimVendorId;
  pointer.productId = product;
  pointer.interfaceNumber = 0;
  pointer.usagePage = 0x0001;
  pointer.usage = 0x0002;
  pointer.path = interfacePath(product, 0, number_);
  pointer.containerId = "sim" + std::to_string(number_);
  pointer.serialNumber = setup_.serialNumber;
  if (pointer.serialNumber.empty()) {
    char serial[32];
    std::snprintf(serial, sizeof serial, "SIM-%04X-%d", product, number_);
    pointer.serialNumber = serial;
  }
  if (mouse_.kind == SimKind::Short9) {
    pointer.featureReportLength = 9;
    pointer.featureReportIdZero = true;
    face.interfaces.push_back(pointer);
    face.feature = 0;
    // The state and event reports come through a vendor collection of their own, on a second
    // interface, as numbered input reports; it has no feature report.
    platform::HidInterfaceInfo vendor = pointer;
    vendor.interfaceNumber = 1;
    vendor.usagePage = 0xFF23;
    vendor.usage = 0x0001;
    vendor.featureReportLength = 0;
    vendor.featureReportIdZero = false;
    vendor.path = interfacePath(product, 1, number_);
    face.interfaces.push_back(vendor);
    face.input = 1;
  } else {
    pointer.featureReportLength = 0;
    face.interfaces.push_back(pointer);
    platform::HidInterfaceInfo vendor = pointer;
    vendor.interfaceNumber = 1;
    vendor.usagePage = 0xFF18;
    vendor.usage = 0x0001;
    vendor.featureReportLength = 64;
    vendor.featureReportIdZero = false;
    vendor.path = interfacePath(product, 1, number_);
    face.interfaces.push_back(vendor);
    face.feature = 1;
    face.input = 1;
  }
  return face;
}

// The boot loader: one vendor-defined interface whose reports carry no report ID.
SimMouse::Face SimMouse::loaderFace() const {
  Face face;
  platform::HidInterfaceInfo loader;
  loader.vendorId = kIspVendorId;
  loader.productId = isp_->chip().productId;
  loader.interfaceNumber = 0;
  loader.usagePage = 0xFF00;
  loader.usage = 0x0001;
  loader.featureReportLength = static_cast<uint16_t>(isp_->reportLength());
  loader.featureReportIdZero = true;
  loader.path = interfacePath(loader.productId, 0, number_, kIspVendorId);
  loader.containerId = "sim" + std::to_string(number_);
  face.interfaces.push_back(loader);
  return face;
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
  if (face_.load() == kLoaderFace) return;  // a boot loader sends no input reports
  for (auto& [index, weak] : inputs_) {
    if (index != face().input) continue;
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
    isp_->powerOn();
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
  std::function<void(bool, const std::vector<platform::HidInterfaceInfo>&)> listener;
  std::vector<platform::HidInterfaceInfo> left;
  {
    std::lock_guard lock(mutex_);
    listener = plugListener_;
    left = leftBus_;
  }
  if (!listener) return;
  if (change == PlugChange::Switched) {
    listener(false, left);
    listener(true, interfaces());
  } else {
    listener(change == PlugChange::Arrived, interfaces());
  }
}

SimMouse::PlugChange SimMouse::switchFaceLocked(int to) {
  leftBus_ = face().interfaces;
  setPluggedLocked(false);
  face_ = to;
  setPluggedLocked(true);
  return PlugChange::Switched;
}

void SimMouse::enterProgrammingModeLocked(PlugChange& change) {
  change = switchFaceLocked(kLoaderFace);
  writeFirmwareFile();
}

void SimMouse::restartIntoProgramLocked(PlugChange& change) {
  const uint16_t lower = mouse_.kind == SimKind::Long64 ? 0x0E03 : 0x0E01;
  if (const auto record = findVersionRecord(isp_->program())) {
    mouse_.firmwareVersion = record->version;
    mouse_.firmwareVariant = record->variant;
    // The firmware carries the USB identity: a variant of the generation's models names the
    // product the mouse comes back as.
    if (record->variant == 1 || record->variant == 3) mouse_.productId = lower;
    if (record->variant == 2 || record->variant == 4) mouse_.productId = static_cast<uint16_t>(lower + 1);
  }
  firmware_.setIdentity(mouse_.productId, mouse_.firmwareVersion, mouse_.firmwareVariant);
  change = switchFaceLocked(mouse_.productId == lower ? 0 : 1);
  writeFirmwareFile();
}

void SimMouse::writeFirmwareFile() const {
  if (setup_.statePath.empty() || isIspKind(setup_.kind)) return;
  const std::string path = firmwareFilePath(setup_.statePath);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "mode=" << (face_.load() == kLoaderFace ? "loader" : "mouse") << "\n"
        << "product=" << mouse_.productId << "\n"
        << "firmware=" << mouse_.firmwareVersion << "\n"
        << "variant=" << mouse_.firmwareVariant << "\n";
    if (!out.flush()) return;  // the next start then finds the mode the file had before
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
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

void SimMouse::setPlugListener(std::function<void(bool, const std::vector<platform::HidInterfaceInfo>&)> listener) {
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
  const auto effect = isp_->handle(report);
  if (effect == SimIspLoader::Effect::Unplug) {
    // The device drops off the bus in the middle of the transfer.
    ++counts.failedSet;
    transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    if (change == PlugChange::None) change = applyPlugAction(SimTransport::PlugAction::Unplug);
    return false;
  }
  ++counts.setFeature;
  transport_.record(TransferRecord::Kind::SetFeature, true, false, report);
  if (effect == SimIspLoader::Effect::Restart && change == PlugChange::None) restartIntoProgramLocked(change);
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
    if (face_.load() == kLoaderFace) {
      ok = alive && interfaceIndex == face().feature && ispGetFeature(session, report);
      if (!alive) {
        ++counts.failedGet;
        transport_.record(TransferRecord::Kind::GetFeature, false, false, {});
      }
    } else if (!alive || interfaceIndex != face().feature || report.empty() || report[0] != firmware_.reportId() ||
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
    if (face_.load() == kLoaderFace && alive) {
      ok = ispSetFeature(session, report, change);
    } else if (!alive || interfaceIndex != face().feature || transport_.takeSetFailure()) {
      ++counts.failedSet;
      transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    } else if (report.size() != firmware_.reportLength() || report[0] != firmware_.reportId()) {
      // The report does not match the interface's feature report: the system rejects it.
      ++counts.failedSet;
      ++counts.malformed;
      transport_.record(TransferRecord::Kind::SetFeature, false, false, report);
    } else if (std::equal(kEnterIsp.begin(), kEnterIsp.end(), report.begin() + 1)) {
      // The firmware hands over to the boot loader: the mouse leaves the bus and its chip
      // comes back in programming mode.
      ++counts.setFeature;
      transport_.record(TransferRecord::Kind::SetFeature, true, false, report);
      enterProgrammingModeLocked(change);
      ok = true;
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
    if (plugged_ && session == session_ && face_.load() != kLoaderFace) {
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
  if (!plugged_ || session != session_ || interfaceIndex >= face().interfaces.size()) return nullptr;
  auto queue = std::make_shared<InputQueue>();
  inputs_.emplace_back(interfaceIndex, queue);
  if (interfaceIndex == face().input && !script_.empty() && !scriptStarted_) {
    scriptStarted_ = true;
    scriptThread_ = std::thread([this] { playInputScript(); });
  }
  return queue;
}

}  // namespace qkal::sim
