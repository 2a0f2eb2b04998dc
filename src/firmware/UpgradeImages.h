#pragma once
// The firmware images an upgrade writes, and where they come from. No firmware of the mouse's
// maker is shipped: the user installs the image files into a firmware folder, one file per
// model, under the names "firmware.ini" gives:
//
//   [images]
//   model1=<file name>    Q-KAL10WH (SN8F2288)      model 0 (not worked out) uses model1's
//   model2=<file name>    Q-KAL11WH (SN8F2288)
//   model3=<file name>    Q-KAL20WH (SN8F22E88B)
//   model4=<file name>    Q-KAL21WH (SN8F22E88B)
//   [support]
//   url=<address of the support page the upgrade error offers>
//
// The folders, in the order they are searched: the user's own
// ($XDG_DATA_HOME/qkal-config/firmware, ~/.local/share/... without it), then the installed
// data folder's "firmware". An image is read (a regular file, at most one byte more than any
// image may hold) and checked completely before any device is touched; a synthetic test image
// is refused unless the boot loader is a simulated one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/FirmwareImage.h"
#include "firmware/IspChips.h"

namespace qkal::firmware {

// One model the upgrade can program (model index 1..4).
struct UpgradeModel {
  int index = 1;
  std::string_view name;    // "Q-KAL10WH"
  std::string_view chip;    // "SN8F2288"
  uint16_t ispProduct = 0;  // the boot loader's product ID: 0x7500 or 0x7B00
};

// The model of an index; 0 and any index outside 1..4 give model 1.
const UpgradeModel& upgradeModel(int modelIndex);

// $XDG_DATA_HOME/qkal-config/firmware (an absolute XDG_DATA_HOME only, else
// $HOME/.local/share/qkal-config/firmware); empty when neither variable helps.
std::filesystem::path userFirmwareFolder();
// The installed data folder's "firmware" (base/DataFolder.h).
std::filesystem::path installedFirmwareFolder();
// Both, the user's first.
std::vector<std::filesystem::path> firmwareFolders();

// The image file name of a model from firmware.ini at `ini`; nothing when the key is missing or
// is not a plain file name (empty, a path, "." or "..").
std::optional<std::string> imageFileName(const std::filesystem::path& ini, int modelIndex);
// The support page address from firmware.ini; empty when none is configured.
std::string supportPageUrl(const std::filesystem::path& ini);

struct ImageLocation {
  std::string fileName;                         // empty: firmware.ini names no file
  std::vector<std::filesystem::path> searched;  // the folders, in order
  std::optional<std::filesystem::path> found;   // the first folder's file that exists
};
ImageLocation locateUpgradeImage(int modelIndex, const std::filesystem::path& ini,
                                 const std::vector<std::filesystem::path>& folders);

// What to tell the user when a mouse needs new firmware and no image is installed: that new
// firmware is needed, that no image is installed, where to put it and under which name.
std::string missingImageText(const UpgradeModel& model, const ImageLocation& where);

struct UpgradeImage {
  IspStatus status = IspStatus::Ok;  // NoImage: the file cannot be read
  std::string problem;               // one line for the user when status is not Ok
  std::vector<uint8_t> bytes;        // the whole image (header and body) when Ok
  PreparedImage prepared;
};
// Reads the image file of `model` and checks it for the model's chip (checkImageFor): a
// synthetic test image only when `simulatedTarget`.
UpgradeImage loadUpgradeImage(const std::filesystem::path& file, const UpgradeModel& model, bool simulatedTarget);

}  // namespace qkal::firmware
