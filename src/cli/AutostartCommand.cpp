#include "cli/AutostartCommand.h"

#include <iostream>
#include <memory>
#include <system_error>

#include "base/DataFolder.h"
#include "host/Autostart.h"

namespace qkal::cli {
namespace fs = std::filesystem;

namespace {

// The window program beside qkalctl by its full path (so a build tree or an unusual prefix
// starts the right one), otherwise by name through PATH.
std::string windowProgram() {
  std::error_code ec;
  const fs::path beside = executableFolder() / "qkal-config";
  if (fs::is_regular_file(beside, ec)) return beside.string();
  return "qkal-config";
}

}  // namespace

void registerAutostartCommand(CLI::App& app, CliContext& /*ctx*/) {
  auto* cmd = app.add_subcommand(
      "autostart", "Start qkal-config in the notification area with the desktop session (on), or not (off)");
  auto state = std::make_shared<std::string>();
  cmd->add_option("STATE", *state, "on or off; without it, prints which is set")->check(CLI::IsMember({"on", "off"}));
  cmd->callback([state] {
    const auto folder = host::autostartFolder();
    if (!folder) throw CommandError("autostart: neither XDG_CONFIG_HOME nor HOME names an absolute folder");
    const fs::path entry = host::autostartEntryPath(*folder);
    if (state->empty()) {
      std::cout << "autostart " << (host::autostartEnabled(*folder) ? "on" : "off") << "\t" << entry.string() << "\n";
      return;
    }
    const std::string error =
        *state == "on" ? host::enableAutostart(*folder, windowProgram()) : host::disableAutostart(*folder);
    if (!error.empty()) throw CommandError("autostart: " + error);
    std::cout << (*state == "on" ? "autostart on: wrote " : "autostart off: removed ") << entry.string() << "\n";
  });
}

}  // namespace qkal::cli
