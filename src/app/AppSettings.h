#pragma once
// The language key of "set.ini" (section "VUV"), which start-up writes and reads before anything
// else; the other preferences are read and saved by settings/SettingsFile.h.
#include <filesystem>
#include <string>

namespace qkal::app {

inline constexpr int kDefaultLanguageId = 1033;

// Writes the text of "/langid=" unchanged as the language key (an empty text reads back as 0).
// False when the file could not be written.
bool writeLanguage(const std::filesystem::path& settingsFile, const std::string& value);
// The language key as a number; 1033 when the file or the key is missing.
int readLanguage(const std::filesystem::path& settingsFile);

}  // namespace qkal::app
