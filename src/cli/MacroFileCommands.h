#pragma once
// qkalctl macro show/new/rename (macro files) and qkalctl library list/mkdir/rename/rm (the
// macro library and the Favorite tree). No mouse needed.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerMacroFileCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
