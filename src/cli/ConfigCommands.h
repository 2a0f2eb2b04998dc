#pragma once
// qkalctl dump, set, button and reset: the decoded configuration of the first listed mouse and
// the changes the main window makes, each done as the window does it.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerConfigCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
