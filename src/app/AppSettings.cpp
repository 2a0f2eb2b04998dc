#include "app/AppSettings.h"

#include "base/Utf.h"
#include "settings/Ini.h"

namespace qkal::app {

using settings::IniDocument;
using settings::IniStatus;

namespace {
constexpr std::u16string_view kSection = u"VUV";
}

bool writeLanguage(const std::filesystem::path& settingsFile, const std::string& value) {
  if (settings::checkLinkStaysInFolder(settingsFile) != IniStatus::Ok) return false;
  return settings::writeIniString(settingsFile, kSection, u"language", qkal::toUtf16(value)) == IniStatus::Ok;
}

int readLanguage(const std::filesystem::path& settingsFile) {
  return IniDocument::loadOrEmpty(settingsFile).readInt(kSection, u"language", kDefaultLanguageId);
}

}  // namespace qkal::app
