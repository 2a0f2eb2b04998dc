#include "app/UpgradeFlow.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <memory>

#include "app/DeviceSession.h"
#include "firmware/UpgradeImages.h"
#include "firmware/UpgradeRun.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"
#include "ui/Text.h"

namespace qkal::app {

namespace {

// The string table keeps the "\r\n" of its line breaks.
QString shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

UpgradeFlow::Config UpgradeFlow::defaultConfig(const std::filesystem::path& appFolder) {
  Config config;
  config.settingsFile = appFolder / "firmware.ini";
  if (std::filesystem::path user = firmware::userFirmwareFolder(); !user.empty()) config.folders.push_back(user);
  config.folders.push_back(appFolder / "firmware");
  return config;
}

UpgradeFlow::UpgradeFlow(device::DeviceLink& link, DeviceSession& session, ui::MainWindow& window,
                         const settings::StringTable& strings, Config config)
    : link_(link), session_(session), window_(window), strings_(strings), config_(std::move(config)) {
  if (!config_.run) {
    config_.run = [this](const firmware::UpgradePlan& plan, const std::filesystem::path& image,
                         const ui::UpgradeDialog::Progress& progress) {
      firmware::UpgradeRun run(link_.backend(), link_.clock());
      firmware::UpgradeRunOptions options;
      options.imageFile = image;
      options.settingsFile = config_.settingsFile;
      options.onProgress = progress;
      const firmware::UpgradeResult r = run.run(plan, options);
      ui::UpgradeOutcome outcome;
      outcome.detail = QString::fromStdString(r.problem);
      switch (r.outcome) {
        case firmware::UpgradeOutcome::Upgraded:
          outcome.result = ui::UpgradeOutcome::Result::Finished;
          break;
        case firmware::UpgradeOutcome::Failed:
          outcome.result = ui::UpgradeOutcome::Result::Failed;
          break;
        default:
          outcome.result = ui::UpgradeOutcome::Result::NotStarted;
          break;
      }
      return outcome;
    };
  }
  if (!config_.openUrl) config_.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

QString UpgradeFlow::text(ui::TextId id) const { return shown(ui::localText(strings_, id)); }

int UpgradeFlow::popup(const QString& name, const QString& message, std::initializer_list<QString> buttons) {
  // The question may outlive this call when the program quits meanwhile: it keeps its own copies.
  auto clicked = std::make_shared<int>(-1);
  const QString title = text(ui::TextId::UpgradeTitle);
  std::vector<QString> labels(buttons);
  session_.ask([this, clicked, name, message, title, labels] {
    ui::OptionPopup dlg(strings_, &window_);
    dlg.setObjectName(name);
    dlg.setTitle(title);
    dlg.setMessage(message);
    for (const QString& label : labels) dlg.addButton(label);
    dlg.exec();
    *clicked = dlg.clickedButton();
    return true;
  });
  return *clicked;
}

bool UpgradeFlow::check() {
  firmware::UpgradePlan plan = firmware::planUpgrade(link_);
  switch (plan.action) {
    case firmware::UpgradeAction::None:
      warned_ = false;
      return false;
    case firmware::UpgradeAction::SeveralMice:
      // Once per load: after it the devices are enumerated again; when there are still several
      // the load goes on with the first mouse, and the next load warns again.
      if (warned_) {
        warned_ = false;
        return false;
      }
      warned_ = true;
      popup(QStringLiteral("UpgradeWarning"), text(ui::TextId::UpgradeSeveralMice), {text(ui::TextId::Ok)});
      return true;
    case firmware::UpgradeAction::Upgrade:
    case firmware::UpgradeAction::AskModel:
      warned_ = false;
      return upgrade(std::move(plan));
  }
  return false;
}

bool UpgradeFlow::upgrade(firmware::UpgradePlan plan) {
  // The notice goes on to the upgrade however it was closed.
  if (popup(QStringLiteral("UpgradeNotice"), text(ui::TextId::UpgradeNotice), {text(ui::TextId::Ok)}) < 0) return false;
  while (plan.action == firmware::UpgradeAction::AskModel) {
    const QString first = fromUtf8(firmware::upgradeModel(plan.choices[0]).name);
    const QString second = fromUtf8(firmware::upgradeModel(plan.choices[1]).name);
    const int button =
        popup(QStringLiteral("UpgradeModelQuestion"),
              QStringLiteral("The mouse is in programming mode and cannot tell its model. Which one is it?"),
              {first, second});
    if (button < 0) return false;
    firmware::chooseModel(plan, button);  // closed otherwise: asked again
  }

  const firmware::UpgradeModel& model = firmware::upgradeModel(plan.modelIndex);
  const firmware::ImageLocation where =
      firmware::locateUpgradeImage(plan.modelIndex, config_.settingsFile, config_.folders);
  if (!where.found) {
    popup(QStringLiteral("UpgradeMissingImage"), QString::fromStdString(firmware::missingImageText(model, where)),
          {text(ui::TextId::Ok)});
    return false;
  }
  // The image is checked before the dialog opens, so a refusal is told in words (a synthetic
  // test image for a real mouse, a file of another chip) and no device is touched.
  const firmware::UpgradeImage image = firmware::loadUpgradeImage(*where.found, model, link_.backend().simulated());
  if (image.status != firmware::IspStatus::Ok) {
    popup(QStringLiteral("UpgradeImageRefused"),
          QString::fromStdString(image.problem) + QStringLiteral("\nThe mouse is used with its present firmware."),
          {text(ui::TextId::Ok)});
    return false;
  }

  const QString url = QString::fromStdString(firmware::supportPageUrl(config_.settingsFile));
  auto outcome = std::make_shared<ui::UpgradeOutcome>();
  auto support = std::make_shared<bool>(false);
  const Runner run = config_.run;
  const std::filesystem::path file = *where.found;
  session_.ask([this, outcome, support, run, plan, file, url] {
    ui::UpgradeDialog dlg(strings_, &window_);
    dlg.setSupportAvailable(!url.isEmpty());
    dlg.setWork([run, plan, file](const ui::UpgradeDialog::Progress& progress) { return run(plan, file, progress); });
    dlg.exec();
    *outcome = dlg.outcome();
    *support = dlg.supportChosen();
    return true;
  });
  if (*support) {
    session_.onWindowThread([this, url] { config_.openUrl(url); });
  } else if (outcome->result == ui::UpgradeOutcome::Result::NotStarted && !outcome->detail.isEmpty()) {
    // The run did not start (the device went away, a set-up step refused): no error pop-up,
    // only the reason at the foot of the window.
    const QString detail = outcome->detail;
    QMetaObject::invokeMethod(
        &window_, [this, detail] { window_.showNotice(QStringLiteral("Firmware upgrade not started: ") + detail); },
        Qt::QueuedConnection);
  }
  // The mouse left for its boot loader and comes back under another path: the listed one that
  // went away is dropped, or the next check would count it beside the upgraded mouse.
  firmware::rescanAfterUpgrade(link_);
  // A run that did not start changed nothing: the load goes on with the mouse as it is instead
  // of checking again (a cause that stays would bring the notice back in every round).
  return outcome->result != ui::UpgradeOutcome::Result::NotStarted;
}

}  // namespace qkal::app
