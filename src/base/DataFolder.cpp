#include "base/DataFolder.h"

#include <system_error>

namespace qkal {
namespace fs = std::filesystem;

fs::path executableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  return fs::current_path(ec);
}

fs::path dataFolderFor(const fs::path& exeFolder) {
  std::error_code ec;
  for (const char* marker : {"language.ini", "bulitin.ini"})
    if (fs::exists(exeFolder / marker, ec)) return exeFolder;
  const fs::path installed = exeFolder.parent_path() / "share" / kDataFolderName;
  if (fs::is_directory(installed, ec)) return installed;
  return exeFolder;
}

fs::path dataFolder() { return dataFolderFor(executableFolder()); }

}  // namespace qkal
