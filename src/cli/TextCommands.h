#pragma once
// qkalctl keys and qkalctl scancode CODE.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerTextCommands(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
