#pragma once
// qkalctl export FILE.json and qkalctl import FILE.json [--dry-run]: the whole configuration of
// the mouse as a file (docs/config-file.md).
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerConfigFileCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
