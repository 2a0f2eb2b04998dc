#pragma once
// What one simulated device is: its kind, identity, memory and transport behaviour, and the
// parser of the device string given with --simulate=DEVICES or QKAL_SIMULATE:
//   DEVICES = DEVICE *(";" DEVICE)
//   DEVICE  = KIND [":" OPTION *("," OPTION)]
//   KIND    = short9 | long64 | isp7500 | isp7b00
//   OPTION  = product=N | firmware=N | variant=N | model=N | maxdpi=N | runmode=N
//           | revision=N (long64 only) | memory=BYTES | state=PATH | latency=MS | busy=N
//           | input=PATH (timed changes made on the mouse, sent as input reports; see
//             InputScript.h)
//           | unplug=N (the mouse leaves the bus when feature transfer N of this run starts,
//             counted from 1; that transfer fails)
//           | serial=TEXT (the serial number, 1 to 126 printable ASCII characters without
//             spaces; default SIM-<product in hex>-<device number from 0>, e.g. SIM-0E03-1)
//           | ispunplug=PIECE (once the mouse is in programming mode, its boot loader leaves the
//             bus when that data piece arrives, once; see below)
//   ISP kinds (the boot loader of a mouse in programming mode) take latency=MS and
//             password=DIGITS (the chip's; default: the one in firmware.ini beside the program)
//           | chipid=N (identifier answered) | corrupt=PIECE (that data piece is stored with a
//             flipped bit) | unplug=PIECE (the device leaves the bus when that piece arrives,
//             once);
//             pieces are counted from 1.
// A mouse enters programming mode when it receives the enter-ISP request on its feature
// interface: it comes back as the boot loader of its chip (short9: isp7500, long64: isp7b00).
// After a complete programming, the exit request restarts it as a mouse reporting the firmware
// version and variant of the programmed image (SyntheticFirmware.h), with the product of that
// variant (1 and 3: the lower product, 2 and 4: the higher); an ISP kind comes back as its
// generation's mouse (isp7500: short9, isp7b00: long64). With
// state=PATH, "PATH.firmware" keeps the mode, version and variant for the next start: a mouse
// left in programming mode (a run cut off mid-write) starts as its boot loader again.
// Numbers are decimal or 0x-prefixed hexadecimal.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::sim {

// A device string or a device description that cannot be used; the message is one line.
struct SimSetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class SimKind { Short9, Long64, Isp7500, Isp7B00 };

// The kind's keyword in device strings ("short9", "long64", "isp7500", "isp7b00").
std::string_view kindName(SimKind kind);

// One factory default assignment of a button: function, parameter 1, 2, 3.
struct FactoryButton {
  uint8_t function = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  uint8_t p3 = 0;
};

inline constexpr uint32_t kMinMemoryBytes = 2048;
inline constexpr uint32_t kMaxMemoryBytes = 65536;
inline constexpr uint32_t kDefaultMemoryBytes = 8192;
inline constexpr size_t kMaxSimDevices = 16;

struct DeviceSetup {
  SimKind kind = SimKind::Short9;
  uint16_t productId = 0x0E01;
  int protocolRevision = 0;  // 0 on short9, 1 or more on long64
  int firmwareVersion = 36;
  int firmwareVariant = 1;
  int modelType = 11;
  int maxDpiStep = 64;
  int runMode = 3;
  uint32_t memoryBytes = kDefaultMemoryBytes;
  bool memoryGiven = false;     // memory= was given; otherwise a state file may set the size
  std::string statePath;        // raw memory image; empty: the memory lives only in the process
  int latencyMs = 0;            // charged to the clock per feature transfer and string read
  int busyPolls = 0;            // get-feature calls that read busy after each request
  std::string inputScriptPath;  // input=PATH; empty: no scripted input reports
  uint64_t unplugTransfer = 0;  // mice: the feature transfer at which the mouse unplugs (0: never)
  std::string serialNumber;     // mice: serial=TEXT; empty: the default of the device's number
  int profileCount = 5;         // answered by the counts request / factory table byte 12
  int levelCount = 4;           // factory table byte 13
  // ISP kinds only.
  std::string ispPassword;  // empty: the password of firmware.ini
  uint32_t ispChipId = 0;
  bool ispChipIdGiven = false;
  uint32_t ispCorruptPiece = 0;  // 0: none
  uint32_t ispUnplugPiece = 0;   // 0: none (mice: ispunplug=, for their boot loader)
  // Factory default buttons (16 on short9, 24 on long64); empty: the generation's defaults.
  std::span<const FactoryButton> factoryButtons;
};

// The defaults of a kind: short9 = product 0x0E01, firmware 36, variant 1, model 11;
// long64 = product 0x0E03, revision 1, firmware 12, variant 3, model 11; both maxdpi 64,
// memory 8192, run mode 3.
DeviceSetup defaultSetup(SimKind kind);

// Parses a device string. Throws SimSetupError naming the device and the fault for an empty
// string or device, an unknown kind or option, a repeated option, a malformed or
// out-of-range value, or a kind that is not available.
std::vector<DeviceSetup> parseDevices(std::string_view text);

}  // namespace qkal::sim
