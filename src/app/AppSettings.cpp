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
  return settings::writeIniString(settingsFile, kSection, u"language", qkal::toUtf16(value)) == IniStatus::Ok;
}

int readLanguage(const std::filesystem::path& settingsFile) {
  return IniDocument::loadOrEmpty(settingsFile).readInt(kSection, u"language", kDefaultLanguageId);
}

DisplayOptions readDisplayOptions(const std::filesystem::path& settingsFile) {
  const IniDocument doc = IniDocument::loadOrEmpty(settingsFile);
  DisplayOptions o;
  o.osd = doc.readInt(kSection, u"osd", 0) != 0;
  o.disableAcceleration = doc.readInt(kSection, u"disable_acc", 0) != 0;
  return o;
}

bool saveDisplayOptions(const std::filesystem::path& settingsFile, const DisplayOptions& options) {
  IniDocument doc;
  const IniStatus loaded = IniDocument::load(settingsFile, doc);
  if (loaded != IniStatus::Ok && loaded != IniStatus::FileMissing) return false;
  if (doc.setInt(kSection, u"osd", options.osd ? 1 : 0) != IniStatus::Ok) return false;
  if (doc.setInt(kSection, u"disable_acc", options.disableAcceleration ? 1 : 0) != IniStatus::Ok) return false;
  return doc.save(settingsFile) == IniStatus::Ok;
}

}  // namespace qkal::app
