#pragma once
// qkalctl list, mem read and mem write: discovery and raw configuration memory.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerDeviceCommands(CLI::App& app, CliContext& ctx);

// Enumerates and probes and returns the path of the mouse the commands act on: the one named by
// --device, else the first listed. Throws CommandError "No device !!" when no mouse is attached
// and when --device names none of them.
std::string chosenDevicePath(CliContext& ctx);

// chosenDevicePath, then selects that mouse and returns its path. Throws CommandError when the
// selection fails.
std::string selectFirstDevice(CliContext& ctx);

}  // namespace qkal::cli
