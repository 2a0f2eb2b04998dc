#pragma once
// Each group of qkalctl commands lives in a file of its own and registers itself here.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerAllCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
