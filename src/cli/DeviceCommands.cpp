#include "cli/DeviceCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "cli/TerminalText.h"
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/Discovery.h"
#include "device/Models.h"
#include "device/SettingsSync.h"

namespace qkal::cli {

namespace {

constexpr size_t kLargestRead = 0x10000;
constexpr size_t kBytesPerLine = 16;

// Turns a failed device operation into the message or usage error the user sees.
void check(device::Status status, const std::string& what) {
  if (device::ok(status)) return;
  if (status == device::Status::BadArgument) throw UsageError(what + ": address or length out of range for this mouse");
  throw CommandError(what + " failed: " + std::string(device::describe(status)));
}

std::vector<device::DeviceRecord> listedDevices(CliContext& ctx) {
  device::DeviceLink& link = ctx.link();
  device::EnumerateDevices(link);
  return link.records(link.devicePaths());
}

uint32_t parseAddress(const std::string& text) {
  const auto v = parseNumber(text);
  if (!v || *v > 0xFFFFFF) throw UsageError("ADDR must be a number from 0 to 0xFFFFFF, not \"" + text + "\"");
  return static_cast<uint32_t>(*v);
}

void listDevices(CliContext& ctx, bool json) {
  const auto records = listedDevices(ctx);
  if (records.empty()) throw CommandError(noDeviceMessage(ctx));
  const std::string denied = device::AccessDeniedHint(ctx.link().deniedInterfaces());
  if (!denied.empty()) std::cerr << "qkalctl: " << denied << "\n";
  if (json) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : records) {
      out.push_back({{"vendorId", r.vendorId},
                     {"productId", r.productId},
                     {"protocolRevision", r.protocolRevision},
                     {"firmwareVersion", r.firmwareVersion},
                     {"firmwareVariant", r.firmwareVariant},
                     {"runMode", r.runMode},
                     {"modelType", r.modelType},
                     {"maxDpiStep", r.maxDpiStep},
                     {"path", r.path},
                     {"serialNumber", toUtf8(toUtf16(serialNumberOf(ctx, r.path)))}});
    }
    std::cout << out.dump(2) << "\n";
    return;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    char line[160];
    std::snprintf(
        line, sizeof line,
        "%zu  %s  vendor 0x%04X  product 0x%04X  firmware %d  variant %d  model %d  max DPI step %d (%d DPI)  ", i,
        generationWord(r.generation()), r.vendorId, r.productId, r.firmwareVersion, r.firmwareVariant, r.modelType,
        r.maxDpiStep, r.maxDpiStep * device::kDpiPerStep);
    // The serial number comes from the device: its control characters are escaped.
    const std::string serial = serialNumberOf(ctx, r.path);
    std::cout << line << r.path << "  serial " << (serial.empty() ? "-" : terminalText(toUtf16(serial))) << "\n";
  }
}

void readMemory(CliContext& ctx, const std::string& addrText, const std::string& lenText) {
  const uint32_t address = parseAddress(addrText);
  const auto length = parseNumber(lenText);
  if (!length || *length == 0 || *length > kLargestRead)
    throw UsageError("LEN must be a number from 1 to 65536, not \"" + lenText + "\"");
  const std::string path = selectChosenDevice(ctx);
  std::vector<uint8_t> bytes(*length);
  check(device::ReadMemory(ctx.link(), address, bytes, false, path), "reading the memory");
  for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    const size_t n = std::min(kBytesPerLine, bytes.size() - at);
    std::cout << toHex(std::span(bytes).subspan(at, n)) << "\n";
  }
}

void writeMemory(CliContext& ctx, const std::string& addrText, const std::vector<std::string>& hexWords) {
  const uint32_t address = parseAddress(addrText);
  std::string joined;
  for (const auto& w : hexWords) joined += w + " ";
  const auto bytes = parseHex(joined);
  if (!bytes || bytes->empty()) throw UsageError("HEXBYTES must be hexadecimal byte pairs such as \"0a ff 12\"");
  const std::string path = selectChosenDevice(ctx);
  // The mouse's address lines wrap at the end of its memory: a write past it would land at
  // address 0 and on, so it is refused before a byte is sent.
  uint32_t end = 0;
  check(device::ProbeMemoryEnd(ctx.link(), path, end), "finding the end of the memory");
  if (address > end || bytes->size() - 1 > end - address) {
    char text[96];
    std::snprintf(text, sizeof text, "writing the memory: %zu bytes at 0x%X run past the mouse's last address 0x%X",
                  bytes->size(), address, end);
    throw UsageError(text);
  }
  check(device::WriteMemory(ctx.link(), address, *bytes, path), "writing the memory");
}

}  // namespace

void registerDeviceCommands(CLI::App& app, CliContext& ctx) {
  CLI::App* list = app.add_subcommand(
      "list", "List the attached mice: index, generation, IDs, firmware, model, path, serial number");
  auto json = std::make_shared<bool>(false);
  list->add_flag("--json", *json, "Print a JSON array of the device records");
  list->callback([&ctx, json] { listDevices(ctx, *json); });

  CLI::App* mem = app.add_subcommand(
      "mem", "Read or write the configuration memory of the mouse (--device; default: the first listed)");
  mem->require_subcommand(1);

  CLI::App* read =
      mem->add_subcommand("read", "Print LEN bytes from ADDR as hex pairs, read from the mouse (no cache)");
  auto addr = std::make_shared<std::string>();
  auto len = std::make_shared<std::string>();
  read->add_option("ADDR", *addr, "Start address (decimal or 0x hex)")->required();
  read->add_option("LEN", *len, "Number of bytes (1..65536)")->required();
  read->callback([&ctx, addr, len] { readMemory(ctx, *addr, *len); });

  CLI::App* write = mem->add_subcommand("write", "Write bytes at ADDR in blocks of at most 32 bytes");
  auto waddr = std::make_shared<std::string>();
  auto words = std::make_shared<std::vector<std::string>>();
  write->add_option("ADDR", *waddr, "Start address (decimal or 0x hex)")->required();
  write->add_option("HEXBYTES", *words, "Bytes as hex pairs, e.g. 0a ff 12 or 0aff12")->required();
  write->callback([&ctx, waddr, words] { writeMemory(ctx, *waddr, *words); });
}

}  // namespace qkal::cli
