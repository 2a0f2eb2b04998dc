#include "firmware/FirmwareSettings.h"

#include <system_error>

#include "base/DataFolder.h"
#include "base/Utf.h"
#include "settings/Ini.h"

namespace qkal::firmware {

std::filesystem::path firmwareSettingsPath() { return dataFolder() / kFirmwareSettingsFileName; }

std::optional<std::string> ispPassword(const std::filesystem::path& path, std::string_view chip) {
  const auto ini = settings::IniDocument::loadOrEmpty(path);
  const std::u16string value = ini.readString(toUtf16(chip), u"password");
  if (value == settings::kNoString) return std::nullopt;
  return toUtf8(value);
}

}  // namespace qkal::firmware
