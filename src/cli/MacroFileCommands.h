#pragma once
// qkalctl macro show/new/rename (macro files) and qkalctl library list/mkdir/rename/rm (the
// macro library and the Favorite tree). No mouse needed.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

#include "cli/CliContext.h"

namespace qkal::cli {

void registerMacroFileCommands(CLI::App& app, CliContext& ctx);

// The user's data folder: `option` when given, else $QKAL_DATA_DIR, else the XDG documents
// folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, or ~/Documents) + "/KORVEN Q-KAL10 20/".
std::filesystem::path userDataFolderFor(const std::string& option);

}  // namespace qkal::cli
