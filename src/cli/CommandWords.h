#pragma once
// The words every qkalctl command group shares, kept in one place: command groups that several
// files fill ("macro"), the macro run modes as the user types and reads them, the mouse the
// commands act on (--device), the string table of --lang, and the folders beside the program and
// of the user.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CliContext.h"
#include "device/ButtonFunctions.h"
#include "device/Generation.h"
#include "settings/Strings.h"

namespace qkal::cli {

// ---- subcommands -------------------------------------------------------------------------------

// The command group `name` of `app`, created with `description` by the first file that asks for
// it and found by the others; a group runs exactly one of its subcommands.
CLI::App* commandGroup(CLI::App& app, const std::string& name, const std::string& description);

// ---- macro run modes ---------------------------------------------------------------------------

// "once", "loop" or "fire". A mode code other than loop (9) and fire (10) reads as "once", as the
// mouse runs it.
const char* runModeWord(int modeCode);
inline const char* runModeWord(device::MacroRunMode mode) { return runModeWord(static_cast<int>(mode)); }
// The run mode of "once", "loop" or "fire" (exactly these, lower case); nullopt for any other word.
std::optional<device::MacroRunMode> runModeFromWord(std::string_view word);

// ---- the mouse ---------------------------------------------------------------------------------

// "Short9" or "Long64", as list and dump print the generation.
const char* generationWord(device::Generation generation);

// "No device !!", followed by the hint that names the Q-KAL nodes this user may not open and the
// udev rule that opens them, when there are such nodes; "Device busy !!" and what to do instead
// when the attached mice answered busy.
std::string noDeviceMessage(CliContext& ctx);

// Enumerates and probes and returns the path of the mouse the commands act on: the one named by
// --device (its index in `qkalctl list`, its path or its serial number), else the first listed.
// Throws CommandError "No device !!" when no mouse is attached, and CommandError when --device
// names none of them or a serial number that several mice share.
std::string chosenDevicePath(CliContext& ctx);

// The serial number of the attached interface `path`; empty when it has none or is gone.
std::string serialNumberOf(CliContext& ctx, const std::string& path);

// chosenDevicePath, then selects that mouse and returns its path. Throws CommandError when the
// selection fails.
std::string selectChosenDevice(CliContext& ctx);

// ---- files -------------------------------------------------------------------------------------

// The folder of the shipped data files (bulitin.ini, language.ini, library/): beside the
// program in the build tree, <prefix>/share/qkal-config when installed.
std::filesystem::path programFolder();

// The string table of ctx.languageId from "language.ini" beside the program.
settings::StringTable cliStrings(const CliContext& ctx);

// The user's data folder: `option` when given, else $QKAL_DATA_DIR, else the XDG documents
// folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, or ~/Documents) + "/KORVEN Q-KAL10 20/".
std::filesystem::path userDataFolderFor(const std::string& option);

}  // namespace qkal::cli
