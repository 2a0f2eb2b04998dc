#pragma once
// qkalctl backup and restore: the whole first listed mouse to and from a ".bf" file, with the
// per-application entries of "set.ini" in the user data folder.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerBackupCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
