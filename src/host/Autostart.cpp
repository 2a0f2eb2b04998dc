#include "host/Autostart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/AtomicFile.h"

namespace qkal::host {
namespace fs = std::filesystem;

std::optional<fs::path> autostartFolder(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome && *xdgConfigHome == '/') return fs::path(xdgConfigHome) / "autostart";
  if (home && *home == '/') return fs::path(home) / ".config" / "autostart";
  return std::nullopt;
}

std::optional<fs::path> autostartFolder() {
  return autostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

fs::path autostartEntryPath(const fs::path& folder) { return folder / (std::string(kDesktopId) + ".desktop"); }

namespace {

// One argument of an Exec line. Arguments with reserved characters go in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash; '%' is doubled in any case (it starts a field
// code). The Exec value is then a string value, whose own escape rule doubles each backslash.
std::string execArgument(const std::string& arg) {
  static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  for (char c : arg) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (quote) quoted = '"' + quoted + '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::string autostartEntryText(const std::string& program) {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=Q-KAL10/20 mouse configuration\n"
       << "Comment=Starts qkal-config in the notification area\n"
       << "Exec=" << execArgument(program) << " --hide\n"
       << "Icon=" << kDesktopId << "\n"
       << "Terminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  return text.str();
}

std::string enableAutostart(const fs::path& folder, const std::string& program) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();
  const std::string text = autostartEntryText(program);
  const fs::path path = autostartEntryPath(folder);
  ec = WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                           SymlinkPolicy::ReplaceLink);
  if (ec) return "cannot write " + path.string() + ": " + ec.message();
  return {};
}

std::string disableAutostart(const fs::path& folder) {
  const fs::path path = autostartEntryPath(folder);
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return "cannot remove " + path.string() + ": " + ec.message();
  return {};
}

bool autostartEnabled(const fs::path& folder) {
  std::ifstream in(autostartEntryPath(folder));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

}  // namespace qkal::host
