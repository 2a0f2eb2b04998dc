// The main window's pop-ups and dialogs: the option pop-ups (message, restore question, report
// rate, mouse manager, other options, lift adjustment), the entry dialogs (typed slider value,
// manual lift, yes/no question, lift calibration guide) and the button settings dialog. Each
// runner builds its dialog, runs it modally and turns the answer into a signal of the window.
#include <QtCore/QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "device/MemoryMap.h"
#include "device/Models.h"
#include "host/Autostart.h"
#include "macro/DeviceMacroStore.h"
#include "settings/KeyTables.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"
#include "ui/Text.h"

namespace qkal::ui {

namespace {

// Writes or removes the desktop's autostart entry for this program (started with --hide, in the
// notification area). An empty string on success, otherwise what failed.
std::string setAutostart(const std::filesystem::path& folder, bool on) {
  if (!on) return host::disableAutostart(folder);
  return host::enableAutostart(folder, QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace

void MainWindow::showMessage(const QString& message) {
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("MessagePopup"));
  dlg.setMessage(message);
  dlg.addButton(text(TextId::Ok));
  dlg.exec();
}

void MainWindow::showLiveLift(int value) {
  auto* dialog = qobject_cast<EntryDialog*>(openDialog_.data());
  if (dialog && dialog->form() == EntryDialog::LiftGuide) dialog->setLiveValue(QString::number(value));
}

bool MainWindow::confirmRestore() {
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("RestoreConfirm"));
  dlg.setTitle(text(TextId::Restore));
  dlg.setMessage(text(TextId::OverwriteQuestion));
  dlg.addCancelOk();
  return dlg.exec() == QDialog::Accepted && dlg.clickedButton() == 2;
}

std::filesystem::path MainWindow::keyboardFile() const {
  const std::filesystem::path japanese = appFolder_ / "keyboard.ini";
  if (languageId_ == 1041) return japanese;
  const std::filesystem::path us = appFolder_ / "keyboard_us.ini";
  std::error_code error;
  return std::filesystem::exists(us, error) ? us : japanese;
}

void MainWindow::typeSliderValue(int index) {
  if (!connected() || index < 0 || index >= kLevelRows || !rows_[static_cast<size_t>(index)].visible) return;
  const SliderRow& row = rows_[static_cast<size_t>(index)];
  EntryDialog dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("SliderValueDialog"));
  dlg.setForm(EntryDialog::Number);
  dlg.setPrompt(QStringLiteral("%1 (%2 - %3, steps of %4)")
                    .arg(row.label)
                    .arg(row.minimum * row.step)
                    .arg(row.maximum * row.step)
                    .arg(row.step));
  dlg.setMaxLength(6);
  const QString shown = QString::number(row.value * row.step);
  dlg.setInitialText(shown);
  if (dlg.exec() != QDialog::Accepted || dlg.text().trimmed() == shown || dlg.text().trimmed().isEmpty()) return;
  focusRow_ = index;
  setLevelRow(index, row.valueForTyped(dlg.number()));
}

void MainWindow::runReportRatePopup() {
  if (!connected()) return;
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("ReportRatePopup"));
  dlg.setTitle(item(MainItem::ReportRate).text);
  SliderRow row = rows_[kReportRateRow];
  row.value = std::clamp(7 - model_->reportRateCode, 0, 7);
  dlg.addSlider(row);
  dlg.addCancelOk();
  if (dlg.exec() == QDialog::Accepted && dlg.clickedButton() == 2) emit reportRateMoved(7 - dlg.sliderValue(0));
}

void MainWindow::runManagerPopup() {
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("ManagerPopup"));
  dlg.setTitle(item(MainItem::MouseManager).text);
  struct Action {
    MainItem item;
    MainCommand command;
  };
  constexpr Action kActions[] = {{MainItem::Backup, MainCommand::Backup},
                                 {MainItem::Restore, MainCommand::Restore},
                                 {MainItem::Reset, MainCommand::Reset}};
  for (const Action& a : kActions) dlg.addButton(item(a.item).text, item(a.item).toolTip);
  if (dlg.exec() == QDialog::Accepted && dlg.clickedButton() >= 1 && dlg.clickedButton() <= 3)
    dispatchCommand(kActions[dlg.clickedButton() - 1].command);
}

void MainWindow::runOtherPopup() {
  if (!connected()) return;
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("OtherPopup"));
  dlg.setTitle(item(MainItem::Other).text);
  // The profiles that set.ini assigns to applications follow the application in front; on a
  // desktop that does not tell which one that is (a Wayland session), they cannot.
  if (!appSwitchingAvailable_) {
    dlg.setMessage(
        QStringLiteral("Profiles per application are not available here: this desktop does not tell which "
                       "application is in front."));
  }
  dlg.addCheckBox(item(MainItem::Osd).text, osd_, item(MainItem::Osd).toolTip);
  // On a desktop whose acceleration the program cannot switch the option says so; its value
  // is still kept in the settings file.
  dlg.addCheckBox(accelerationAvailable_ ? item(MainItem::Acceleration).text
                                         : item(MainItem::Acceleration).text + QStringLiteral(" (not available here)"),
                  noAcceleration_, item(MainItem::Acceleration).toolTip);
  const bool snapping = device::angleSnappingOffered(model_->protocolRevision, model_->firmwareVersion);
  if (snapping)
    dlg.addCheckBox(item(MainItem::AngleSnapping).text, model_->angleSnapping, item(MainItem::AngleSnapping).toolTip);
  // Starting with the desktop session: the user's XDG autostart entry, offered when the
  // environment names the folder it belongs in.
  const std::optional<std::filesystem::path> autostartFolder = host::autostartFolder();
  const bool autostart = autostartFolder && host::autostartEnabled(*autostartFolder);
  const int autostartBox = snapping ? 3 : 2;
  if (autostartFolder) {
    dlg.addCheckBox(QStringLiteral("Start with the desktop"), autostart,
                    QStringLiteral("Start qkal-config in the notification area when you log in"));
  }
  dlg.addCancelOk();
  if (dlg.exec() != QDialog::Accepted || dlg.clickedButton() != 2) return;
  if (autostartFolder && dlg.checkValue(autostartBox) != autostart) {
    if (const std::string error = setAutostart(*autostartFolder, !autostart); !error.empty())
      showNotice(QString::fromStdString(error));
  }
  osd_ = dlg.checkValue(0);
  noAcceleration_ = dlg.checkValue(1);
  item(MainItem::Osd).on = osd_;
  item(MainItem::Acceleration).on = noAcceleration_;
  const bool angle = snapping ? dlg.checkValue(2) : model_->angleSnapping;
  item(MainItem::AngleSnapping).on = angle;
  emit optionsAccepted(osd_, noAcceleration_, angle);
}

void MainWindow::runLiftPopup() {
  if (!connected()) return;
  OptionPopup dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("LiftPopup"));
  dlg.setTitle(item(MainItem::LiftAdjust).text);
  dlg.addButton(item(MainItem::AutoAdjust).text, item(MainItem::AutoAdjust).toolTip);
  dlg.addButton(item(MainItem::ManualAdjust).text, item(MainItem::ManualAdjust).toolTip);
  if (dlg.exec() != QDialog::Accepted) return;
  if (dlg.clickedButton() == 1) dispatchCommand(MainCommand::AutoLift);
  if (dlg.clickedButton() == 2) dispatchCommand(MainCommand::ManualLift);
}

void MainWindow::runManualLift() {
  if (!connected()) return;
  const bool small = device::modelTraits(modelType_).liftInLowByte;
  const int maximum = device::manualLiftMaximum(modelType_);
  EntryDialog dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("ManualLiftDialog"));
  dlg.setForm(EntryDialog::Number);
  // The prompt names the allowed range; a stored value beyond it (a fresh mouse keeps a
  // factory value there) is offered at the range's end but only written when the user edits it.
  dlg.setPrompt(QStringLiteral("%1 (0 - %2)").arg(text(TextId::ManualLiftAdjust)).arg(maximum));
  dlg.setMaxLength(device::manualLiftDigits(modelType_));
  const int stored = small ? (model_->liftValue & 0xFF) : model_->liftValue;
  const QString offered = QString::number(std::clamp(stored, 0, maximum));
  dlg.setInitialText(offered);
  if (dlg.exec() != QDialog::Accepted) return;
  if (dlg.text().trimmed() == offered) return;  // OK without an edit changes nothing
  emit manualLiftEntered(std::clamp(dlg.number(), 0, maximum));
}

void MainWindow::closeDialogs() {
  QWidget* open = openDialog_.data();
  if (!open) return;
  if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
}

bool MainWindow::askYesNo(const QString& question) {
  EntryDialog dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("QuestionDialog"));
  dlg.setForm(EntryDialog::YesNo);
  dlg.setPrompt(question);
  return dlg.exec() == QDialog::Accepted;
}

bool MainWindow::runCalibrationDialog() {
  EntryDialog dlg(strings_, this);
  openDialog_ = &dlg;
  dlg.setObjectName(QStringLiteral("CalibrationDialog"));
  dlg.setForm(EntryDialog::LiftGuide);
  dlg.setPrompt(text(TextId::LiftAdjustTitle));
  return dlg.exec() == QDialog::Accepted;
}

void MainWindow::openButtonChooser(int profile, int uiButton) {
  if (!connected() || profile != model_->currentProfile || uiButton < 0 || uiButton >= uiButtonCount()) return;
  const int button = model_->buttonMap[static_cast<size_t>(uiButton)];
  if (button < 0 || button >= device::kMaxButtons) return;
  const device::ButtonRecord current =
      model_->profiles[static_cast<size_t>(profile)].buttons[static_cast<size_t>(button)].record;
  ButtonSettingsDialog dlg(strings_, this);
  dlg.setKeyboardLayout(settings::loadKeyboardLayout(keyboardFile(), strings_));
  if (macroRows_) dlg.setMacroRows(macroRows_());
  dlg.setMaxDpiStep(model_->maxDpiStep);
  dlg.setDeviceButton(button);
  dlg.setMacroMemoryFree(macro::FreeMacroMemory(
      model_->macroSlots, device::memoryMap(model_->generation()).macroAreaStart, model_->macroAreaEnd));
  connect(&dlg, &ButtonSettingsDialog::macroEditorRequested, this, &MainWindow::macroEditRequested);
  const device::DeviceSettings* model = model_;
  dlg.setMacroNameLookup([model](const device::ButtonRecord& r) {
    const auto address = static_cast<uint16_t>(r.p1 | (r.p2 << 8));
    for (const device::MacroSlot& slot : model->macroSlots) {
      if (slot.start != 0 && slot.dataAddress == address) return toQString(slot.name);
    }
    return QString();
  });
  openDialog_ = &dlg;
  editedButton_ = uiButton;
  update();
  dlg.setButton(current, buttonName(uiButton));
  const bool ok = dlg.exec() == QDialog::Accepted;
  editedButton_ = -1;
  update();
  if (!ok) return;
  const ButtonDialogResult& result = dlg.choice();
  if (!result.macroFile.empty()) {
    emit macroFileAssigned(profile, uiButton, QString::fromStdString(result.macroFile.string()), result.record);
  } else {
    emit buttonAssigned(profile, uiButton, result.record);
  }
}

}  // namespace qkal::ui
