#pragma once
// qkalctl list, mem read and mem write: discovery and raw configuration memory.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerDeviceCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
