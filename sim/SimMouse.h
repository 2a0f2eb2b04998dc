#pragma once
// One simulated mouse: configuration memory, firmware and transport behind its HID
// interfaces. Every public call is thread-safe; the transfer calls take the mouse's lock for
// one report at a time, so exchanges of two threads interleave report by report as on the
// real bus.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/hid/HidBackend.h"
#include "sim/DeviceSetup.h"
#include "sim/InputScript.h"
#include "sim/SimFirmware.h"
#include "sim/SimInput.h"
#include "sim/SimIspLoader.h"
#include "sim/SimMemory.h"
#include "sim/SimTransport.h"

namespace qkal::sim {

inline constexpr uint16_t kSimVendorId = 0x5A17;

class SimMouse {
 public:
  // Builds the mouse; with a state path, loads the memory image from it or creates it from
  // the factory configuration. Throws SimSetupError for a kind that cannot be simulated, a
  // state file that cannot be used or an input file (input=PATH) that cannot be read. With an
  // input file, its steps are played in real time from the first opening of the input
  // interface's stream, once. `number` makes the interface paths unique.
  SimMouse(const DeviceSetup& setup, int number, platform::Clock& clock);
  // Writes the memory image back to the state file (errors are swallowed here; call
  // saveState() to see them).
  ~SimMouse();
  SimMouse(const SimMouse&) = delete;
  SimMouse& operator=(const SimMouse&) = delete;

  // The device as the device string gave it (a firmware upgrade changes what the mouse reports,
  // not this).
  const DeviceSetup& setup() const { return setup_; }
  int number() const { return number_; }
  // The interfaces the device presents now. short9: mi_00 (mouse collection with the 9-byte
  // feature report) and mi_01 (vendor page 0xFF23, input reports only); long64: mi_00 (pointer,
  // no feature report) and mi_01 (vendor page 0xFF18, feature and input reports). All share one
  // containerId. In programming mode: the boot loader's one interface (vendor 0x0C45).
  const std::vector<platform::HidInterfaceInfo>& interfaces() const { return face().interfaces; }
  // The interface that carries feature reports.
  const platform::HidInterfaceInfo& featureInterface() const { return face().interfaces[face().feature]; }
  const std::string& path() const { return featureInterface().path; }
  // The interface that carries the state and event input reports.
  const platform::HidInterfaceInfo& inputInterface() const { return face().interfaces[face().input]; }
  const std::string& inputPath() const { return inputInterface().path; }
  bool plugged() const;

  // --- changes made on the mouse (ignored while unplugged) ---
  // Each sends a state report; level and profile changes persist in memory.
  void pressDpiButton();         // next level, wrapping at the level count
  void pressProfileButton();     // next profile not marked as skipped
  void setLevel(int level);      // 0..4
  void setProfile(int profile);  // 0..4
  void setScrollMode(bool on);
  // Long64: sets or clears the mode bit (e.g. to let a host meet a device that left the mode).
  void setModeBit(bool on);
  // A lift reading during calibration (while calibrating: becomes the live lift value).
  void liftReading(uint16_t value);
  void sendStateReport();
  // Event reports: tilt steps (signed, byte 9) and the held-state bit (byte 2).
  void tiltWheel(int steps);
  void setHeld(bool held);

  // --- inspection ---
  std::vector<uint8_t> memory() const;
  uint8_t peek(uint32_t address) const;
  void poke(uint32_t address, std::span<const uint8_t> data);
  LiveState live() const;
  std::array<uint8_t, kFactoryTableSize> factoryTable() const;
  std::vector<uint8_t> stateReport() const;

  // --- programming mode ---
  // The ISP kinds start in it. A mouse enters it when its feature interface receives the
  // enter-ISP request (DB 67 F1 0D AD 89 68 BA after the report ID): it leaves the bus and comes
  // back as the boot loader of its chip (isp7500 for short9, isp7b00 for long64). The exit request
  // after a complete programming restarts the chip into its program: the device leaves the bus and
  // comes back as a mouse of its generation that reports the version record of the programmed
  // image (SyntheticFirmware.h; the variant also picks the product). With a state file,
  // "<state>.firmware" keeps the mode, version and variant for the next start.
  struct IspState {
    std::vector<uint8_t> program;  // the chip's program memory
    std::array<uint32_t, 4> optionWords{};
    bool exited = false;  // the exit request arrived
    int unlockFailures = 0;
    size_t piecesWritten = 0;
    uint64_t earlyReads = 0;  // replies read before the boot loader's wait had passed
  };
  bool inProgrammingMode() const { return face_.load() == kLoaderFace; }
  // The boot loader's state (every device has one; a mouse's is in use once it entered
  // programming mode).
  IspState ispState() const;

  // --- transport: faults, latency, counts and log (see SimTransport) ---
  void setBusyPolls(int n);
  void busyFor(int n);
  void setBusyForever(bool on);
  void failGetFeature(int n);
  void failSetFeature(int n);
  void failRepliesAfterNextRequest(int n);
  void busyAfterNextRequest(int n);
  void unplugAtTransfer(uint64_t n);
  void replugAtTransfer(uint64_t n);
  void setLatencyMs(int ms);
  void setLogLimit(size_t n);
  TransferCounts counts() const;
  std::vector<TransferRecord> log() const;
  // The set-feature requests the firmware received (accepted or not), in order.
  std::vector<std::vector<uint8_t>> requests() const;
  void clearLog();

  // --- plugging ---
  void unplug();
  void replug();
  // Called (outside the mouse's lock) whenever interfaces leave the bus or arrive: unplugged,
  // plugged in, or switched between the mouse and its boot loader (old ones leave, new arrive).
  void setPlugListener(
      std::function<void(bool plugged, const std::vector<platform::HidInterfaceInfo>& interfaces)> listener);

  // Writes the memory image to the state file, if there is one. Throws SimSetupError.
  void saveState() const;

  // --- for the backend's handles: `session` is the value of session() at open; a handle
  // of an earlier session (before an unplug) fails every call. ---
  uint64_t session() const;
  bool getFeature(size_t interfaceIndex, uint64_t session, std::span<uint8_t> report);
  bool setFeature(size_t interfaceIndex, uint64_t session, std::span<const uint8_t> report);
  std::optional<std::vector<uint8_t>> indexedString(uint64_t session, int index, size_t maxBytes);
  // A new input stream of an interface; nullptr when the session is over.
  std::shared_ptr<InputQueue> openInput(size_t interfaceIndex, uint64_t session);

 private:
  enum class PlugChange { None, Removed, Arrived, Switched };
  struct Face {
    std::vector<platform::HidInterfaceInfo> interfaces;
    size_t feature = 0;
    size_t input = 0;
  };
  static constexpr int kLoaderFace = 2;  // faces 0 and 1: the mouse with its generation's lower and higher product
  const Face& face() const { return faces_[static_cast<size_t>(face_.load())]; }
  Face mouseFace(uint16_t product) const;
  Face loaderFace() const;
  // Leaves the bus with the present face and comes back with face `to`.
  PlugChange switchFaceLocked(int to);
  void enterProgrammingModeLocked(PlugChange& change);
  void restartIntoProgramLocked(PlugChange& change);
  void writeFirmwareFile() const;                               // mutex_ held
  PlugChange applyPlugAction(SimTransport::PlugAction action);  // mutex_ held
  void setPluggedLocked(bool plugged);
  void sendLocked(std::vector<uint8_t> report);
  void notify(PlugChange change);
  void playInputScript();                      // the script thread
  void applyInputStep(const InputStep& step);  // mutex_ held
  void chargeLatency();
  bool ispGetFeature(uint64_t session, std::span<uint8_t> report);  // mutex_ held
  bool ispSetFeature(uint64_t session, std::span<const uint8_t> report, PlugChange& change);

  DeviceSetup setup_;
  int number_;
  platform::Clock& clock_;
  // What the mouse personality reports (for an ISP kind: its generation's defaults); mutex_ held
  // after construction.
  DeviceSetup mouse_;
  std::array<Face, 3> faces_;  // never change after construction
  std::atomic<int> face_{0};
  std::vector<platform::HidInterfaceInfo> leftBus_;  // the interfaces of the last switch, for notify()

  mutable std::mutex mutex_;
  SimMemory memory_;
  SimFirmware firmware_;
  SimTransport transport_;
  std::unique_ptr<SimIspLoader> isp_;  // the boot loader of the device's chip
  // The reply of the last request is ready at readyAt_ (clock ms); until then a read gets
  // earlierReply_ with the busy bit.
  int64_t readyAt_ = 0;
  std::vector<uint8_t> earlierReply_;
  bool plugged_ = true;
  uint64_t session_ = 1;
  std::vector<std::pair<size_t, std::weak_ptr<InputQueue>>> inputs_;  // interface index, stream
  std::function<void(bool, const std::vector<platform::HidInterfaceInfo>&)> plugListener_;
  // Scripted input reports (input=PATH): played by scriptThread_, which waits on scriptWake_.
  std::vector<InputStep> script_;
  bool scriptStarted_ = false;  // mutex_ held
  bool stopping_ = false;       // mutex_ held
  std::condition_variable scriptWake_;
  std::thread scriptThread_;
  // With a state file, the memory is shared with every process that simulates the same mouse:
  // each request is handled with the file locked, on the image the file holds, and its changes
  // are in the file before the lock is released.
  class StateFile;
  std::unique_ptr<StateFile> stateFile_;
};

}  // namespace qkal::sim
