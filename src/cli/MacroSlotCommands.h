#pragma once
// qkalctl macro slots|write|read|delete|compact: the macros stored in the first listed mouse.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerMacroSlotCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
