#pragma once
// qkalctl firmware: inspect a firmware image file, and program it into a microcontroller in
// programming mode (the ISP boot loader, vendor 0x0C45).
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerFirmwareCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
