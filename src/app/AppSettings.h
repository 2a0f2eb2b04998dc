#pragma once
// The values of "set.ini" (section "VUV") that start-up and the main window need: the language,
// the on-screen display option and the mouse-acceleration option.
#include <filesystem>
#include <string>

namespace qkal::app {

inline constexpr int kDefaultLanguageId = 1033;

// Writes the text of "/langid=" unchanged as the language key (an empty text reads back as 0).
// False when the file could not be written.
bool writeLanguage(const std::filesystem::path& settingsFile, const std::string& value);
// The language key as a number; 1033 when the file or the key is missing.
int readLanguage(const std::filesystem::path& settingsFile);

struct DisplayOptions {
  bool osd = false;                  // "osd": show level and profile changes on screen
  bool disableAcceleration = false;  // "disable_acc"
};
DisplayOptions readDisplayOptions(const std::filesystem::path& settingsFile);
// Writes "osd" and "disable_acc", keeping every other line of the file. False on failure.
bool saveDisplayOptions(const std::filesystem::path& settingsFile, const DisplayOptions& options);

}  // namespace qkal::app
