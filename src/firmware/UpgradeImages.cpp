#include "firmware/UpgradeImages.h"

#include <array>
#include <cstdlib>
#include <system_error>

#include "base/DataFolder.h"
#include "base/RegularFile.h"
#include "base/Utf.h"
#include "settings/Ini.h"

namespace qkal::firmware {

namespace {

constexpr std::array<UpgradeModel, 4> kModels = {{
    {1, "Q-KAL10WH", "SN8F2288", 0x7500},
    {2, "Q-KAL11WH", "SN8F2288", 0x7500},
    {3, "Q-KAL20WH", "SN8F22E88B", 0x7B00},
    {4, "Q-KAL21WH", "SN8F22E88B", 0x7B00},
}};

std::optional<std::string> iniValue(const std::filesystem::path& ini, std::u16string_view section,
                                    std::u16string_view key) {
  const auto doc = settings::IniDocument::loadOrEmpty(ini);
  const std::u16string value = doc.readString(section, key);
  if (value == settings::kNoString) return std::nullopt;
  return toUtf8(value);
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string describeRead(ReadFileStatus s) {
  switch (s) {
    case ReadFileStatus::Missing:
      return "no such file";
    case ReadFileStatus::NotRegular:
      return "not a regular file";
    case ReadFileStatus::TooLarge:
      return "larger than any firmware image";
    case ReadFileStatus::Failed:
      return "cannot be read";
    case ReadFileStatus::Ok:
      break;
  }
  return "ok";
}

}  // namespace

const UpgradeModel& upgradeModel(int modelIndex) {
  if (modelIndex < 1 || modelIndex > static_cast<int>(kModels.size())) return kModels[0];
  return kModels[static_cast<size_t>(modelIndex - 1)];
}

std::filesystem::path userFirmwareFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / kDataFolderName / "firmware";
}

std::filesystem::path installedFirmwareFolder() { return dataFolder() / "firmware"; }

std::vector<std::filesystem::path> firmwareFolders() {
  std::vector<std::filesystem::path> folders;
  if (auto user = userFirmwareFolder(); !user.empty()) folders.push_back(std::move(user));
  folders.push_back(installedFirmwareFolder());
  return folders;
}

std::optional<std::string> imageFileName(const std::filesystem::path& ini, int modelIndex) {
  const UpgradeModel& model = upgradeModel(modelIndex);
  const std::u16string key = u"model" + toUtf16(std::to_string(model.index));
  auto name = iniValue(ini, u"images", key);
  if (!name) return std::nullopt;
  *name = trimmed(*name);
  // A plain file name inside the firmware folder: no separator, no way out of the folder.
  if (name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
      name->find('\\') != std::string::npos)
    return std::nullopt;
  return name;
}

std::string supportPageUrl(const std::filesystem::path& ini) {
  return trimmed(iniValue(ini, u"support", u"url").value_or(""));
}

ImageLocation locateUpgradeImage(int modelIndex, const std::filesystem::path& ini,
                                 const std::vector<std::filesystem::path>& folders) {
  ImageLocation where;
  where.searched = folders;
  const auto name = imageFileName(ini, modelIndex);
  if (!name) return where;
  where.fileName = *name;
  for (const auto& folder : folders) {
    std::error_code ec;
    const auto file = folder / *name;
    if (std::filesystem::exists(file, ec)) {
      where.found = file;
      break;
    }
  }
  return where;
}

std::string missingImageText(const UpgradeModel& model, const ImageLocation& where) {
  std::string text =
      "New firmware is needed for this mouse (" + std::string(model.name) + "), but no firmware image is installed.";
  if (where.fileName.empty()) {
    text += " firmware.ini names no image file for model " + std::to_string(model.index) + " (key model" +
            std::to_string(model.index) + " in section [images]).";
  } else {
    text += " Put the image file \"" + where.fileName + "\" into ";
    for (size_t i = 0; i < where.searched.size(); ++i) {
      if (i > 0) text += i + 1 == where.searched.size() ? " or " : ", ";
      text += where.searched[i].string();
    }
    text += ".";
  }
  text += " The mouse is used with its present firmware until then.";
  return text;
}

UpgradeImage loadUpgradeImage(const std::filesystem::path& file, const UpgradeModel& model, bool simulatedTarget) {
  UpgradeImage result;
  std::vector<uint8_t> bytes;
  const ReadFileStatus read = ReadRegularFile(file, kMaxImageSize + 1, bytes);
  if (read != ReadFileStatus::Ok) {
    result.status = IspStatus::NoImage;
    result.problem = "firmware image " + file.string() + ": " + describeRead(read);
    return result;
  }
  result.status = checkImageFor(bytes, model.chip, simulatedTarget, result.prepared);
  if (result.status == IspStatus::SyntheticImage) {
    result.problem = "firmware image " + file.string() +
                     " is a synthetic test image, not firmware: it is programmed only into a simulated boot "
                     "loader, never into a real mouse";
  } else if (result.status != IspStatus::Ok) {
    result.problem = "firmware image " + file.string() + " refused for " + std::string(model.name) + " (" +
                     std::string(model.chip) + "): " + std::string(describe(result.status));
  } else {
    result.bytes = std::move(bytes);
  }
  return result;
}

}  // namespace qkal::firmware
