#include "sim/DeviceSetup.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/Hex.h"

namespace qkal::sim {

std::string_view kindName(SimKind kind) {
  switch (kind) {
    case SimKind::Short9:
      return "short9";
    case SimKind::Long64:
      return "long64";
    case SimKind::Isp7500:
      return "isp7500";
    case SimKind::Isp7B00:
      return "isp7b00";
  }
  return "?";
}

DeviceSetup defaultSetup(SimKind kind) {
  DeviceSetup setup;
  setup.kind = kind;
  switch (kind) {
    case SimKind::Short9:
      break;
    case SimKind::Long64:
      setup.productId = 0x0E03;
      setup.protocolRevision = 1;
      setup.firmwareVersion = 12;
      setup.firmwareVariant = 3;
      break;
    case SimKind::Isp7500:
      setup.productId = 0x7500;
      break;
    case SimKind::Isp7B00:
      setup.productId = 0x7B00;
      break;
  }
  return setup;
}

namespace {

constexpr std::array<SimKind, 4> kKinds = {SimKind::Short9, SimKind::Long64, SimKind::Isp7500, SimKind::Isp7B00};

// Quotes user text for an error message: printable ASCII as is, everything else as \xNN, so
// the message stays on one line whatever the input holds.
std::string quoted(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  const size_t limit = 60;  // characters of output
  size_t i = 0;
  for (; i < text.size() && out.size() <= limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0F]);
    }
  }
  if (i < text.size()) out += "...";
  out += '"';
  return out;
}

class DeviceParser {
 public:
  DeviceParser(std::string_view text, size_t number) : text_(text), number_(number) {}

  DeviceSetup parse() {
    if (text_.empty()) fail("empty device (expected short9 or long64)");
    const size_t colon = text_.find(':');
    const std::string_view kindText = text_.substr(0, colon);
    std::optional<SimKind> kind;
    for (SimKind k : kKinds)
      if (kindName(k) == kindText) kind = k;
    if (!kind) fail("unknown device kind " + quoted(kindText) + " (expected short9, long64, isp7500 or isp7b00)");
    setup_ = defaultSetup(*kind);
    if (colon == std::string_view::npos) return setup_;

    std::string_view rest = text_.substr(colon + 1);
    if (rest.empty()) fail("empty option list after \":\"");
    for (;;) {
      const size_t comma = rest.find(',');
      option(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return setup_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw SimSetupError("simulated device " + std::to_string(number_) + " " + quoted(text_) + ": " + what);
  }

  uint64_t number(std::string_view name, std::string_view value, uint64_t min, uint64_t max) const {
    const auto n = parseNumber(value);
    if (!n) fail("option " + std::string(name) + ": " + quoted(value) + " is not a number");
    if (*n < min || *n > max)
      fail("option " + std::string(name) + ": " + quoted(value) + " is out of range " + std::to_string(min) + ".." +
           std::to_string(max));
    return *n;
  }

  void option(std::string_view text) {
    if (text.empty()) fail("empty option");
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) fail("option " + quoted(text) + " needs a value (name=value)");
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (value.empty()) fail("option " + quoted(name) + " has an empty value");
    for (const auto& seen : seen_)
      if (seen == name) fail("option " + quoted(name) + " is given twice");
    seen_.emplace_back(name);

    const bool long64 = setup_.kind == SimKind::Long64;
    const bool isp = setup_.kind == SimKind::Isp7500 || setup_.kind == SimKind::Isp7B00;
    if (isp) {
      ispOption(name, value);
      return;
    }
    if (name == "password" || name == "chipid" || name == "corrupt")
      fail("option " + quoted(name) + " applies to isp7500 and isp7b00 only");
    if (name == "product") {
      const uint16_t lo = long64 ? 0x0E03 : 0x0E01;
      const auto n = number(name, value, 0, 0xFFFF);
      if (n != lo && n != lo + 1u) {
        fail(std::string("option product: ") + quoted(value) + " is not a " + std::string(kindName(setup_.kind)) +
             " product (expected " + (long64 ? "0x0E03 or 0x0E04" : "0x0E01 or 0x0E02") + ")");
      }
      setup_.productId = static_cast<uint16_t>(n);
    } else if (name == "firmware") {
      setup_.firmwareVersion = static_cast<int>(number(name, value, 0, 255));
    } else if (name == "variant") {
      setup_.firmwareVariant = static_cast<int>(number(name, value, 0, 255));
    } else if (name == "model") {
      setup_.modelType = static_cast<int>(number(name, value, 0, 255));
    } else if (name == "maxdpi") {
      setup_.maxDpiStep = static_cast<int>(number(name, value, 1, 255));
    } else if (name == "runmode") {
      setup_.runMode = static_cast<int>(number(name, value, 0, 255));
    } else if (name == "revision") {
      if (!long64) fail("option revision applies to long64 devices only");
      setup_.protocolRevision = static_cast<int>(number(name, value, 1, 255));
    } else if (name == "memory") {
      setup_.memoryBytes = static_cast<uint32_t>(number(name, value, kMinMemoryBytes, kMaxMemoryBytes));
      setup_.memoryGiven = true;
    } else if (name == "state") {
      setup_.statePath = std::string(value);
    } else if (name == "latency") {
      setup_.latencyMs = static_cast<int>(number(name, value, 0, 10000));
    } else if (name == "busy") {
      setup_.busyPolls = static_cast<int>(number(name, value, 0, 100000));
    } else if (name == "input") {
      setup_.inputScriptPath = std::string(value);
    } else if (name == "unplug") {
      setup_.unplugTransfer = number(name, value, 1, 1u << 30);
    } else if (name == "ispunplug") {
      setup_.ispUnplugPiece = static_cast<uint32_t>(number(name, value, 1, 100000));
    } else if (name == "serial") {
      // A USB string descriptor holds at most 126 characters.
      if (value.size() > 126 || !std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        fail("option serial: " + quoted(value) + " is not 1 to 126 printable ASCII characters without spaces");
      setup_.serialNumber = std::string(value);
    } else {
      fail("unknown option " + quoted(name) +
           " (expected product, firmware, variant, model, maxdpi, runmode, revision, memory, state, latency, busy, "
           "unplug, ispunplug or serial)");
    }
  }

  // The boot loader of a chip in programming mode has no memory of a mouse to configure.
  void ispOption(std::string_view name, std::string_view value) {
    if (name == "latency") {
      setup_.latencyMs = static_cast<int>(number(name, value, 0, 10000));
    } else if (name == "password") {
      if (value.size() != 8 || value.find_first_not_of("0123456789") != std::string_view::npos)
        fail("option password: expected 8 digits");
      setup_.ispPassword = std::string(value);
    } else if (name == "chipid") {
      setup_.ispChipId = static_cast<uint32_t>(number(name, value, 0, 0xFFFFFFFF));
      setup_.ispChipIdGiven = true;
    } else if (name == "corrupt") {
      setup_.ispCorruptPiece = static_cast<uint32_t>(number(name, value, 1, 100000));
    } else if (name == "unplug") {
      setup_.ispUnplugPiece = static_cast<uint32_t>(number(name, value, 1, 100000));
    } else {
      fail("unknown option " + quoted(name) + " for " + std::string(kindName(setup_.kind)) +
           " (expected latency, password, chipid, corrupt or unplug)");
    }
  }

  std::string_view text_;
  size_t number_;
  DeviceSetup setup_;
  std::vector<std::string_view> seen_;
};

}  // namespace

std::vector<DeviceSetup> parseDevices(std::string_view text) {
  if (text.empty()) throw SimSetupError("no simulated device given (expected e.g. short9 or long64:product=0x0E04)");
  std::vector<DeviceSetup> devices;
  for (;;) {
    if (devices.size() == kMaxSimDevices)
      throw SimSetupError("more than " + std::to_string(kMaxSimDevices) + " simulated devices");
    const size_t semi = text.find(';');
    devices.push_back(DeviceParser(text.substr(0, semi), devices.size() + 1).parse());
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return devices;
}

}  // namespace qkal::sim
