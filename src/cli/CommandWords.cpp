#include "cli/CommandWords.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/DataFolder.h"
#include "base/Hex.h"
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/Discovery.h"

namespace qkal::cli {

namespace fs = std::filesystem;

// ---- subcommands -------------------------------------------------------------------------------

CLI::App* commandGroup(CLI::App& app, const std::string& name, const std::string& description) {
  const auto found = app.get_subcommands([&name](CLI::App* sub) { return sub->get_name() == name; });
  if (!found.empty()) return found.front();
  CLI::App* sub = app.add_subcommand(name, description);
  sub->require_subcommand(1);
  return sub;
}

// ---- macro run modes ---------------------------------------------------------------------------

const char* runModeWord(int modeCode) {
  switch (modeCode) {
    case device::kFnMacroLoop:
      return "loop";
    case device::kFnMacroFirekey:
      return "fire";
    default:
      return "once";
  }
}

std::optional<device::MacroRunMode> runModeFromWord(std::string_view word) {
  if (word == "once") return device::MacroRunMode::OneTime;
  if (word == "loop") return device::MacroRunMode::Loop;
  if (word == "fire") return device::MacroRunMode::Firekey;
  return std::nullopt;
}

// ---- the mouse ---------------------------------------------------------------------------------

const char* generationWord(device::Generation generation) {
  return generation == device::Generation::Short9 ? "Short9" : "Long64";
}

std::string noDeviceMessage(CliContext& ctx) {
  const std::string denied = device::AccessDeniedHint(ctx.link().deniedInterfaces());
  // A mouse that is there but busy is no missing mouse: say so, and what to do.
  if (const std::string busy = device::BusyHint(ctx.link().busyInterfaces()); !busy.empty())
    return "Device busy !! " + busy + (denied.empty() ? "" : " " + denied);
  return denied.empty() ? "No device !!" : "No device !! " + denied;
}

std::string chosenDevicePath(CliContext& ctx) {
  device::DeviceLink& link = ctx.link();
  device::EnumerateDevices(link);
  const std::vector<std::string> paths = link.devicePaths();
  if (paths.empty()) throw CommandError(noDeviceMessage(ctx));
  const std::string& wanted = ctx.device;
  if (wanted.empty()) return paths.front();
  const bool digits = std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (digits) {
    const auto index = parseNumber(wanted);
    if (index && *index < paths.size()) return paths[static_cast<size_t>(*index)];
  }
  for (const std::string& p : paths)
    if (device::containsNoCase(p, wanted) && p.size() == wanted.size()) return p;
  // A serial number, exactly as `qkalctl list` prints it (a serial of digits only is taken for
  // one when no mouse has that index).
  std::vector<std::string> bySerial;
  for (const std::string& p : paths)
    if (serialNumberOf(ctx, p) == wanted) bySerial.push_back(p);
  if (bySerial.size() == 1) return bySerial.front();
  if (bySerial.size() > 1)
    throw CommandError("--device " + wanted + ": " + std::to_string(bySerial.size()) +
                       " attached mice have this serial number; name one by its index or path (qkalctl list)");
  if (digits)
    throw CommandError("--device " + wanted + ": no such mouse; " + std::to_string(paths.size()) +
                       (paths.size() == 1 ? " is" : " are") + " attached (qkalctl list shows them from 0)");
  throw CommandError("--device " + wanted + ": no attached mouse has this path or serial number (qkalctl list)");
}

std::string serialNumberOf(CliContext& ctx, const std::string& path) {
  for (const auto& info : ctx.link().backend().enumerate())
    if (info.path == path) return info.serialNumber;
  return {};
}

std::string selectChosenDevice(CliContext& ctx) {
  const std::string path = chosenDevicePath(ctx);
  const device::Status status = device::SelectDevice(ctx.link(), path);
  if (!device::ok(status)) throw CommandError("selecting the mouse failed: " + std::string(device::describe(status)));
  return path;
}

// ---- files -------------------------------------------------------------------------------------

fs::path programFolder() { return dataFolder(); }

settings::StringTable cliStrings(const CliContext& ctx) {
  return settings::StringTable::load(ctx.languageId, programFolder() / "language.ini");
}

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, as xdg-user-dir reads it.
std::string xdgDocuments() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path dirs = (config && *config ? fs::path(config) : fs::path(homeFolder()) / ".config") / "user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return (fs::path(homeFolder()) / "Documents").string();
}

}  // namespace

fs::path userDataFolderFor(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("QKAL_DATA_DIR"); env && *env) return env;
  return fs::path(xdgDocuments()) / "KORVEN Q-KAL10 20/";
}

}  // namespace qkal::cli
