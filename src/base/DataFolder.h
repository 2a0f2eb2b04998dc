#pragma once
// Where the shipped data files (language.ini, keyboard.ini, keyboard_us.ini, bulitin.ini,
// firmware.ini, library/*.ini) are found. In the build tree they lie beside the executables;
// an installed program finds them in <prefix>/share/qkal-config, its executables being in
// <prefix>/bin. Both programs use this one lookup, so they always read the same files.
#include <filesystem>

namespace qkal {

// The name of the data folder under <prefix>/share.
inline constexpr const char* kDataFolderName = "qkal-config";

// The folder of the running executable (the working folder when /proc/self/exe cannot be read).
std::filesystem::path executableFolder();

// The data folder for an executable in `exeFolder`: `exeFolder` itself when language.ini or
// bulitin.ini lies there, otherwise <exeFolder>/../share/qkal-config when that folder exists,
// otherwise `exeFolder` (the files are then missing, and each reader says so where it reads).
std::filesystem::path dataFolderFor(const std::filesystem::path& exeFolder);

// dataFolderFor(executableFolder()).
std::filesystem::path dataFolder();

}  // namespace qkal
