#pragma once
// qkalctl macro record: records keyboard and mouse input from the desktop's global input capture
// (X11, else evdev) into a macro file. No mouse needed.
#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerMacroRecordCommand(CLI::App& app, CliContext& ctx);

}  // namespace qkal::cli
