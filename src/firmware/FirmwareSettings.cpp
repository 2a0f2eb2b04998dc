#include "firmware/FirmwareSettings.h"

#include <system_error>

#include "base/Utf.h"
#include "settings/Ini.h"

namespace qkal::firmware {

std::filesystem::path firmwareSettingsPath() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::path(kFirmwareSettingsFileName);
  return exe.parent_path() / kFirmwareSettingsFileName;
}

std::optional<std::string> ispPassword(const std::filesystem::path& path, std::string_view chip) {
  const auto ini = settings::IniDocument::loadOrEmpty(path);
  const std::u16string value = ini.readString(toUtf16(chip), u"password");
  if (value == settings::kNoString) return std::nullopt;
  return toUtf8(value);
}

}  // namespace qkal::firmware
