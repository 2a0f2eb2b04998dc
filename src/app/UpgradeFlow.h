#pragma once
// The firmware upgrade check of every load, with its pop-ups and the upgrade dialog. check() is
// the load's upgrade hook: it runs on the device worker, decides from the attached mice and boot
// loaders (firmware::planUpgrade) and shows each pop-up on the window thread, waiting for it:
//
//   several devices attached, one needing new firmware -> the warning, once per load; the load
//        then enumerates again (a mouse unplugged meanwhile leaves one to upgrade) and goes on
//        with the first mouse, not upgraded
//   one mouse needing new firmware -> the notice, then the upgrade of the model its firmware
//        variant names
//   one boot loader (a mouse left in programming mode) -> the notice, then the question which
//        of the chip's two models it is, asked until one is picked
//   the model's image is not installed -> what to install where; the mouse is loaded as it is
//   otherwise -> the upgrade dialog; afterwards the load waits, enumerates again and asks again,
//        so the upgraded mouse comes back and loads
//
// Nothing is programmed without an installed image that passed every check.
#include <QtCore/QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "device/DeviceLink.h"
#include "firmware/UpgradeCheck.h"
#include "settings/Strings.h"
#include "ui/Text.h"
#include "ui/UpgradeDialog.h"

namespace qkal::ui {
class MainWindow;
}

namespace qkal::app {

class DeviceSession;

class UpgradeFlow {
 public:
  // The programming run of a plan with the image file; runs on the dialog's thread.
  using Runner =
      std::function<ui::UpgradeOutcome(const firmware::UpgradePlan& plan, const std::filesystem::path& imageFile,
                                       const ui::UpgradeDialog::Progress& progress)>;
  struct Config {
    std::filesystem::path settingsFile;               // firmware.ini: image names, passwords, support page
    std::vector<std::filesystem::path> folders;       // where the images are looked for, in order
    Runner run;                                       // unset: firmware::UpgradeRun over the link's backend
    std::function<void(const QString& url)> openUrl;  // unset: the desktop's browser
  };

  // The configuration of a program whose data folder is `appFolder`: its firmware.ini, the
  // user's firmware folder, then the data folder's.
  static Config defaultConfig(const std::filesystem::path& appFolder);

  UpgradeFlow(device::DeviceLink& link, DeviceSession& session, ui::MainWindow& window,
              const settings::StringTable& strings, Config config);

  // The check (device worker): true when it warned of several mice or ran the upgrade dialog.
  bool check();

 private:
  // A pop-up in the general form with the upgrade title (window thread, waited for): the text
  // button that closed it (1..), 0 when closed otherwise, -1 when the program quits.
  int popup(const QString& name, const QString& message, std::initializer_list<QString> buttons);
  bool upgrade(firmware::UpgradePlan plan);
  QString text(ui::TextId id) const;

  device::DeviceLink& link_;
  DeviceSession& session_;
  ui::MainWindow& window_;
  const settings::StringTable& strings_;
  Config config_;
  bool warned_ = false;  // the several-mice warning was shown in the load that runs
};

}  // namespace qkal::app
