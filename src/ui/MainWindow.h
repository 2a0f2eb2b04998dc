#pragma once
// The main window: a painted 1024 x 768 view of the current mouse (picture with its buttons,
// profile tabs, sensitivity levels, button list, command buttons, version line) and the source of
// the user's intents. It never talks to the mouse: every intent is a signal, the controller turns
// it into a model change and a device write on its own thread and calls refresh() afterwards.
//
//   MainWindow window(strings);
//   window.setModel(&sync.settings());          // null: "No device !!"
//   connect(&window, &MainWindow::levelClicked, controller, &Controller::selectLevel);
//   ... after a load or a write: window.refresh();
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include "device/ButtonRecord.h"
#include "device/DeviceSettings.h"
#include "macro/MacroListItem.h"
#include "settings/Strings.h"
#include "ui/SliderRow.h"
#include "ui/Text.h"
#include "ui/WheelSpeed.h"
#include "ui/skin/SkinWindow.h"

class QMimeData;
class QTimer;

namespace qkal::ui {

class LevelOsd;

// What a click on one of the main window's items does (the item's `command`).
enum class MainCommand : int {
  None,
  ReportRate,    // the report rate pop-up
  MouseManager,  // the backup / restore / reset pop-up
  OtherOptions,  // the OSD / acceleration / angle snapping pop-up
  LiftAdjust,    // the automatic / manual lift adjustment pop-up
  MacroEdit,     // the macro editor
  Hide,          // caption: hide to the notification area
  Minimise,      // caption
  XYIndependent,
  AngleSnapping,
  Osd,
  Acceleration,
  Backup,
  Restore,
  Reset,
  AutoLift,
  ManualLift,
  EnableFlag,  // the enable-flag boxes: shown only, no action
  MacroList,   // the macro list window
};

constexpr int commandId(MainCommand command) { return static_cast<int>(command); }

// The main window's items, in the order of its item list.
enum class MainItem : int {
  ReportRate,
  MouseManager,
  Other,
  Close,
  Minimise,
  XYIndependent,
  AngleSnapping,
  Backup,
  Restore,
  Reset,
  LiftAdjust,
  Osd,
  MacroEdit,
  Acceleration,
  AutoAdjust,
  ManualAdjust,
  MacroList,
  FirstEnableFlag,  // four boxes: bits 0..3 of the mouse's enable byte
  Count = FirstEnableFlag + 4,
};

// Pages of the main window's items and slider rows. The window shows only the main page; the
// items and rows of the others hold the labels, tips and states its pop-ups take over.
namespace mainpage {
inline constexpr int Every = -1;
inline constexpr int Main = 0;
inline constexpr int Lift = 1;
inline constexpr int Options = 2;
}  // namespace mainpage

// The enable-flag box of bit 0..3.
constexpr MainItem enableFlagItem(int bit) {
  return static_cast<MainItem>(static_cast<int>(MainItem::FirstEnableFlag) + bit);
}

class MainWindow : public SkinWindow {
  Q_OBJECT
 public:
  static constexpr int kLevelRows = 8;  // slider rows 0..7: X and Y of levels 1..4
  static constexpr int kReportRateRow = 8;
  static constexpr int kLiftRow = 9;
  static constexpr int kButtonRowHeight = 34;

  explicit MainWindow(const settings::StringTable& strings = settings::defaultStrings(), QWidget* parent = nullptr);
  ~MainWindow() override;

  // ---- what the controller tells the window (window thread only) ----

  // The model shown; null (or a model without a current device) shows "No device !!". The
  // window keeps the pointer and reads it on every paint: call refresh() after each change.
  void setModel(const device::DeviceSettings* settings);
  // Model type of the loaded mouse (the manual lift entry allows 3 digits, at most 255, on
  // types 12 and 13; 5 digits, at most 3000, otherwise).
  void setModelType(int modelType);
  // Re-reads the model (sliders, check boxes, tabs, list) and repaints.
  void refresh();
  // Shows the "No device !!" state until the next refresh() finds a current device in the model
  // (the model pointer is kept).
  void setNoDevice();
  // The words shown instead of "No device !!" while no mouse is loaded (the attached mouse
  // answers busy); empty: "No device !!" again.
  void setNoDeviceText(const QString& text);
  // What the window shows while no mouse is loaded.
  QString noDeviceText() const;
  // Until the first look for a mouse has ended the window does not say "No device !!" (the mouse
  // is usually there, and shown moments later); it shows the background and the version line.
  void setFirstLoadPending(bool pending);
  bool firstLoadPending() const { return firstLoadPending_; }
  // While the UI face is still being read (a visible start reads the font database after the
  // first frame), the window leaves out its version line, the one text it shows before the mouse
  // is loaded, instead of waiting for the face; the end of the wait draws it. Other texts, shown
  // only later, wait for the face when it is still being read.
  void setWaitingForFace(bool waiting);
  bool waitingForFace() const { return waitingForFace_; }
  // Progress of a load, reset or bulk write, 0 to 1; a negative value hides the bar. While the
  // bar is shown an operation is running and the picture buttons do not react.
  void setProgress(double value);
  // A short, non-blocking notice at the bottom of the window (a device command failed, ...);
  // it fades after a few seconds.
  void showNotice(const QString& text);
  // Called by a receiver of hideRequested: the window minimises instead of hiding (a desktop
  // without a notification area could not bring a hidden window back).
  void minimiseInsteadOfHiding();
  // The options that live in the settings file (mirrored in the option pop-up's check boxes).
  void setOsdEnabled(bool on);
  void setAccelerationDisabled(bool on);
  bool osdEnabled() const;
  bool accelerationDisabled() const;
  // Whether this desktop lets the program switch the pointer acceleration; when it does not,
  // the option says so (its value is still kept in the settings file).
  void setAccelerationAvailable(bool available);
  bool accelerationAvailable() const { return accelerationAvailable_; }
  // Whether the desktop tells which application is in front, which switching the profile per
  // application needs; when it does not, the Other options pop-up says so.
  void setAppSwitchingAvailable(bool available) { appSwitchingAvailable_ = available; }
  bool appSwitchingAvailable() const { return appSwitchingAvailable_; }
  // A message the user confirms with OK (a file that cannot be used, ...), in the general pop-up.
  void showMessage(const QString& text);
  // The lift value the mouse reports while the lift calibration dialog is open.
  void showLiveLift(int value);
  // A state report's X and Y of a level, shown on that level's sliders (the model's stored
  // values are not changed; the next refresh() shows them again).
  void showReportedLevel(int level, int x, int y);
  // The window (for the level pop-up) that shows level and profile changes; owned here, made on
  // the first call.
  LevelOsd* levelPopup();
  // Folder of "bulitin.ini" and "keyboard.ini" (default: the executable's folder).
  void setAppFolder(const std::filesystem::path& folder);
  // The language of the texts: the on-screen keyboard is the Japanese "keyboard.ini" for 1041
  // and the US layout "keyboard_us.ini" for every other language (default 1033).
  void setLanguageId(int languageId) { languageId_ = languageId; }
  std::filesystem::path keyboardFile() const;
  // When false, a picture-button click only emits buttonClicked; when true (the default) the
  // window also opens the button settings dialog and emits buttonAssigned (or
  // macroFileAssigned) when the user picks a function.
  void setOpensButtonChooser(bool on) { opensChooser_ = on; }
  // The rows the dialog's macro area offers (the library's memory list), asked for each time
  // the dialog opens; none when unset.
  using MacroRowsSource = std::function<std::vector<macro::MacroListItem>()>;
  void setMacroRowsSource(MacroRowsSource source) { macroRows_ = std::move(source); }
  // Picks the backup file: save = true for a backup, false for a restore; an empty text
  // cancels. The default shows the desktop's standard file dialog (tests put their own here).
  using FileChooser = std::function<QString(bool save)>;
  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

  // Closes the pop-up, entry dialog or chooser the window has open, as Cancel (the controller
  // does this when the current mouse goes away or changes profile on its own).
  void closeDialogs();

  // The mime type of a button function dragged onto the picture (four bytes: function,
  // parameter 1, 2, 3), e.g. from the macro editor's function library.
  static constexpr const char* kButtonRecordMime = "application/x-qkal-button-record";
  // A macro file dragged onto the picture (its path, UTF-8), with the run mode in a button
  // record of the type above (function 8, 9 or 10, no address): the file is stored in the mouse
  // and the button runs it (macroFileAssigned).
  static constexpr const char* kMacroFileMime = "application/x-qkal-macro-file";
  // A function dropped on a picture button: assigned to that button of the current profile
  // (buttonAssigned). A macro (function 8, 9 or 10) dropped on device button 14 or 15 is stored
  // with function 8. Returns false when the point is on no button.
  bool dropFunction(QPointF point, device::ButtonRecord record);
  // What a drop onto the window does with the dragged data: a button record (kButtonRecordMime)
  // as dropFunction, a macro file (kMacroFileMime) stored and run by the button under `point`.
  // False when the data holds neither or the point is on no button.
  bool dropData(QPointF point, const QMimeData& data);

  // Modal questions the controller's hooks may ask (window thread; call through a blocking
  // queued connection from a worker): yes/no (form 10), the lift calibration guide (form 7).
  bool askYesNo(const QString& question);
  bool runCalibrationDialog();

  // ---- read-only views for tests and tools ----
  const device::DeviceSettings* model() const { return model_; }
  bool connected() const;
  QString versionLine() const;
  // The version line for `model`, or without a mouse (nullptr).
  static QString versionLine(const settings::StringTable& strings, const device::DeviceSettings* model);
  QString reportRateText() const;            // "1000Hz" ... of the model's rate code
  static QString rateText(int sliderValue);  // "%dHz" of 1000 / (8 - value)
  QString noticeText() const { return notice_; }
  const SliderRow& sliderRow(int row) const { return rows_.at(static_cast<size_t>(row)); }
  QRectF levelPlateRect(int level) const;    // empty when the level is not shown
  QString levelPlateText(int level) const;   // "Lv.1" ...
  QRectF profileTabRect(int profile) const;  // empty when not shown
  QRectF pictureRect() const { return pictureRect_; }
  QPoint buttonPoint(int uiButton) const;    // a point inside the button's hit region
  QRegion buttonRegion(int uiButton) const;  // the button's hit region in window coordinates
  QString buttonName(int uiButton) const;
  QString buttonFunctionText(int uiButton) const;
  int uiButtonCount() const;
  int listScroll() const { return listScroll_; }
  int pictureButtonAt(QPointF point) const;  // -1 none
  // The sensitivity row the keys act on (the last one pressed), -1 none.
  int focusedSliderRow() const { return focusRow_; }
  QString toolTipAt(QPointF point) const override;

 signals:
  // Level and profile picks (the model is not changed by the window).
  void levelClicked(int level);
  void profileClicked(int profile);
  // A level slider settled on new steps (X and Y, steps of 50 DPI).
  void levelSliderMoved(int level, int x, int y);
  // Report rate chosen in its pop-up: the new rate code (rate = 1000 / (code + 1) Hz).
  void reportRateMoved(int code);
  void angleSnappingChanged(bool on);
  void liftLevelMoved(int value);
  // The "Other" pop-up closed with OK. The window already keeps the OSD and acceleration
  // flags; the controller stores them, applies the acceleration and writes angle snapping.
  void optionsAccepted(bool osd, bool disableAcceleration, bool angleSnapping);
  // A picture button (UI button index) of a profile was clicked.
  void buttonClicked(int profile, int uiButton);
  // The button settings dialog picked a function for a UI button.
  void buttonAssigned(int profile, int uiButton, qkal::device::ButtonRecord record);
  // It picked a macro file to run in the mode of `record` (function 8, 9 or 10): the file is
  // to be stored in a free macro slot and the button pointed at it.
  void macroFileAssigned(int profile, int uiButton, const QString& file, qkal::device::ButtonRecord record);
  // Mouse manager: backup to / restore from a file the user picked; reset (not yet confirmed:
  // the reset operation asks through its hook).
  void backupRequested(const QString& path);
  void restoreRequested(const QString& path);
  void resetRequested();
  void liftCalibrateRequested();
  void manualLiftEntered(int value);
  void macroEditRequested();
  void macroListRequested();
  // Caption buttons. Hide: told first; the window then hides (stays in the notification area)
  // unless a receiver called minimiseInsteadOfHiding(). Minimise: the window minimises itself,
  // then tells.
  void hideRequested();
  void minimiseRequested();

 protected:
  void paintBackground(QPainter& painter) override;
  void paintFixedArt(QPainter& painter) override;
  void paintContent(QPainter& painter) override;
  void onItemClicked(int index) override;
  bool pressOnEmpty(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 public:
  // Runs a command as if its item had been clicked (the pop-ups hand their choice on this way).
  void dispatchCommand(MainCommand command);
  // The item by its name (the base class's item(int) takes an index of the list).
  using SkinWindow::item;
  SkinItem& item(MainItem which) { return item(static_cast<int>(which)); }
  const SkinItem& item(MainItem which) const { return items().at(static_cast<size_t>(which)); }

 private:
  void buildItems();
  void layoutLevelRows();
  void syncFromModel();
  void paintPicturePanel(QPainter& painter);
  void paintProfileTabs(QPainter& painter);
  void paintLevelColumn(QPainter& painter);
  void paintButtonList(QPainter& painter);
  void paintVersionLine(QPainter& painter);
  void paintNoticeAndProgress(QPainter& painter);
  void rebuildButtonRegions();
  int profileTabAt(QPointF point) const;
  int levelPlateAt(QPointF point) const;
  int sliderAt(QPointF point) const;
  bool pictureButtonsActive() const;
  void dragSlider(QPointF point);
  void finishSliderDrag();
  // Sets a sensitivity row to a value as a drag would (the other axis follows unless "X-Y
  // independent" is ticked) and reports the level's new steps.
  void setLevelRow(int row, int value);
  int valueTextRowAt(QPointF point) const;
  void typeSliderValue(int row);
  // Unticking "X-Y independent": every shown level whose Y differs takes X's value.
  void linkAxes();
  void openButtonChooser(int profile, int uiButton);
  void runReportRatePopup();
  void runManagerPopup();
  void runOtherPopup();
  void runLiftPopup();
  void runManualLift();
  // "Current setting will be overwritten !! continue?" before a restore; true on OK.
  bool confirmRestore();
  QString text(TextId id) const;

  const settings::StringTable& strings_;
  const device::DeviceSettings* model_ = nullptr;
  int modelType_ = 0;
  int languageId_ = 1033;
  std::filesystem::path appFolder_;
  std::array<SliderRow, 10> rows_{};
  // Window coordinates, per UI button. Built on the thread pool from the button overlays when a
  // model of the other mouse is shown (decoding 12 or 18 overlays would hold up the window's
  // first frame with the mouse); the first look waits for them.
  std::shared_future<std::vector<QRegion>> buttonRegions_;
  const std::vector<QRegion>& buttonRegions() const;
  int regionsForRevision_ = -1;
  QRectF pictureRect_;
  int hoverButton_ = -1;
  int pressedButton_ = -1;
  int hoverTab_ = -1;
  int pressedTab_ = -1;
  int pressedPlate_ = -1;
  int dragRow_ = -1;
  bool dragOnKnob_ = false;  // the press grabbed the knob: nothing changes until it moves a notch
  int dragPressValue_ = 0;
  int focusRow_ = -1;
  int wheelRemainder_ = 0;
  bool chooserPending_ = false;  // a picture-button click is opening the button settings dialog
  int listScroll_ = 0;
  WheelSpeed wheel_;
  double progress_ = -1;
  QString notice_;
  QTimer* noticeTimer_ = nullptr;
  bool noDevice_ = false;
  bool hideHandled_ = false;             // a receiver of hideRequested minimised the window instead
  bool connectedArtPrefetched_ = false;  // the picture of a connected mouse is being made
  QString noDeviceText_;                 // empty: the string table's "No device !!"
  bool firstLoadPending_ = false;
  bool waitingForFace_ = false;
  bool opensChooser_ = true;
  FileChooser fileChooser_;
  MacroRowsSource macroRows_;
  int editedButton_ = -1;  // the picture button whose chooser is open
  QPointer<QWidget> openDialog_;
  bool osd_ = false;
  bool noAcceleration_ = false;
  bool accelerationAvailable_ = true;
  bool appSwitchingAvailable_ = true;
  bool reportedLevel_[4] = {};
  LevelOsd* levelPopup_ = nullptr;
};

}  // namespace qkal::ui
