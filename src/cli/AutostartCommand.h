#pragma once
// qkalctl autostart [on|off]: starts qkal-config (in the notification area) with the desktop
// session, or no longer; without an argument, says which is set.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerAutostartCommand(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
