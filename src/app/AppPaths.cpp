#include "app/AppPaths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <system_error>

#include "base/DataFolder.h"

namespace qkal::app {
namespace fs = std::filesystem;

fs::path findAppFolder(const fs::path& executableFolder) { return dataFolderFor(executableFolder); }

AppPaths resolveAppPaths() {
  AppPaths paths;
  paths.appFolder = findAppFolder(executableFolder());
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  paths.userDataFolder = fs::path(documents.toStdString()) / kUserFolderName;
  std::error_code ec;
  fs::create_directories(paths.userDataFolder / "Favorite", ec);
  return paths;
}

}  // namespace qkal::app
