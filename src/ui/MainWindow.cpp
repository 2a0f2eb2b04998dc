#include "ui/MainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QFileDialog>

#include <algorithm>

#include "device/Models.h"
#include "labels/ButtonText.h"
#include "macro/MacroFile.h"
#include "settings/BackupFile.h"
#include "settings/Format.h"
#include "ui/LevelOsd.h"
#include "ui/MainLayout.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/MouseArt.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"

namespace qkal::ui {

namespace {

SkinItem makeItem(MainCommand command, int kind, int normal, int on, QRectF rect, int page, int font) {
  SkinItem item;
  item.command = commandId(command);
  item.kind = kind;
  item.imageNormal = normal;
  item.imageOn = on;
  item.imageHover = on;
  item.rect = rect;
  item.page = page;
  item.font = font;
  return item;
}

}  // namespace

MainWindow::MainWindow(const settings::StringTable& strings, QWidget* parent)
    : SkinWindow(art::MainBackground, QSize(layout::WindowWidth, layout::WindowHeight), parent), strings_(strings) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("KORVEN Q-KAL10 20 Config"));
  setCaptionCommand(commandId(MainCommand::Hide));
  appFolder_ = QCoreApplication::applicationDirPath().toStdString();
  setAcceptDrops(true);
  buildItems();
  noticeTimer_ = new QTimer(this);
  noticeTimer_->setSingleShot(true);
  connect(noticeTimer_, &QTimer::timeout, this, [this] {
    notice_.clear();
    update();
  });
  syncFromModel();
}

LevelOsd* MainWindow::levelPopup() {
  // Made when first shown: a window of its own the first frame does not need.
  if (!levelPopup_) levelPopup_ = new LevelOsd(strings_, nullptr);
  return levelPopup_;
}

MainWindow::~MainWindow() { delete levelPopup_; }

QString MainWindow::text(TextId id) const { return localText(strings_, id); }

void MainWindow::buildItems() {
  using enum MainItem;
  using Command = MainCommand;
  std::vector<SkinItem>& list = items();
  list.assign(static_cast<size_t>(Count), SkinItem{});
  const auto at = [&list](MainItem which) -> SkinItem& { return list[static_cast<size_t>(which)]; };
  const int button = SkinItem::ImageButton, check = SkinItem::CheckBox;
  at(ReportRate) = makeItem(Command::ReportRate, button, art::ReportRateButton, art::ReportRateButtonOn,
                            {646, 579, 154, 49}, mainpage::Every, 11);
  at(MouseManager) = makeItem(Command::MouseManager, button, art::ManagerButton, art::ManagerButtonOn,
                              {646, 626, 154, 49}, mainpage::Every, 11);
  at(Other) = makeItem(Command::OtherOptions, button, art::OtherButton, art::OtherButtonOn, {646, 673, 154, 49},
                       mainpage::Every, 11);
  // The caption buttons also work while no mouse is connected.
  at(Close) = makeItem(Command::Hide, button, art::CloseNormal, art::CloseHover, {977, 8, 42, 42}, mainpage::Every, 0);
  at(Close).alwaysShown = true;
  at(Minimise) = makeItem(Command::Minimise, button, art::MinimiseNormal, art::MinimiseHover, {930, 8, 42, 42},
                          mainpage::Every, 0);
  at(Minimise).alwaysShown = true;
  at(XYIndependent) = makeItem(Command::XYIndependent, check, art::CheckUnticked, art::CheckTicked, {185, 534, 24, 24},
                               mainpage::Every, 4);
  at(AngleSnapping) = makeItem(Command::AngleSnapping, check, art::CheckUnticked, art::CheckTicked, {150, 484, 24, 24},
                               mainpage::Options, 0);
  at(Backup) = makeItem(Command::Backup, button, art::SmallButton, art::SmallButtonOn, {300, 357, 140, 27},
                        mainpage::Options, 4);
  at(Restore) = makeItem(Command::Restore, button, art::SmallButton, art::SmallButtonOn, {443, 357, 140, 27},
                         mainpage::Options, 4);
  at(Reset) =
      makeItem(Command::Reset, button, art::SmallButton, art::SmallButtonOn, {586, 357, 140, 27}, mainpage::Options, 4);
  at(LiftAdjust) = makeItem(Command::LiftAdjust, button, art::LiftButton, art::LiftButtonOn, {812, 626, 154, 49},
                            mainpage::Every, 11);
  at(Osd) =
      makeItem(Command::Osd, check, art::CheckUnticked, art::CheckTicked, {150, 420, 24, 24}, mainpage::Options, 0);
  at(MacroEdit) = makeItem(Command::MacroEdit, button, art::MacroButton, art::MacroButtonOn, {812, 579, 154, 49},
                           mainpage::Every, 11);
  at(MacroList) = makeItem(Command::MacroList, button, art::MacroButton, art::MacroButtonOn, {812, 673, 154, 49},
                           mainpage::Every, 11);
  at(Acceleration) = makeItem(Command::Acceleration, check, art::CheckUnticked, art::CheckTicked, {150, 452, 24, 24},
                              mainpage::Options, 0);
  at(AutoAdjust) = makeItem(Command::AutoLift, button, art::SmallButton, art::SmallButtonOn, {300, 254, 140, 27},
                            mainpage::Options, 4);
  at(ManualAdjust) = makeItem(Command::ManualLift, button, art::SmallButton, art::SmallButtonOn, {443, 254, 140, 27},
                              mainpage::Options, 4);

  at(ReportRate).text = text(TextId::ReportRate);
  at(MouseManager).text = text(TextId::MouseManager);
  at(Other).text = text(TextId::Other);
  at(XYIndependent).text = text(TextId::XYIndependent);
  at(AngleSnapping).text = text(TextId::AngleSnapping);
  at(Backup).text = text(TextId::Backup);
  at(Restore).text = text(TextId::Restore);
  at(Reset).text = text(TextId::Reset);
  at(LiftAdjust).text = text(TextId::LiftAdjust);
  at(Osd).text = text(TextId::EnableOsd);
  at(MacroEdit).text = text(TextId::MacroEdit);
  at(MacroList).text = text(TextId::MacroList);
  at(Acceleration).text = text(TextId::DisableAcceleration);
  at(AutoAdjust).text = text(TextId::AutoLiftAdjust);
  at(ManualAdjust).text = text(TextId::ManualLiftAdjust);
  for (MainItem i : {ReportRate, MouseManager, Other, XYIndependent, AngleSnapping, LiftAdjust, Osd, MacroEdit,
                     MacroList, Acceleration}) {
    at(i).textColour = colours::LightText;
  }
  for (MainItem i : {ReportRate, MouseManager, Other, LiftAdjust, MacroEdit, MacroList}) {
    at(i).textOffsetX = 36;
  }
  // The four enable-flag boxes mirror bits 0..3 of the mouse's enable byte. Nothing in the
  // program acts on them, so they are shown as read-only state (dimmed, not clickable) with a
  // tip that says so.
  for (int bit = 0; bit < 4; ++bit) {
    const QPointF pos = layout::EnableFlagPos[static_cast<size_t>(bit)];
    SkinItem& box = at(enableFlagItem(bit));
    box = makeItem(Command::EnableFlag, check, art::CheckUnticked, art::CheckTicked, {pos.x(), pos.y(), 24, 24},
                   mainpage::Every, 4);
    box.text = QStringLiteral("Flag %1").arg(bit + 1);
    box.textColour = colours::MissingNormal;
    box.visible = false;
    box.disabled = true;
    box.toolTip = QStringLiteral(
                      "Enable flag %1: bit %2 of the mouse's enable byte, shown as the mouse "
                      "stores it (read-only)")
                      .arg(bit + 1)
                      .arg(bit);
  }

  // Tips: the language table's tips where it has them, else a short description.
  const auto tip = [this](TextId own, const QString& fallback) {
    const QString given = text(own);
    return given.isEmpty() ? fallback : given;
  };
  at(ReportRate).toolTip = QStringLiteral("How often the mouse reports its movement (125 to 1000 Hz)");
  at(MouseManager).toolTip = QStringLiteral("Back up the mouse's settings to a file, restore them, or reset them");
  at(Other).toolTip = QStringLiteral("On-screen display, pointer acceleration and angle snapping");
  at(Close).toolTip = QStringLiteral("Hide the window (the program stays in the notification area)");
  at(Minimise).toolTip = QStringLiteral("Minimise the window");
  at(XYIndependent).toolTip =
      tip(TextId::XYIndependentTip, QStringLiteral("Ticked: X and Y of each level are set separately.\n"
                                                   "Unticked: Y takes the value of X on every level."));
  at(AngleSnapping).toolTip =
      tip(TextId::AngleSnappingTip, QStringLiteral("Straightens nearly straight movements of the mouse"));
  at(Backup).toolTip = tip(TextId::BackupTip, QStringLiteral("Save every setting of the mouse to a backup file"));
  at(Restore).toolTip = tip(TextId::RestoreTip, QStringLiteral("Write a backup file back into the mouse"));
  at(Reset).toolTip = tip(TextId::ResetTip, QStringLiteral("Put every setting of the mouse back to its factory state"));
  at(LiftAdjust).toolTip = QStringLiteral("Adjust the lift-off distance, automatically or by a number");
  at(Osd).toolTip = tip(TextId::EnableOsdTip, QStringLiteral("Show a short pop-up when the level or profile changes"));
  at(MacroEdit).toolTip = tip(TextId::MacroEditTip, QStringLiteral("Open the macro editor"));
  at(MacroList).toolTip =
      QStringLiteral("Open the macro list: drag a macro from it onto a button of the mouse to assign it");
  at(Acceleration).toolTip = tip(TextId::DisableAccelerationTip,
                                 QStringLiteral("Turn the desktop's pointer acceleration off while the program runs"));
  at(AutoAdjust).toolTip = QStringLiteral("The mouse measures the surface while you move it");
  at(ManualAdjust).toolTip = QStringLiteral("Type the lift value yourself");

  // The fixed slider rows: the report rate of the option pop-up and the hidden lift level.
  SliderRow& rate = rows_[kReportRateRow];
  rate.type = SliderRow::ReportRate;
  rate.offset = 1;
  rate.minimum = 0;
  rate.maximum = 7;
  rate.step = 1;
  rate.label = text(TextId::ReportRate);
  rate.page = mainpage::Options;
  rate.track = QRectF(300, 156, 360, 12);
  SliderRow& lift = rows_[kLiftRow];
  lift.type = SliderRow::Number;
  lift.offset = 0;
  lift.minimum = 0;
  lift.maximum = 7;
  lift.step = 1;
  lift.label = text(TextId::LiftAdjustTitle);
  lift.page = mainpage::Lift;
  lift.visible = false;
  lift.track = QRectF(744, 534, 200, 12);
  layoutLevelRows();
}

void MainWindow::layoutLevelRows() {
  for (int level = 0; level < 4; ++level) {
    const double plateY = layout::PlateY + level * layout::PlatePitch;
    for (int axis = 0; axis < 2; ++axis) {
      SliderRow& row = rows_[static_cast<size_t>(level * 2 + axis)];
      const double top = plateY + layout::PlateLabelDy + axis * layout::RowPitch;
      const double left = layout::PlateX + layout::PlateLabelDx;
      row.type = SliderRow::Number;
      row.offset = 0;
      row.minimum = 1;
      row.step = 50;
      row.page = mainpage::Every;
      row.label = axis == 0 ? QStringLiteral("X") : QStringLiteral("Y");
      row.labelRect = QRectF(left, top, layout::RowLabelWidth, layout::RowHeight);
      row.track = QRectF(left + layout::TrackDx, top + (layout::RowHeight - layout::TrackHeight) / 2.0,
                         layout::TrackWidth, layout::TrackHeight);
      row.font = 16;
    }
  }
}

// ---- state from the controller ----

bool MainWindow::connected() const { return !noDevice_ && model_ && !model_->currentDevicePath.empty(); }

void MainWindow::setModel(const device::DeviceSettings* settings) {
  model_ = settings;
  refresh();
}

void MainWindow::setModelType(int modelType) { modelType_ = modelType; }

void MainWindow::setNoDevice() {
  noDevice_ = true;
  syncFromModel();
  update();
}

void MainWindow::setNoDeviceText(const QString& text) {
  if (text == noDeviceText_) return;
  noDeviceText_ = text;
  update();
}

void MainWindow::setFirstLoadPending(bool pending) {
  if (pending == firstLoadPending_) return;
  firstLoadPending_ = pending;
  update();
}

void MainWindow::setWaitingForFace(bool waiting) {
  if (waiting == waitingForFace_) return;
  waitingForFace_ = waiting;
  update();
}

QString MainWindow::noDeviceText() const { return noDeviceText_.isEmpty() ? text(TextId::NoDevice) : noDeviceText_; }

void MainWindow::refresh() {
  noDevice_ = false;
  std::fill(std::begin(reportedLevel_), std::end(reportedLevel_), false);
  syncFromModel();
  update();
}

void MainWindow::syncFromModel() {
  const bool isConnected = connected();
  setDeviceConnected(isConnected);
  item(MainItem::Osd).on = osd_;
  item(MainItem::Acceleration).on = noAcceleration_;
  if (!isConnected) {
    for (int bit = 0; bit < 4; ++bit) item(enableFlagItem(bit)).visible = false;
    for (int r = 0; r < kLevelRows; ++r) rows_[static_cast<size_t>(r)].visible = false;
    hoverButton_ = hoverTab_ = -1;
    return;
  }
  const device::DeviceSettings& m = *model_;
  const int maxStep = std::max(1, m.maxDpiStep);
  bool differ = false;
  for (int level = 0; level < 4; ++level) {
    const bool shown = m.levelOffered(level);
    for (int axis = 0; axis < 2; ++axis) {
      SliderRow& row = rows_[static_cast<size_t>(level * 2 + axis)];
      row.maximum = maxStep;
      row.visible = shown;
      const int v = axis == 0 ? m.levels[static_cast<size_t>(level)].x : m.levels[static_cast<size_t>(level)].y;
      // A level above the largest step the window offers (a factory 5000 DPI on a mouse
      // that reports 3200 as its largest step) is shown as it is, with the knob at the end.
      row.value = std::max(v, row.minimum);
    }
    if (shown && m.levels[static_cast<size_t>(level)].x != m.levels[static_cast<size_t>(level)].y) differ = true;
  }
  // Levels whose X and Y differ are edited axis by axis.
  if (differ) item(MainItem::XYIndependent).on = true;
  rows_[kReportRateRow].value = std::clamp(7 - m.reportRateCode, 0, 7);
  rows_[kLiftRow].value = std::clamp(m.liftLevel, 0, 7);
  item(MainItem::AngleSnapping).on = m.angleSnapping;
  const bool offered = device::enableFlagsOffered(m.generation(), m.firmwareVersion);
  for (int bit = 0; bit < 4; ++bit) {
    SkinItem& box = item(enableFlagItem(bit));
    box.visible = offered;
    box.on = (m.enableFlags >> bit) & 1;
  }
  if (regionsForRevision_ != (m.protocolRevision == 0 ? 0 : 1)) rebuildButtonRegions();
  const int maxScroll = std::max(0, uiButtonCount() * kButtonRowHeight - 319 - 3);
  listScroll_ = std::clamp(listScroll_, 0, maxScroll);
}

void MainWindow::setProgress(double value) {
  progress_ = value;
  update(layout::ProgressRect.adjusted(-4, -24, 4, 4).toAlignedRect());
}

void MainWindow::showNotice(const QString& message) {
  notice_ = message;
  noticeTimer_->start(5000);
  update();
}

void MainWindow::setOsdEnabled(bool on) {
  osd_ = on;
  item(MainItem::Osd).on = on;
}

void MainWindow::setAccelerationDisabled(bool on) {
  noAcceleration_ = on;
  item(MainItem::Acceleration).on = on;
}

bool MainWindow::osdEnabled() const { return osd_; }
bool MainWindow::accelerationDisabled() const { return noAcceleration_; }

void MainWindow::setAccelerationAvailable(bool available) {
  accelerationAvailable_ = available;
  update();
}

void MainWindow::showReportedLevel(int level, int x, int y) {
  if (level < 0 || level >= 4) return;
  SliderRow& rx = rows_[static_cast<size_t>(level * 2)];
  SliderRow& ry = rows_[static_cast<size_t>(level * 2 + 1)];
  rx.value = std::clamp(x, rx.minimum, std::max(rx.minimum, rx.maximum));
  ry.value = std::clamp(y, ry.minimum, std::max(ry.minimum, ry.maximum));
  reportedLevel_[level] = true;
  update();
}

void MainWindow::setAppFolder(const std::filesystem::path& folder) { appFolder_ = folder; }

// ---- views ----

QString MainWindow::rateText(int sliderValue) {
  const int divisor = 8 - sliderValue;
  return QStringLiteral("%1Hz").arg(divisor > 0 ? 1000 / divisor : 0);
}

QString MainWindow::reportRateText() const {
  return connected() ? rateText(std::clamp(7 - model_->reportRateCode, 0, 7)) : QString();
}

QString MainWindow::versionLine() const { return versionLine(strings_, connected() ? model_ : nullptr); }

QString MainWindow::versionLine(const settings::StringTable& strings, const device::DeviceSettings* model) {
  const std::u16string software(tableText(strings, TextId::SoftwareVersion));
  if (!model) return toQString(settings::formatTemplate(u"%s:%s", software, std::u16string(u"1.2")));
  return toQString(settings::formatTemplate(u"%s:%s , %s:%d.%d", software, std::u16string(u"1.2"),
                                            std::u16string(tableText(strings, TextId::FirmwareVersion)), 1,
                                            device::displayedFirmware(model->generation(), model->firmwareVersion)));
}

QRectF MainWindow::levelPlateRect(int level) const {
  if (!connected() || level < 0 || level >= std::min(model_->levelCount, 4)) return {};
  return QRectF(layout::PlateX, layout::PlateY + level * layout::PlatePitch, layout::PlateWidth, layout::PlateHeight);
}

QString MainWindow::levelPlateText(int level) const {
  return levelPlateRect(level).isEmpty() ? QString() : QStringLiteral("Lv.%1").arg(level + 1);
}

QRectF MainWindow::profileTabRect(int profile) const {
  if (!connected() || profile < 0 || profile >= std::min(model_->profileCount, 5)) return {};
  return QRectF(layout::TabX + profile * layout::TabPitch, layout::TabY, layout::TabWidth, layout::TabHeight);
}

int MainWindow::uiButtonCount() const {
  if (!connected()) return 0;
  const int art = device::generationModel(model_->generation()).uiButtons;
  return model_->uiButtonCount > 0 ? std::min(model_->uiButtonCount, art) : art;
}

QString MainWindow::buttonName(int uiButton) const {
  if (!connected() || uiButton < 0 || uiButton >= uiButtonCount()) return {};
  const bool short9 = model_->protocolRevision == 0;
  int entry = short9 ? layout::Short9ButtonNames[static_cast<size_t>(uiButton)]
                     : layout::Long64ButtonNames[static_cast<size_t>(uiButton)];
  if (entry >= 0) return localText(strings_, settings::StringFamily::BtOrder, static_cast<size_t>(entry));
  // Buttons without a name of their own: "Gaming" and a running number.
  int number = 0;
  for (int k = 0; k <= uiButton; ++k) {
    const int e =
        short9 ? layout::Short9ButtonNames[static_cast<size_t>(k)] : layout::Long64ButtonNames[static_cast<size_t>(k)];
    if (e < 0) ++number;
  }
  return toQString(
      settings::formatTemplate(u"%s%d", std::u16string(tableText(strings_, TextId::GamingButton)), number));
}

QString MainWindow::buttonFunctionText(int uiButton) const {
  if (!connected() || uiButton < 0 || uiButton >= uiButtonCount()) return {};
  const int device = model_->buttonMap[static_cast<size_t>(uiButton)];
  const device::ProfileSettings& profile =
      model_->profiles[static_cast<size_t>(std::clamp(model_->currentProfile, 0, 4))];
  if (device < 0 || device >= device::kMaxButtons) return {};
  return toQString(labels::ButtonText(profile.buttons[static_cast<size_t>(device)].record, strings_));
}

QRegion MainWindow::buttonRegion(int uiButton) const {
  const std::vector<QRegion>& regions = buttonRegions();
  if (uiButton < 0 || uiButton >= static_cast<int>(regions.size())) return {};
  return regions[static_cast<size_t>(uiButton)];
}

QPoint MainWindow::buttonPoint(int uiButton) const {
  const std::vector<QRegion>& regions = buttonRegions();
  if (uiButton < 0 || uiButton >= static_cast<int>(regions.size())) return {};
  const QRegion& region = regions[static_cast<size_t>(uiButton)];
  // The middle of the largest rectangle of the region.
  QRect best;
  for (const QRect& r : region) {
    if (r.width() * r.height() > best.width() * best.height()) best = r;
  }
  return best.center();
}

// ---- pointer ----

bool MainWindow::pictureButtonsActive() const {
  return currentPage() == mainpage::Main && connected() && progress_ < 0;
}

void MainWindow::rebuildButtonRegions() {
  buttonRegions_ = {};
  if (!connected()) return;
  const MouseModelArt& art = mouseModelArt(mouseModelFor(model_->protocolRevision));
  pictureRect_ = QRectF(layout::PictureX, layout::PictureY, 640, 400);
  auto build = std::make_shared<std::packaged_task<std::vector<QRegion>()>>(
      [buttons = art.buttons, origin = pictureRect_.topLeft().toPoint()] {
        std::vector<QRegion> regions;
        for (const MouseButtonArt& button : buttons) regions.push_back(skinRegion(button.overlay).translated(origin));
        return regions;
      });
  buttonRegions_ = build->get_future().share();
  QThreadPool::globalInstance()->start([build] { (*build)(); });
  regionsForRevision_ = model_->protocolRevision == 0 ? 0 : 1;
}

const std::vector<QRegion>& MainWindow::buttonRegions() const {
  static const std::vector<QRegion> none;
  return buttonRegions_.valid() ? buttonRegions_.get() : none;
}

int MainWindow::pictureButtonAt(QPointF point) const {
  if (!pictureButtonsActive()) return -1;
  const std::vector<QRegion>& regions = buttonRegions();
  const int count = std::min(uiButtonCount(), static_cast<int>(regions.size()));
  for (int k = 0; k < count; ++k) {
    if (regions[static_cast<size_t>(k)].contains(point.toPoint())) return k;
  }
  // Failing the picture, a row of the button list.
  if (point.y() >= layout::ListHitTop && point.y() <= layout::ListHitBottom && layout::ListRect.contains(point)) {
    const int row = static_cast<int>((point.y() - layout::ListRect.top() + listScroll_) / kButtonRowHeight);
    if (row >= 0 && row < uiButtonCount()) return row;
  }
  return -1;
}

int MainWindow::profileTabAt(QPointF point) const {
  if (!connected() || currentPage() != mainpage::Main) return -1;
  for (int p = 0; p < 5; ++p) {
    if (profileTabRect(p).contains(point)) return p;
  }
  return -1;
}

int MainWindow::levelPlateAt(QPointF point) const {
  if (!connected() || currentPage() != mainpage::Main) return -1;
  for (int level = 0; level < 4; ++level) {
    const QRectF plate = levelPlateRect(level);
    // The slider rows on the plate take their own presses.
    if (plate.contains(point) && sliderAt(point) < 0) return level;
  }
  return -1;
}

int MainWindow::sliderAt(QPointF point) const {
  if (!connected() || currentPage() != mainpage::Main) return -1;
  for (int r = 0; r < kLevelRows; ++r) {
    const SliderRow& row = rows_[static_cast<size_t>(r)];
    if (row.visible && row.grabs(point)) return r;
  }
  return -1;
}

bool MainWindow::pressOnEmpty(QMouseEvent* event) {
  const QPointF p = event->position();
  if (const int row = sliderAt(p); row >= 0) {
    dragRow_ = row;
    focusRow_ = row;
    setFocus(Qt::MouseFocusReason);
    // A press on the knob only takes hold of it; a press elsewhere on the track moves it there.
    const SliderRow& grabbed = rows_[static_cast<size_t>(row)];
    dragOnKnob_ = grabbed.knobRect().adjusted(-2, -2, 2, 2).contains(p);
    dragPressValue_ = grabbed.valueAt(p.x());
    if (!dragOnKnob_) dragSlider(p);
    return true;
  }
  if (const int row = valueTextRowAt(p); row >= 0) {
    // The value text takes its presses (a double click types the value).
    focusRow_ = row;
    setFocus(Qt::MouseFocusReason);
    return true;
  }
  if (const int level = levelPlateAt(p); level >= 0) {
    // A level is picked on the press itself.
    pressedPlate_ = level;
    if (level != model_->currentLevel) emit levelClicked(level);
    return true;
  }
  if (const int tab = profileTabAt(p); tab >= 0) {
    pressedTab_ = tab;
    return true;
  }
  if (const int button = pictureButtonAt(p); button >= 0) {
    pressedButton_ = button;
    return true;
  }
  return SkinWindow::pressOnEmpty(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  pressedTab_ = pressedButton_ = pressedPlate_ = -1;
  SkinWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (dragRow_ >= 0) {
    dragSlider(p);
    return;
  }
  SkinWindow::mouseMoveEvent(event);
  const int tab = hoverIndex() >= 0 ? -1 : profileTabAt(p);
  const int button = hoverIndex() >= 0 || tab >= 0 || levelPlateAt(p) >= 0 ? -1 : pictureButtonAt(p);
  if (tab != hoverTab_ || button != hoverButton_) {
    hoverTab_ = tab;
    hoverButton_ = button;
    // A button pointed at in the picture brings its row of the list into view.
    if (button >= 0 && !layout::ListRect.contains(p)) {
      const int top = button * kButtonRowHeight;
      const int visible = static_cast<int>(layout::ListRect.height());
      const int bound = uiButtonCount() * kButtonRowHeight - 319;
      const int maxScroll = std::max(0, bound > 0 ? bound - 3 : bound);
      if (top < listScroll_) listScroll_ = top;
      if (top + kButtonRowHeight > listScroll_ + visible) listScroll_ = top + kButtonRowHeight - visible;
      listScroll_ = std::clamp(listScroll_, 0, maxScroll);
    }
    update();
  }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return SkinWindow::mouseReleaseEvent(event);
  if (dragRow_ >= 0) {
    finishSliderDrag();
    return;
  }
  const QPointF p = event->position();
  const int tab = pressedTab_, button = pressedButton_;
  pressedTab_ = pressedButton_ = pressedPlate_ = -1;
  SkinWindow::mouseReleaseEvent(event);
  // Tabs and picture buttons act only when released where they were pressed.
  if (tab >= 0 && profileTabAt(p) == tab && connected() && tab != model_->currentProfile) emit profileClicked(tab);
  // While a click is opening the dialog (or it is open), a second click, such as the second
  // half of a double click, opens nothing more.
  if (button >= 0 && pictureButtonAt(p) == button && connected() && !chooserPending_) {
    const int profile = model_->currentProfile;
    emit buttonClicked(profile, button);
    if (opensChooser_) {
      // Opened from the event loop, as a posted message would be.
      chooserPending_ = true;
      QTimer::singleShot(0, this, [this, profile, button] {
        openButtonChooser(profile, button);
        chooserPending_ = false;
      });
    }
  }
}

void MainWindow::leaveEvent(QEvent* event) {
  hoverTab_ = hoverButton_ = -1;
  SkinWindow::leaveEvent(event);
  update();
}

void MainWindow::wheelEvent(QWheelEvent* event) {
  if (!connected()) return;
  // Over a sensitivity row (track, knob or value): one step per notch.
  if (currentPage() == mainpage::Main) {
    const QPointF p = event->position();
    int row = sliderAt(p);
    if (row < 0) row = valueTextRowAt(p);
    if (row >= 0) {
      wheelRemainder_ += event->angleDelta().y();
      const int notches = wheelRemainder_ / 120;
      wheelRemainder_ -= notches * 120;
      focusRow_ = row;
      if (notches != 0) setLevelRow(row, rows_[static_cast<size_t>(row)].stepped(notches));
      event->accept();
      return;
    }
  }
  if (!layout::ListRect.contains(event->position())) return;
  const int notches = wheel_.rows(event->angleDelta().y(), uiButtonCount() + 1);
  const int bound = uiButtonCount() * kButtonRowHeight - 319;
  const int maxScroll = std::max(0, bound > 0 ? bound - 3 : bound);
  listScroll_ = std::clamp(listScroll_ - kButtonRowHeight * notches, 0, maxScroll);
  hoverButton_ = pictureButtonAt(event->position());
  update();
  event->accept();
}

void MainWindow::dragSlider(QPointF point) {
  const int value = rows_[static_cast<size_t>(dragRow_)].valueAt(point.x());
  // Holding the knob changes nothing until the pointer reaches another notch.
  if (dragOnKnob_) {
    if (value == dragPressValue_) return;
    dragOnKnob_ = false;
  }
  setLevelRow(dragRow_, value);
}

void MainWindow::setLevelRow(int index, int value) {
  if (index < 0 || index >= kLevelRows) return;
  SliderRow& row = rows_[static_cast<size_t>(index)];
  if (!row.visible || value == row.value) return;
  row.value = value;
  const int level = index / 2;
  // Without "X-Y independent" both axes move together.
  if (!item(MainItem::XYIndependent).on) rows_[static_cast<size_t>(index ^ 1)].value = value;
  emit levelSliderMoved(level, rows_[static_cast<size_t>(level * 2)].value,
                        rows_[static_cast<size_t>(level * 2 + 1)].value);
  update();
}

void MainWindow::finishSliderDrag() {
  dragRow_ = -1;
  dragOnKnob_ = false;
}

void MainWindow::linkAxes() {
  if (!connected()) return;
  for (int level = 0; level < 4; ++level) {
    if (!model_->levelOffered(level)) continue;
    const device::LevelPair& pair = model_->levels[static_cast<size_t>(level)];
    if (pair.x == pair.y) continue;
    rows_[static_cast<size_t>(level * 2 + 1)].value = rows_[static_cast<size_t>(level * 2)].value;
    emit levelSliderMoved(level, pair.x, pair.x);
  }
}

int MainWindow::valueTextRowAt(QPointF point) const {
  if (!connected() || currentPage() != mainpage::Main) return -1;
  for (int r = 0; r < kLevelRows; ++r) {
    const SliderRow& row = rows_[static_cast<size_t>(r)];
    if (row.visible && row.valueTextRect().adjusted(0, -2, 0, 2).contains(point)) return r;
  }
  return -1;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (focusRow_ >= 0 && focusRow_ < kLevelRows && connected() && currentPage() == mainpage::Main &&
      rows_[static_cast<size_t>(focusRow_)].visible) {
    const int value = rows_[static_cast<size_t>(focusRow_)].valueForKey(event->key());
    if (value >= 0) {
      setLevelRow(focusRow_, value);
      event->accept();
      return;
    }
  }
  SkinWindow::keyPressEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = event->button() == Qt::LeftButton ? valueTextRowAt(event->position()) : -1;
  if (row < 0) return SkinWindow::mouseDoubleClickEvent(event);
  event->accept();
  // Asked from the event loop, after the double click's release.
  QTimer::singleShot(0, this, [this, row] { typeSliderValue(row); });
}

QString MainWindow::toolTipAt(QPointF point) const {
  if (QString own = SkinWindow::toolTipAt(point); !own.isEmpty()) return own;
  if (!connected() || currentPage() != mainpage::Main) return {};
  int row = sliderAt(point);
  if (row < 0) row = valueTextRowAt(point);
  if (row >= 0) {
    const SliderRow& r = rows_[static_cast<size_t>(row)];
    return QStringLiteral(
               "Lv.%1 %2: %3 DPI\nDrag, turn the wheel or use the arrow keys, Page Up/Down, Home/End;\n"
               "double-click the value to type it")
        .arg(row / 2 + 1)
        .arg(r.label)
        .arg(r.value * r.step);
  }
  for (int level = 0; level < 4; ++level) {
    if (levelPlateRect(level).contains(point))
      return QStringLiteral("Lv.%1: click to make it the current level").arg(level + 1);
  }
  for (int p = 0; p < 5; ++p) {
    if (profileTabRect(p).contains(point)) {
      const auto& name = model_->profiles[static_cast<size_t>(p)].name;
      return QStringLiteral("%1: click to switch to this profile")
          .arg(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    }
  }
  if (const int button = pictureButtonAt(point); button >= 0) {
    return QStringLiteral("%1: %2\n%3")
        .arg(buttonName(button), buttonFunctionText(button).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed(),
             text(TextId::ClickToChangeFunction));
  }
  return {};
}

// ---- commands ----

void MainWindow::onItemClicked(int index) { dispatchCommand(static_cast<MainCommand>(item(index).command)); }

void MainWindow::minimiseInsteadOfHiding() {
  hideHandled_ = true;
  showMinimized();
}

void MainWindow::dispatchCommand(MainCommand command) {
  switch (command) {
    case MainCommand::ReportRate:
      runReportRatePopup();
      break;
    case MainCommand::MouseManager:
      runManagerPopup();
      break;
    case MainCommand::OtherOptions:
      runOtherPopup();
      break;
    case MainCommand::LiftAdjust:
      runLiftPopup();
      break;
    case MainCommand::MacroList:
      emit macroListRequested();
      break;
    case MainCommand::MacroEdit:
      emit macroEditRequested();
      break;
    case MainCommand::Hide:
      // The owner hears first: without a notification area it minimises the window instead, and
      // a window that was hidden first could not be minimised in place on Wayland (the
      // compositor maps a hidden window anew, wherever it likes).
      hideHandled_ = false;
      emit hideRequested();
      if (!hideHandled_) hide();
      break;
    case MainCommand::Minimise:
      showMinimized();
      emit minimiseRequested();
      break;
    case MainCommand::XYIndependent: {
      SkinItem& box = item(MainItem::XYIndependent);
      box.on = !box.on;
      if (!box.on) linkAxes();
      repaintItem(static_cast<int>(MainItem::XYIndependent));
      update();
      break;
    }
    case MainCommand::AngleSnapping: {
      SkinItem& box = item(MainItem::AngleSnapping);
      box.on = !box.on;
      emit angleSnappingChanged(box.on);
      break;
    }
    case MainCommand::Backup:
    case MainCommand::Restore: {
      const bool save = command == MainCommand::Backup;
      // A restore overwrites the whole mouse: the user confirms before the file is chosen.
      if (!save && !confirmRestore()) break;
      QString path;
      if (fileChooser_) {
        path = fileChooser_(save);
      } else {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString filter = QStringLiteral("Backup (*.bf)");
        // A new backup is proposed as "mouse_<today>.bf" in the documents folder.
        const QString proposed = QDir(folder).filePath(
            QString::fromStdU16String(settings::BackupFileName(macro::Today())) + QStringLiteral(".bf"));
        path = save ? QFileDialog::getSaveFileName(this, text(TextId::Backup), proposed, filter)
                    : QFileDialog::getOpenFileName(this, text(TextId::Restore), folder, filter);
        if (save && !path.isEmpty() && !path.endsWith(QStringLiteral(".bf"), Qt::CaseInsensitive)) {
          path += QStringLiteral(".bf");
        }
      }
      if (path.isEmpty()) break;
      if (save)
        emit backupRequested(path);
      else
        emit restoreRequested(path);
      break;
    }
    case MainCommand::Reset:
      emit resetRequested();
      break;
    case MainCommand::Osd:
      osd_ = !osd_;
      item(MainItem::Osd).on = osd_;
      emit optionsAccepted(osd_, noAcceleration_, item(MainItem::AngleSnapping).on);
      break;
    case MainCommand::Acceleration:
      noAcceleration_ = !noAcceleration_;
      item(MainItem::Acceleration).on = noAcceleration_;
      emit optionsAccepted(osd_, noAcceleration_, item(MainItem::AngleSnapping).on);
      break;
    case MainCommand::AutoLift:
      emit liftCalibrateRequested();
      break;
    case MainCommand::ManualLift:
      runManualLift();
      break;
    case MainCommand::None:
    case MainCommand::EnableFlag:
      break;  // the enable-flag boxes only show the mouse's bits
  }
}

bool MainWindow::dropFunction(QPointF point, device::ButtonRecord record) {
  if (!pictureButtonsActive()) return false;
  const int uiButton = pictureButtonAt(point);
  if (uiButton < 0) return false;
  const int device = model_->buttonMap[static_cast<size_t>(uiButton)];
  // Device buttons 14 and 15 run a stored macro only in its first mode.
  if ((device == 14 || device == 15) && record.function >= 8 && record.function <= 10) record.function = 8;
  emit buttonAssigned(model_->currentProfile, uiButton, record);
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QString::fromLatin1(kButtonRecordMime)) ||
      event->mimeData()->hasFormat(QString::fromLatin1(kMacroFileMime)))
    event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  const int button = pictureButtonAt(event->position());
  if (button != hoverButton_) {
    hoverButton_ = button;
    update();
  }
  if (button >= 0) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (dropData(event->position(), *event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

bool MainWindow::dropData(QPointF point, const QMimeData& data) {
  const QByteArray bytes = data.data(QString::fromLatin1(kButtonRecordMime));
  if (bytes.size() != 4) return false;
  device::ButtonRecord record{static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                              static_cast<uint8_t>(bytes[2]), static_cast<uint8_t>(bytes[3])};
  const QByteArray file = data.data(QString::fromLatin1(kMacroFileMime));
  if (file.isEmpty()) return dropFunction(point, record);
  // A macro file: stored in a free slot of the mouse, then the button runs it in the mode the
  // record carries.
  if (!pictureButtonsActive() || record.function < 8 || record.function > 10) return false;
  const int uiButton = pictureButtonAt(point);
  if (uiButton < 0) return false;
  const int device = model_->buttonMap[static_cast<size_t>(uiButton)];
  if (device == 14 || device == 15) record.function = 8;
  record.p1 = record.p2 = record.p3 = 0;
  emit macroFileAssigned(model_->currentProfile, uiButton, QString::fromUtf8(file), record);
  return true;
}

}  // namespace qkal::ui
