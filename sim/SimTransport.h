#pragma once
// The USB side of a simulated mouse: transfer numbering, the busy bit, latency, injected
// faults and the transfer log. Decides what happens to each transfer; SimMouse applies it
// under its lock.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace qkal::sim {

struct TransferCounts {
  uint64_t transfers = 0;   // feature transfers attempted (get and set), also on dead handles
  uint64_t getFeature = 0;  // get-feature calls that returned a report
  uint64_t setFeature = 0;  // set-feature calls the firmware received
  uint64_t failedGet = 0;   // get-feature calls that failed (fault, unplugged, wrong report)
  uint64_t failedSet = 0;
  uint64_t busyReads = 0;    // reports returned with the busy bit
  uint64_t earlyReads = 0;   // reads before the last request's reply was ready (answered busy
                             // with the earlier reply; the boot loader: the earlier reply)
  uint64_t malformed = 0;    // requests ignored for a wrong checksum, length or constant byte
  uint64_t rejected = 0;     // requests answered with Unknown, BadArgument or NotReady
  uint64_t stringReads = 0;  // indexed string reads
};

struct TransferRecord {
  enum class Kind { GetFeature, SetFeature, String };
  Kind kind = Kind::GetFeature;
  uint64_t number = 0;  // transfer number (strings: 0)
  bool ok = false;
  bool busy = false;
  std::vector<uint8_t> bytes;  // the report as sent or returned (strings: the index)
};

class SimTransport {
 public:
  explicit SimTransport(int busyPolls, int latencyMs);

  // --- faults ---
  // The first n get-feature calls after each request (and after plug-in) read busy.
  void setBusyPolls(int n);
  // The next n get-feature calls read busy (once).
  void busyFor(int n) { busyLeft_ += n > 0 ? n : 0; }
  void setBusyForever(bool on) { busyForever_ = on; }
  // The next n get-feature / set-feature calls fail; n < 0: every one until reset with 0.
  void failGetFeature(int n) { failGets_ = n; }
  void failSetFeature(int n) { failSets_ = n; }
  // Armed now, applied when the next request arrives: the next n get-feature calls after it
  // fail (no reply) or read busy; n < 0 for failures: until failGetFeature(0).
  void failRepliesAfterNextRequest(int n) { pendingFailGets_ = n; }
  void busyAfterNextRequest(int n) { pendingBusy_ = n > 0 ? n : 0; }
  // The device unplugs itself when transfer number n starts (that transfer fails).
  void unplugAtTransfer(uint64_t n) { unplugAt_ = n; }
  // An unplugged device comes back when transfer number n starts (counted also on handles
  // opened before the removal, which stay dead).
  void replugAtTransfer(uint64_t n) { replugAt_ = n; }
  void setLatencyMs(int ms) { latencyMs_ = ms > 0 ? ms : 0; }
  int latencyMs() const { return latencyMs_; }

  // --- decisions ---
  enum class PlugAction { None, Unplug, Replug };
  // Numbers the next transfer and says whether it unplugs or replugs the device.
  PlugAction beginTransfer();
  uint64_t currentTransfer() const { return counts_.transfers; }
  bool takeGetFailure() { return take(failGets_); }
  bool takeSetFailure() { return take(failSets_); }
  bool takeBusy();
  void requestReceived();
  void pluggedIn() { busyLeft_ = busyPolls_; }

  // --- log ---
  TransferCounts& counts() { return counts_; }
  const TransferCounts& counts() const { return counts_; }
  void record(TransferRecord::Kind kind, bool ok, bool busy, std::span<const uint8_t> bytes);
  std::vector<TransferRecord> log() const { return {log_.begin(), log_.end()}; }
  // Empties the log and zeroes the counts (transfer numbers start again at 1).
  void clearLog();
  // Keeps at most n records (0: none, for benchmarks); the counts are always kept.
  void setLogLimit(size_t n);

 private:
  static bool take(int& n) {
    if (n == 0) return false;
    if (n > 0) --n;
    return true;
  }

  int busyPolls_ = 0;
  int busyLeft_ = 0;
  bool busyForever_ = false;
  int failGets_ = 0;
  int failSets_ = 0;
  int pendingFailGets_ = 0;
  int pendingBusy_ = 0;
  uint64_t unplugAt_ = 0;
  uint64_t replugAt_ = 0;
  int latencyMs_ = 0;
  TransferCounts counts_;
  std::deque<TransferRecord> log_;
  size_t logLimit_ = 4096;
};

}  // namespace qkal::sim
