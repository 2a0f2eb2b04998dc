#pragma once
// qkalctl describe-button F P1 P2 P3 and qkalctl macro decode HEXBYTES...
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerMacroTextCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
