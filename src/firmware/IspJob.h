#pragma once
// One in-system-programming job: finds the microcontroller's boot loader among the HID devices,
// then, on a worker thread, identifies the chip, unlocks it with its password, erases it, writes
// the firmware image piece by piece and verifies it. The caller configures the job, starts it
// and polls progress, status and the finished flag (or waits for them).
//
// Every exchange opens the device anew, makes one set-feature or get-feature call with report
// ID 0 and closes it. Every wait goes through the injected Clock, so a whole run takes no real
// time on a VirtualClock. stop() (also called by the destructor, by findDevices() and by every
// setter while a job runs) ends the worker cooperatively: it notices the request before its
// next exchange or within 50 ms of a wait, and the job ends with IspStatus::Stopped.
//
// The password is kept only as its four packed-BCD bytes; it is never logged.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "firmware/FirmwareImage.h"
#include "firmware/IspChips.h"
#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"

namespace qkal::firmware {

inline constexpr size_t kMaxIspDevices = 8;

// Messages of setPassword().
inline constexpr std::string_view kPasswordMissing = "Password should be entered!!";
inline constexpr std::string_view kPasswordLength = "Password should be 8 characters!!";
inline constexpr std::string_view kPasswordDigits = "Only 0 ~ 9 can be filled!!";

struct IspDevice {
  std::string path;
  uint16_t featureReportLength = 0;
};

class IspJob {
 public:
  IspJob(platform::HidBackend& backend, platform::Clock& clock);
  ~IspJob();
  IspJob(const IspJob&) = delete;
  IspJob& operator=(const IspJob&) = delete;

  // --- configuration (each returns true on success, otherwise sets status() and, for the
  // password, message()) ---
  // At least 8 characters, the first 8 digits 0..9; they become four packed-BCD bytes.
  bool setPassword(std::string_view text);
  const std::string& message() const { return message_; }
  bool setChip(std::string_view name);
  bool setVendorId(uint16_t vendor);
  bool setProductId(uint16_t product);
  // The number of boot-loader devices of that vendor and product (found earlier, or searched
  // now); 0 when there is none. At most kMaxIspDevices.
  int findDevices(uint16_t vendor, uint16_t product);
  // Checks the whole image (header and body) against the selected chip; see prepareImage(). A
  // synthetic test image is refused (SyntheticImage) unless the backend is the simulator's.
  bool setImage(std::span<const uint8_t> image);

  // Starts the worker thread: Ok when it runs, otherwise the status that prevented it.
  IspStatus start();
  // Asks a running worker to end and waits for it.
  void stop();

  // --- while and after running (any thread) ---
  int progress() const { return progress_.load(); }
  IspStatus status() const { return static_cast<IspStatus>(status_.load()); }
  bool finished() const { return finished_.load(); }
  // Waits in real time until the progress differs from `seen` or the job has finished, or the
  // time-out passes; returns the progress then.
  int waitForProgress(int seen, std::chrono::milliseconds timeout);
  // Waits in real time for the finished flag; false on time-out.
  bool waitFinished(std::chrono::milliseconds timeout);

  const std::vector<IspDevice>& devices() const { return devices_; }
  // Devices whose chip already held this image's identifier with a sub-model mark and were left
  // as they were (family 12).
  int skippedDevices() const { return skipped_.load(); }
  // Feature transfers (set and get) made by the last run.
  uint64_t transfers() const { return transfers_.load(); }
  // Clock milliseconds from the worker's start to its end (0 before it ends).
  int64_t elapsedMs() const { return elapsedMs_.load(); }
  // Diagnostic lines of the last search and run (never a password).
  std::vector<std::string> log() const;

 private:
  class Run;
  friend class Run;
  void worker(uint32_t mask);
  void note(std::string line);
  IspStatus refuse(IspStatus status);  // a set-up call failed: the status is this one
  void fail(IspStatus status);         // the worker failed: kept unless an earlier failure is
  void setProgress(int value);
  void joinWorker();

  platform::HidBackend& backend_;
  platform::Clock& clock_;

  std::string message_;
  bool passwordValid_ = false;
  std::array<uint8_t, 4> password_{};
  std::string chip_;  // with its trailing blank
  int family_ = -1;
  uint16_t vendor_ = 0;
  uint16_t product_ = 0;
  std::vector<IspDevice> devices_;
  bool imageLoaded_ = false;
  PreparedImage image_;

  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<uint16_t> status_{0};
  std::atomic<int> progress_{0};
  std::atomic<bool> finished_{false};
  std::atomic<int> skipped_{0};
  std::atomic<uint64_t> transfers_{0};
  std::atomic<int64_t> elapsedMs_{0};

  mutable std::mutex mutex_;  // log_, and the condition below
  std::condition_variable changed_;
  std::vector<std::string> log_;
};

}  // namespace qkal::firmware
