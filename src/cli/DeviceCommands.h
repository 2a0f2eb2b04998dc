#pragma once
// qkalctl list, mem read and mem write: discovery and raw configuration memory.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerDeviceCommands(CLI::App& app, CliContext& ctx);

// Enumerates and probes, selects the first listed mouse and returns its path. Throws
// CommandError "No device !!" when no mouse is attached, or when the selection fails.
std::string selectFirstDevice(CliContext& ctx);

}  // namespace qkal::cli
