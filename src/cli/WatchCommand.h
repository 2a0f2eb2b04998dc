#pragma once
// qkalctl watch: prints the state and event reports of the first listed mouse as they arrive.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerWatchCommand(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
