#include "firmware/IspJob.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qkal::firmware {

namespace {

constexpr uint32_t kAccepted = 0xFAFAFAFA;
constexpr uint8_t kReadIdentifier = 0x01;
constexpr uint8_t kUnlock = 0x02;
constexpr uint8_t kPrepare = 0x03;
constexpr uint8_t kErase = 0x04;
constexpr uint8_t kProgramStart = 0x05;
constexpr uint8_t kChecksum = 0x06;
constexpr uint8_t kExit = 0x07;
constexpr uint8_t kWriteOption = 0x08;
constexpr uint8_t kReadOption = 0x09;
constexpr int kEraseSteps = 100;
constexpr int kOptionWriteDelayMs = 50;
constexpr int64_t kLongestSleepMs = 50;  // a stop request is seen within this much of a wait

using Command = std::array<uint8_t, 8>;

Command command(uint8_t code, uint8_t sub, uint32_t parameter) {
  return {code,
          0xAA,
          0x55,
          sub,
          static_cast<uint8_t>(parameter),
          static_cast<uint8_t>(parameter >> 8),
          static_cast<uint8_t>(parameter >> 16),
          static_cast<uint8_t>(parameter >> 24)};
}

uint32_t le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string printed(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

struct StopNow {};

}  // namespace

// One device's sequence. Throws StopNow when the job is asked to stop.
class IspJob::Run {
 public:
  Run(IspJob& job, const IspDevice& device, const FamilyParams& params, int number)
      : job_(job), device_(device), p_(params), number_(number) {}

  IspStatus execute() {
    job_.note(printed("----VID: %.4X  PID: %.4X-----  No. %.3d", job_.vendor_, job_.product_, number_));
    if (!send(kEnterIspBytes)) return IspStatus::EnterIspFailed;
    pause(10);
    const auto id = reply(command(kReadIdentifier, 0, 0), 5);
    if (!id) return IspStatus::IdentifierUnreadable;
    job_.note(printed("Chip ID = %08X", *id));
    if ((*id & 0xFFFF) != p_.identifier) return IspStatus::IdentifierFamily;
    const uint32_t imageId = job_.image_.dword(p_.identifierWord);
    const uint8_t mark = static_cast<uint8_t>(*id >> 24);
    if (p_.family == kFamilySn8f2288) {
      if (*id != imageId) return IspStatus::IdentifierImage;
      if (mark != 0) return IspStatus::Protected;
      return family2();
    }
    if (*id == imageId) {
      if (mark != 0) {
        job_.note("chip already carries this image's identifier; left as it is");
        ++job_.skipped_;
        return IspStatus::Ok;
      }
      return family12();
    }
    if (mark == 0 && (imageId & 0xFFFFFF) == 0) return family12();
    return IspStatus::IdentifierImage;
  }

 private:
  IspStatus family2() {
    if (!accepted(command(kUnlock, 0, passwordParameter()), 5)) return IspStatus::PasswordRejected;
    // The option byte read before the erase decides whether the option words are rewritten.
    const auto optionsBefore = reply(command(kReadOption, 0, 0), 0);
    reply(command(kReadOption, 1, 0), 0);
    if (!accepted(command(kPrepare, 0, 0), 5)) return IspStatus::PrepareFailed;
    if (const auto s = eraseAndCheckBlank(); s != IspStatus::Ok) return s;
    if (const auto s = writePieces(); s != IspStatus::Ok) return s;

    IspStatus soft = IspStatus::Ok;
    std::array<uint32_t, 2> chipOptions{};
    for (uint8_t k = 0; k < 2; ++k) {
      const auto v = reply(command(kReadOption, k, 0), 0);
      if (!v) return IspStatus::OptionWordsFailed;
      chipOptions[k] = *v;
    }
    const uint8_t optionByte = static_cast<uint8_t>(optionsBefore.value_or(chipOptions[0]));
    if (optionByte & p_.optionMask) {
      const std::array<uint32_t, 2> wanted = {job_.image_.dword(p_.optionWord), job_.image_.dword(p_.optionWord + 2)};
      // The chip needs 50 ms after the second option word before its status can be read.
      for (uint8_t k = 0; k < 2; ++k)
        if (!accepted(command(kWriteOption, k, wanted[k]), k == 0 ? 0 : kOptionWriteDelayMs))
          return IspStatus::OptionWordsFailed;
      for (uint8_t k = 0; k < 2; ++k) {
        const auto v = reply(command(kReadOption, k, 0), 0);
        if (!v) return IspStatus::OptionWordsFailed;
        if (*v != wanted[k]) soft = IspStatus::OptionWordsDiffer;
      }
    } else {
      soft = IspStatus::OptionMaskNotSet;
    }
    const auto sum = checksum();
    if (!sum) return IspStatus::ChecksumUnreadable;
    if (*sum != job_.image_.sum(p_.checksumBytes)) return IspStatus::ChecksumDiffers;
    if (!send(command(kExit, 0, 0))) return IspStatus::ExitFailed;
    return soft;
  }

  IspStatus family12() {
    if (!accepted(command(kUnlock, 0, passwordParameter()), 5)) return IspStatus::PasswordRejected;
    if (const auto s = eraseAndCheckBlank(); s != IspStatus::Ok) return s;
    if (const auto s = writePieces(); s != IspStatus::Ok) return s;
    const auto sum = checksum();
    if (!sum || *sum != job_.image_.sum(p_.checksumBytes)) return IspStatus::ChecksumUnreadable;
    for (uint8_t k = 0; k < p_.optionWordCount; ++k)
      if (!reply(command(kReadOption, k, 0), 0)) return IspStatus::OptionWordsUnreadable;
    send(command(kExit, 0, 0));  // the chip restarts; its answer does not matter
    return IspStatus::Ok;
  }

  IspStatus eraseAndCheckBlank() {
    const uint32_t parameter = p_.eraseAddress | static_cast<uint32_t>(p_.eraseParameter) << 16;
    if (!send(command(kErase, 0, parameter))) return IspStatus::EraseFailed;
    for (int k = 1; k <= kEraseSteps; ++k) {
      wait(p_.eraseStepWaitMs);
      job_.setProgress(k / 2);
    }
    std::vector<uint8_t> r;
    if (!get(r) || r[0] != kErase || r[1] != 0xAA || r[2] != 0x55 || r[3] != 0 || le32(&r[4]) != kAccepted)
      return IspStatus::ErasePollFailed;
    const auto sum = checksum();
    if (!sum || *sum != p_.blankChecksum) return IspStatus::NotBlank;
    return IspStatus::Ok;
  }

  IspStatus writePieces() {
    const uint32_t start = p_.programStartWord() | static_cast<uint32_t>(p_.pieceCount) << 16;
    if (!accepted(command(kProgramStart, 0, start), 5)) return IspStatus::ProgramStartFailed;
    const auto& body = job_.image_.body;
    const int waits = p_.family == kFamilySn8f22e88b ? 3 : 1;
    for (size_t i = 0; i < p_.pieceCount; ++i) {
      const size_t offset = p_.pieceOffset + i * p_.pieceSize;
      if (offset + p_.pieceSize > body.size()) return IspStatus::PieceFailed;
      if (!send(std::span(body).subspan(offset, p_.pieceSize))) return IspStatus::PieceFailed;
      for (int w = 0; w < waits; ++w) wait(p_.pieceWaitMs);
      // Held below 100 until the chip is verified: 100 means the job succeeded.
      job_.setProgress(static_cast<int>(50 + (100 * i / p_.pieceCount) / 2));
    }
    return IspStatus::Ok;
  }

  std::optional<uint16_t> checksum() {
    std::vector<uint8_t> r;
    if (!exchange(command(kChecksum, 0, 0), 150, r)) return std::nullopt;
    if (r[4] != 0xFA || r[5] != 0xFA) return std::nullopt;
    return static_cast<uint16_t>(r[6] | r[7] << 8);
  }

  uint32_t passwordParameter() const { return le32(job_.password_.data()); }

  // --- transport ---

  void checkStop() const {
    if (job_.stopRequested_.load()) throw StopNow{};
  }

  // Sleeps on the job's clock in slices, watching for a stop request.
  void pause(int64_t ms) {
    checkStop();
    while (ms > 0) {
      const int64_t slice = std::min(ms, kLongestSleepMs);
      job_.clock_.sleepMs(slice);
      ms -= slice;
      checkStop();
    }
  }
  // A wait of the sequences: t ms and the 4 ms the chip's timer needs on top.
  void wait(int t) { pause(t + 4); }
  // The delay of a command before its reply is read: slept (from 5 ms on), then waited out again.
  void commandDelay(int d) {
    if (d >= 5) pause(d);
    pause(d);
  }

  bool send(std::span<const uint8_t> bytes) {
    checkStop();
    std::vector<uint8_t> report(device_.featureReportLength, 0);
    if (bytes.size() + 1 > report.size()) return false;
    std::copy(bytes.begin(), bytes.end(), report.begin() + 1);
    auto handle = job_.backend_.open(device_.path);
    if (!handle) return false;
    ++job_.transfers_;
    return handle->setFeature(report);
  }

  // Reads one report; `out` gets the bytes after the report ID (at least 8).
  bool get(std::vector<uint8_t>& out) {
    checkStop();
    std::vector<uint8_t> report(device_.featureReportLength, 0);
    auto handle = job_.backend_.open(device_.path);
    if (!handle) return false;
    ++job_.transfers_;
    if (!handle->getFeature(report)) return false;
    out.assign(report.begin() + 1, report.end());
    return out.size() >= 8;
  }

  // Sends an 8-byte command, waits its delay and reads the reply, whose first four bytes must
  // repeat the command's.
  bool exchange(const Command& c, int delayMs, std::vector<uint8_t>& r) {
    if (!send(c)) return false;
    commandDelay(delayMs);
    if (!get(r)) return false;
    return std::equal(c.begin(), c.begin() + 4, r.begin());
  }

  std::optional<uint32_t> reply(const Command& c, int delayMs) {
    std::vector<uint8_t> r;
    if (!exchange(c, delayMs, r)) return std::nullopt;
    return le32(&r[4]);
  }

  bool accepted(const Command& c, int delayMs) { return reply(c, delayMs) == kAccepted; }

  IspJob& job_;
  const IspDevice& device_;
  const FamilyParams& p_;
  int number_;
};

IspJob::IspJob(platform::HidBackend& backend, platform::Clock& clock) : backend_(backend), clock_(clock) {}

IspJob::~IspJob() {
  stop();
  password_.fill(0);
}

bool IspJob::setPassword(std::string_view text) {
  joinWorker();
  passwordValid_ = false;
  password_.fill(0);
  if (text.empty()) {
    message_ = kPasswordMissing;
  } else if (text.size() < 8) {
    message_ = kPasswordLength;
  } else if (!std::all_of(text.begin(), text.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
    message_ = kPasswordDigits;
  } else {
    for (size_t k = 0; k < 4; ++k)
      password_[k] = static_cast<uint8_t>((text[2 * k] - '0') << 4 | (text[2 * k + 1] - '0'));
    passwordValid_ = true;
    message_.clear();
    return true;
  }
  refuse(IspStatus::PasswordInvalid);
  return false;
}

bool IspJob::setChip(std::string_view name) {
  joinWorker();
  const auto family = chipFamily(name);
  if (!family) {
    family_ = -1;
    chip_.clear();
    refuse(IspStatus::UnknownChip);
    return false;
  }
  chip_ = std::string(name);
  if (chip_.back() != ' ') chip_.push_back(' ');
  family_ = *family;
  devices_.clear();  // the report length a device must have depends on the family
  imageLoaded_ = false;
  return true;
}

bool IspJob::setVendorId(uint16_t vendor) {
  joinWorker();
  devices_.clear();
  vendor_ = vendor;
  if (vendor == 0) refuse(IspStatus::VendorIdZero);
  return vendor != 0;
}

bool IspJob::setProductId(uint16_t product) {
  joinWorker();
  devices_.clear();
  product_ = product;
  if (product == 0) refuse(IspStatus::ProductIdZero);
  return product != 0;
}

int IspJob::findDevices(uint16_t vendor, uint16_t product) {
  stop();
  if (!devices_.empty()) return static_cast<int>(devices_.size());
  if (vendor == 0 || product == 0 || family_ < 0) return 0;
  const size_t wanted = featureReportLengthFor(family_);
  note(printed("SNX_Find_HID = VID:%04x, PID:%04x", vendor, product));
  for (const auto& info : backend_.enumerate()) {
    if (devices_.size() == kMaxIspDevices) break;
    if (info.vendorId != vendor || info.productId != product) continue;
    // Of a composite USB device only the first interface is the boot loader's.
    if (info.interfaceNumber > 0) continue;
    auto handle = backend_.open(info.path);
    if (!handle) continue;
    const auto& caps = handle->info();
    note("Enum Device Path : " + info.path);
    note(printed("FeatureReportByteLength : %d", caps.featureReportLength));
    if (caps.featureReportLength != wanted || !caps.featureReportIdZero) continue;
    devices_.push_back({info.path, caps.featureReportLength});
  }
  return static_cast<int>(devices_.size());
}

bool IspJob::setImage(std::span<const uint8_t> image) {
  joinWorker();
  imageLoaded_ = false;
  if (image.size() > kImageHeaderSize && family_ < 0) {
    refuse(IspStatus::UnknownChip);
    return false;
  }
  // A synthetic test image is refused here unless the boot loader is a simulated one.
  const IspStatus s = checkImageFor(image, chip_.empty() ? std::string_view(" ") : chip_, backend_.simulated(), image_);
  if (s != IspStatus::Ok) {
    refuse(s);
    return false;
  }
  imageLoaded_ = true;
  return true;
}

IspStatus IspJob::start() {
  stop();
  status_ = 0;
  progress_ = 0;
  finished_ = false;
  skipped_ = 0;
  transfers_ = 0;
  elapsedMs_ = 0;
  {
    std::lock_guard lock(mutex_);
    log_.clear();
  }
  if (!passwordValid_) return refuse(IspStatus::PasswordInvalid);
  clock_.sleepMs(200);
  if (findDevices(vendor_, product_) == 0) return refuse(IspStatus::NoDevice);
  // Every family needs its chip and image: a job without an image would write nothing sound.
  if (family_ < 0) return refuse(IspStatus::UnknownChip);
  if (!imageLoaded_) return refuse(IspStatus::NoImage);
  uint32_t mask = 0;
  for (size_t i = 0; i < devices_.size(); ++i) mask |= 1u << i;
  stopRequested_ = false;
  thread_ = std::thread([this, mask] { worker(mask); });
  return IspStatus::Ok;
}

void IspJob::worker(uint32_t mask) {
  const int64_t began = clock_.nowMs();
  const FamilyParams* params = familyParams(family_);
  try {
    for (size_t i = 0; i < devices_.size() && params; ++i) {
      if (!(mask & 1u << i)) continue;
      setProgress(0);
      const IspStatus s = Run(*this, devices_[i], *params, static_cast<int>(i)).execute();
      // Option words left as they were (24) is a notice: the program memory is verified.
      if (s != IspStatus::Ok) fail(s);
      if (s != IspStatus::Ok && s != IspStatus::OptionMaskNotSet) break;
      setProgress(100);
      for (int64_t left = 500; left > 0; left -= kLongestSleepMs) {
        if (stopRequested_.load()) throw StopNow{};
        clock_.sleepMs(std::min(left, kLongestSleepMs));
      }
    }
  } catch (const StopNow&) {
    fail(IspStatus::Stopped);
  }
  const int64_t elapsed = clock_.nowMs() - began;
  elapsedMs_ = elapsed;
  note(printed("Total Time = %.1f sec", static_cast<double>(elapsed) / 1000.0));
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

void IspJob::stop() {
  if (thread_.joinable()) stopRequested_ = true;
  joinWorker();
}

void IspJob::joinWorker() {
  if (thread_.joinable()) {
    stopRequested_ = true;
    thread_.join();
  }
  stopRequested_ = false;
}

IspStatus IspJob::refuse(IspStatus status) {
  status_ = static_cast<uint16_t>(status);
  return status;
}

void IspJob::fail(IspStatus status) {
  uint16_t expected = 0;
  status_.compare_exchange_strong(expected, static_cast<uint16_t>(status));
}

void IspJob::setProgress(int value) {
  {
    std::lock_guard lock(mutex_);
    progress_ = value;
  }
  changed_.notify_all();
}

void IspJob::note(std::string line) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(line));
}

std::vector<std::string> IspJob::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int IspJob::waitForProgress(int seen, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return finished_.load() || progress_.load() != seen; });
  return progress_.load();
}

bool IspJob::waitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return finished_.load(); });
}

}  // namespace qkal::firmware
