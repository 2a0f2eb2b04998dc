#pragma once
// The two folders every part of the program uses.
//   appFolder       the shipped data files ("language.ini", "keyboard.ini", "bulitin.ini",
//                   "library/"): the executable's folder when they lie beside it (the build
//                   tree), otherwise the installed data folder <prefix>/share/qkal-config.
//   userDataFolder  the user's documents folder + "KORVEN Q-KAL10 20/"; holds "set.ini" and the
//                   "Favorite" tree of macro files.
#include <filesystem>

namespace qkal::app {

struct AppPaths {
  std::filesystem::path appFolder;
  std::filesystem::path userDataFolder;
  std::filesystem::path settingsFile() const { return userDataFolder / "set.ini"; }
};

inline constexpr const char* kUserFolderName = "KORVEN Q-KAL10 20";

// The data folder for an executable in `executableFolder`.
std::filesystem::path findAppFolder(const std::filesystem::path& executableFolder);

// Resolves both folders (no application object needed: the window's start does it on a thread
// while Qt connects to the display) and creates the user folder and its
// "Favorite" subfolder; a folder that cannot be created is not an error here (later writes into
// it fail where they are attempted).
AppPaths resolveAppPaths();

}  // namespace qkal::app
