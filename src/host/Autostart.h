#pragma once
// Starting the window program with the desktop session: an XDG autostart entry in the user's
// folder ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) that runs it with --hide,
// so it comes up in the notification area. The entry carries the program's desktop-file ID as
// its name, so the session relates it to the installed menu entry.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qkal::host {

// The desktop-file ID of the window program: the installed menu entry, icon and AppStream
// component carry this name.
inline constexpr std::string_view kDesktopId = "io.github.qkalconfig.QkalConfig";

// The autostart folder for the given XDG_CONFIG_HOME and HOME values (either may be null or
// empty; a relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules say). Nothing
// when neither gives an absolute folder.
std::optional<std::filesystem::path> autostartFolder(const char* xdgConfigHome, const char* home);
// The same for this process's environment.
std::optional<std::filesystem::path> autostartFolder();

// The entry's file in `folder`.
std::filesystem::path autostartEntryPath(const std::filesystem::path& folder);

// The text of the entry that starts `program` (a path or a name looked up in PATH) with --hide.
// The program is quoted and escaped as the desktop entry rules ask when it holds spaces or other
// reserved characters.
std::string autostartEntryText(const std::string& program);

// Writes the entry (creating the folder) or removes it. An empty string on success, otherwise
// what failed, with the path.
std::string enableAutostart(const std::filesystem::path& folder, const std::string& program);
std::string disableAutostart(const std::filesystem::path& folder);
// Whether an entry is there (one the user hid through the desktop's settings counts as off).
bool autostartEnabled(const std::filesystem::path& folder);

}  // namespace qkal::host
