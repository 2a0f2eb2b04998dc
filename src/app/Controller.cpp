#include "app/Controller.h"

#include <QtCore/QDebug>
#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSystemTrayIcon>

#include <algorithm>
#include <cctype>

#include "app/DesktopNotifications.h"
#include "app/DeviceWatcher.h"
#include "app/TrayIcon.h"
#include "app/UpgradeFlow.h"
#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "device/InputReports.h"
#include "device/Models.h"
#include "host/AccelerationPolicy.h"
#include "host/HorizontalScroll.h"
#include "host/ProfileSwitcher.h"
#include "host/VirtualTouch.h"
#include "macro/DeviceMacroStore.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/HostInput.h"
#include "platform/desktop/PointerAcceleration.h"
#include "platform/desktop/PointerPosition.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/lock/ProcessLock.h"
#include "settings/Backup.h"
#include "ui/DeviceSwitcher.h"
#include "ui/LevelOsd.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/skin/SkinImage.h"

namespace qkal::app {

using device::SettingsSync;
using device::SyncResult;
using device::SyncStatus;

namespace {

// What the user can do after a failed backup or restore.
QString backupAdvice(const settings::BackupResult& r) {
  switch (r.status) {
    case settings::BackupStatus::FileFailed:
      return QStringLiteral("choose another file or folder and try again.");
    case settings::BackupStatus::ImageTooLong:
      return QStringLiteral("the backup belongs to another model; choose a backup of this mouse.");
    case settings::BackupStatus::SettingsRefused:
      return QStringLiteral("nothing was written; check the settings file and its folder, then try again.");
    case settings::BackupStatus::SettingsFailed:
      return QStringLiteral("the mouse is restored; check that the settings folder is writable.");
    case settings::BackupStatus::ReloadFailed:
      return QStringLiteral("the mouse is restored; unplug it and plug it in to load it again.");
    default:
      return QStringLiteral("check that the mouse is plugged in and try again.");
  }
}

constexpr int kQuitDrainMs = 5000;  // how long the quit path waits for queued writes
constexpr int kShowRetryMs = 20;    // the window is raised once it shows
constexpr int kFirstLoadMs = 10;
// As long as the on-screen display stays (80 steps of 20 ms and its fade).
constexpr int kLevelNotificationMs = 2000;
constexpr const char* kWindowTitle = "KORVEN Q-KAL10 20 Config";

// Runs `then` once, from the event loop, after the first paint of the widget it watches (or
// after a second, should the desktop not expose the window).
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget& widget, std::function<void()> then) : QObject(&widget), then_(std::move(then)) {
    widget.installEventFilter(this);
    QTimer::singleShot(1000, this, [this] { fire(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) fire();
    return false;
  }

 private:
  void fire() {
    if (!then_) return;
    parent()->removeEventFilter(this);
    QTimer::singleShot(0, parent(), std::move(then_));  // after the painted frame is flushed
    then_ = nullptr;
    deleteLater();
  }

  std::function<void()> then_;
};

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

Controller::Controller(device::DeviceLink& link, const settings::StringTable& strings, ui::MainWindow& window,
                       macro::MacroLibrary* library, QWidget* macroEditor, Options options, QObject* parent)
    : QObject(parent),
      link_(link),
      strings_(strings),
      window_(window),
      library_(library),
      macroEditor_(macroEditor),
      opts_(std::move(options)),
      session_(std::make_unique<DeviceSession>(link, quitting_)),
      view_(session_->view()),
      writes_(std::make_unique<DelayedWrites>([this](QString what, Op op) { enqueue(std::move(what), std::move(op)); },
                                              [this] { return deviceCurrent(); })),
      watcher_(new DeviceWatcher(link, quitting_, deviceCurrentFlag_, this)) {
  connect(session_.get(), &DeviceSession::modelReady, this, &Controller::takeModel);
  connect(session_.get(), &DeviceSession::failed, this, &Controller::notice);
  connect(session_.get(), &DeviceSession::loadStateChanged, this, [this](bool started) {
    window_.setProgress(started ? 0.0 : -1.0);
    if (!started) window_.setFirstLoadPending(false);
  });
  connect(watcher_, &DeviceWatcher::deviceRemoved, this, &Controller::onDeviceRemoved);
  connect(watcher_, &DeviceWatcher::loadWanted, this, [this](int delayMs) { loadTimer_.start(delayMs); });
  connect(watcher_, &DeviceWatcher::deviceProbed, this, [this] {
    refreshWindow();
    followInput();
  });
  connect(watcher_, &DeviceWatcher::inputReport, this, &Controller::onInputReport);

  showTimer_.setSingleShot(true);
  connect(&showTimer_, &QTimer::timeout, this, [this] {
    if (quitting_.load()) return;
    if (!window_.isVisible()) {
      showTimer_.start(kShowRetryMs);  // keeps running until the window shows
      return;
    }
    raiseWindow();
    refreshWindow();
  });
  loadTimer_.setSingleShot(true);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    firstLoadDue_ = false;
    if (!quitting_.load()) startLoad();
  });
  setWaits(waits_);
  connect(&appSwitchTimer_, &QTimer::timeout, this, [this] {
    if (!quitting_.load()) switchForForegroundApplication();
  });

  SettingsSync& sync = session_->sync();
  device::SyncHooks& hooks = sync.hooks();
  hooks.progress = [this](double value) {
    QMetaObject::invokeMethod(
        &window_, [this, value] { window_.setProgress(value); }, Qt::QueuedConnection);
  };
  hooks.confirmReset = [this] {
    return session_->ask([this] { return window_.askYesNo(ui::localText(strings_, ui::TextId::ResetQuestion)); });
  };
  hooks.calibrationDialog = [this] { return session_->ask([this] { return window_.runCalibrationDialog(); }); };
  // Before every load: mice that need new firmware are upgraded (pop-ups on the window thread).
  upgrade_ = std::make_unique<UpgradeFlow>(link_, *session_, window_, strings_,
                                           UpgradeFlow::defaultConfig(opts_.paths.appFolder));
  hooks.upgradeCheck = [this] { return upgrade_->check(); };
  // A reset of the loaded mouse also forgets the per-application entries (before the question,
  // so that a declined reset forgets them too, as the command line's reset does).
  hooks.beforeResetConfirmation = [this] {
    session_->onWindowThread([this] {
      prefs_.apps = settings::DefaultAppEntries(strings_);
      savePreferences();
      if (switcher_) switcher_->forget();
    });
  };
  // Every load ends with the reload pulse: the library's views show the loaded mouse's macros.
  reloadListener_ = sync.reloadEvent().add([this] { postDeviceMacros(session_->sync().settings(), true); });

  window_.setModel(&view_);
  window_.setOpensButtonChooser(true);
  window_.installEventFilter(this);
  using W = ui::MainWindow;
  connect(&window_, &W::levelClicked, this, &Controller::onLevelClicked);
  connect(&window_, &W::profileClicked, this, &Controller::onProfileClicked);
  connect(&window_, &W::levelSliderMoved, this, &Controller::onLevelSlider);
  connect(&window_, &W::reportRateMoved, this, &Controller::onReportRate);
  connect(&window_, &W::angleSnappingChanged, this, &Controller::onAngleSnapping);
  connect(&window_, &W::liftLevelMoved, this, &Controller::onLiftLevel);
  connect(&window_, &W::optionsAccepted, this, &Controller::onOptionsAccepted);
  connect(&window_, &W::buttonAssigned, this, &Controller::onButtonAssigned);
  connect(&window_, &W::macroFileAssigned, this, &Controller::onMacroFileAssigned);
  window_.setMacroRowsSource(
      [this] { return library_ ? library_->memoryList() : std::vector<macro::MacroListItem>{}; });
  connect(&window_, &W::manualLiftEntered, this, &Controller::onManualLift);
  connect(&window_, &W::backupRequested, this, [this](const QString& file) { onBackup(file, false); });
  connect(&window_, &W::restoreRequested, this, [this](const QString& file) { onBackup(file, true); });
  connect(&window_, &W::resetRequested, this, [this] {
    // The reset ends like a load: the progress goes away and the picture buttons react again,
    // also when it was declined or failed.
    enqueue(QStringLiteral("Reset"), [this](SettingsSync& s) {
      const SyncResult r = s.ResetToDefaults();
      QMetaObject::invokeMethod(
          this,
          [this, done = r.ok()] {
            window_.setProgress(-1.0);
            if (done) window_.showNotice(QStringLiteral("The mouse was reset to its factory settings"));
          },
          Qt::QueuedConnection);
      return r;
    });
  });
  connect(&window_, &W::liftCalibrateRequested, this, [this] {
    if (!deviceCurrent() || calibrationOpen_) return;
    calibrationOpen_ = true;
    enqueue(QStringLiteral("Lift adjustment"), [this](SettingsSync& s) {
      const SyncResult r = s.CalibrateLift();
      // The result: the lift value the mouse holds now (read back after an accepted measurement).
      const int lift = s.settings().liftValue;
      QMetaObject::invokeMethod(
          this,
          [this, done = r.ok(), lift] {
            calibrationOpen_ = false;
            if (done)
              window_.showNotice(QStringLiteral("Lift adjustment finished: the mouse's lift value is %1").arg(lift));
          },
          Qt::QueuedConnection);
      return r;
    });
  });
  connect(&window_, &W::macroEditRequested, this, [this] {
    QWidget* editor = this->macroEditor();
    if (!editor) return;
    editor->show();
    editor->raise();
    editor->activateWindow();
  });
  connect(&window_, &W::hideRequested, this, [this] {
    // Without a notification area (no tray on this desktop, or none yet) a hidden window could
    // only come back through a second start: the window is minimised instead and the program
    // keeps running.
    if (tray_ || quitting_.load()) return;
    qInfo("window: no notification area; minimised instead of hidden");
    window_.minimiseInsteadOfHiding();
  });
}

Controller::~Controller() {
  watcher_->stop();
  scroll_.reset();
  touch_.reset();
  session_->finish(kQuitDrainMs);
  session_->sync().reloadEvent().remove(reloadListener_);
}

// ---- initialisation --------------------------------------------------------------------------

void Controller::setWaits(const Waits& waits) {
  waits_ = waits;
  appSwitchTimer_.setInterval(waits_.appSwitchMs);
  watcher_->setArrivalWaits(waits_.arrivalProbeMs, waits_.arrivalLoadMs);
}

void Controller::start() {
  prefs_ =
      settings::LoadPreferences(opts_.paths.settingsFile(), strings_, settings::ExecutableNames::fromEnvironment());
  window_.setOsdEnabled(prefs_.osd != 0);
  wireMacroEditor();
  window_.setAccelerationDisabled(prefs_.disableAcceleration == 1);

  // What the window does not need for its first frame waits for it in a visible start: the host
  // services (each opens a device or a connection to the display: some milliseconds together),
  // the notification icon (it asks the desktop's bus for a notification area, tens of
  // milliseconds) and the windows' icon (seven sizes decoded, then sent to the display as one
  // property of each window). Everything that uses a host service checks that it is there.
  if (opts_.startHidden) {
    startHostServices();
    QApplication::setWindowIcon(ui::applicationIcon());
    setUpTray();
  } else {
    new AfterFirstPaint(window_, [this] {
      if (quitting_.load()) return;
      emit firstFrameShown();
      // The mouse is read once the first frame is out, so reading it does not take the second
      // core from the window thread and the display server while they bring the window up.
      loadTimer_.start(kFirstLoadMs);
      startHostServices();
      QApplication::setWindowIcon(ui::applicationIcon());
      if (!tray_) setUpTray();
    });
  }
  window_.setWindowTitle(QString::fromLatin1(kWindowTitle));

  watcher_->start();

  // A hidden start never shows the window, so the show timer runs only for a visible one.
  if (!opts_.startHidden) {
    window_.setFirstLoadPending(true);
    window_.show();
    showTimer_.start(kShowRetryMs);
  } else {
    loadTimer_.start(kFirstLoadMs);
  }
}

void Controller::startHostServices() {
  // The scroll worker first: it claims the injection for this process of the desktop.
  // A virtual mouse through uinput (X11 and Wayland), else XTest; the log says which.
  if (!host_.scrollInjector)
    host_.scrollInjector = platform::makeDesktopScrollInjector(
        [](const std::string& line) { qInfo().noquote() << QString::fromStdString(line); });
  if (!host_.scrollOwner) host_.scrollOwner = platform::makeProcessLock(host::kScrollOwnerLockName);
  scroll_ = std::make_unique<host::HorizontalScroll>(*host_.scrollInjector, *host_.scrollOwner);
  scroll_->start();
  if (!host_.foregroundWindow) host_.foregroundWindow = platform::makeX11ForegroundWindow();
  switcher_ = std::make_unique<host::ProfileSwitcher>(*host_.foregroundWindow);

  if (!pointer_) pointer_ = platform::makeDesktopPointerAcceleration();
  window_.setAccelerationAvailable(pointer_->available());
  if (prefs_.disableAcceleration != 0) applyAcceleration();
  startVirtualTouch();
  window_.setAppSwitchingAvailable(host_.foregroundWindow->available());
  if (host_.foregroundWindow->available()) appSwitchTimer_.start();
}

void Controller::startVirtualTouch() {
  // Elsewhere a monitor of the desktop's start menu runs beside the touch thread and makes the
  // horizontal scrolling inject while that menu is shown; a Linux desktop has no such
  // notification, so nothing is started for it and host::startMenuVisible stays 0.
  if (prefs_.virtualTouch == 0) return;  // turned off in set.ini: no device is created
  if (!host_.pointerPosition) host_.pointerPosition = platform::makeX11PointerPosition();
  const auto log = [](const std::string& line) { qInfo().noquote() << QString::fromStdString(line); };
  // The contact is put under the pointer: without the pointer's position (a Wayland session) a
  // touch would land anywhere, so the feature stays off whatever touch device there is.
  if (!host_.pointerPosition->available()) {
    log("virtual touch: unavailable (" + host_.pointerPosition->unavailableReason() + ")");
    return;
  }
  if (!host_.touchInjector) {
    const platform::ScreenPoint size = host_.pointerPosition->screenSize();
    platform::TouchInjectorChoice choice =
        platform::chooseTouchInjector(*platform::makeLibevdevUinput(), size.x, size.y);
    log(choice.description);
    host_.touchInjector = std::move(choice.injector);
  }
  touchAvailable_ = host::touchAvailable(host_.touchInjector && host_.touchInjector->available(), prefs_.virtualTouch);
  if (library_) {
    library_->setTouchAvailable(touchAvailable_);
    library_->BuildFunctionLists();
  }
  if (!touchAvailable_) return;
  if (!host_.touchOwner) host_.touchOwner = platform::makeProcessLock(host::kTouchOwnerLockName);
  // The touch thread asks for the pointer; where it cannot be read, the contact stays where it was.
  auto pointer = [where = host_.pointerPosition, last = host::PointerPoint{}]() mutable {
    if (const auto at = where->position()) last = {at->x, at->y};
    return last;
  };
  touch_ = std::make_unique<host::VirtualTouch>(*host_.touchInjector, platform::systemClock(), std::move(pointer),
                                                *host_.touchOwner);
  touch_->start();
}

// ---- the session ----------------------------------------------------------------------------------

void Controller::takeModel(const std::shared_ptr<device::DeviceSettings>& model, int modelType) {
  // Another mouse: the program in front is looked at again for it.
  if (model->currentDevicePath != view_.currentDevicePath && switcher_) switcher_->forget();
  if (model->currentDevicePath != view_.currentDevicePath) reportedLevels_ = {};
  view_ = *model;
  deviceCurrentFlag_.store(!view_.currentDevicePath.empty());
  window_.setModelType(modelType);
  if (view_.currentDevicePath.empty()) window_.setNoDevice();
  refreshWindow();
  followInput();
  emit modelTaken();
}

void Controller::notice(const QString& what, const SyncResult& result) {
  if (result.status == SyncStatus::NoDevice || result.status == SyncStatus::Cancelled ||
      result.status == SyncStatus::AlreadyLoading || quitting_.load())
    return;
  // What failed, why, and what the user can do about it.
  const QString advice = result.status == SyncStatus::InvalidArgument
                             ? QStringLiteral("the value is outside what this mouse offers.")
                             : QStringLiteral(
                                   "check that the mouse is plugged in and try again "
                                   "(unplugging and plugging it in loads it anew).");
  window_.showNotice(what + QStringLiteral(" failed: ") + QString::fromStdString(device::describe(result)) +
                     QStringLiteral(" - ") + advice);
}

void Controller::refreshWindow() {
  window_.refresh();
  for (int level = 0; level < static_cast<int>(reportedLevels_.size()); ++level) {
    const ReportedLevel& r = reportedLevels_[static_cast<size_t>(level)];
    if (r.shown) window_.showReportedLevel(level, r.x, r.y);
  }
}

void Controller::startLoad(bool evenIfLoading) { session_->startLoad(chosenDevice_, evenIfLoading); }

// ---- intents of the window ---------------------------------------------------------------------

void Controller::onLevelClicked(int level) {
  if (!deviceCurrent() || level < 0 || level >= std::min(view_.levelCount, device::kMaxLevels) ||
      level == view_.currentLevel)
    return;
  view_.currentLevel = level;
  refreshWindow();
  enqueue(QStringLiteral("Selecting the level"), [level](SettingsSync& s) { return s.SelectLevel(level); });
  writes_->schedule(DelayedWrite::StoreSelection);
  if (prefs_.osd) {
    const auto& pair = view_.levels[static_cast<size_t>(level)];
    const auto& name = view_.profiles[static_cast<size_t>(view_.currentProfile)].name;
    showLevelChange(ui::LevelOsd::Change::Level,
                    {level, pair.x, pair.y, std::max(1, view_.maxDpiStep), view_.currentProfile,
                     QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()))});
  }
}

void Controller::onProfileClicked(int profile) {
  if (!deviceCurrent() || profile < 0 || profile >= std::min(view_.profileCount, device::kMaxProfiles) ||
      profile == view_.currentProfile)
    return;
  view_.currentProfile = profile;
  view_.soleLeftClickButton = device::soleLeftClickButton(view_.profiles[static_cast<size_t>(profile)]);
  refreshWindow();
  enqueue(QStringLiteral("Selecting the profile"), [profile](SettingsSync& s) { return s.SelectProfile(profile); });
  writes_->schedule(DelayedWrite::StoreSelection);
}

void Controller::onLevelSlider(int level, int x, int y) {
  if (!deviceCurrent() || level < 0 || level >= device::kMaxLevels) return;
  const auto bx = static_cast<uint8_t>(std::clamp(x, 0, 255));
  const auto by = static_cast<uint8_t>(std::clamp(y, 0, 255));
  // The user's value replaces what the mouse reported for this level.
  if (level < static_cast<int>(reportedLevels_.size())) reportedLevels_[static_cast<size_t>(level)] = {};
  (void)device::setLevelValues(view_, level, bx, by);
  enqueue({}, [level, bx, by](SettingsSync& s) { return s.SetLevelValues(level, bx, by); });
  writes_->schedule(DelayedWrite::Levels);
}

void Controller::onReportRate(int code) {
  if (!deviceCurrent()) return;
  code = std::clamp(code, 0, 7);
  view_.reportRateCode = code;
  refreshWindow();
  enqueue({}, [code](SettingsSync& s) {
    s.settings().reportRateCode = code;
    return SyncResult{};
  });
  writes_->schedule(DelayedWrite::ReportRate);
}

void Controller::onAngleSnapping(bool on) {
  view_.angleSnapping = on;
  enqueue({}, [on](SettingsSync& s) {
    s.settings().angleSnapping = on;
    return SyncResult{};
  });
  writes_->schedule(DelayedWrite::AngleSnapping);
}

void Controller::onLiftLevel(int value) {
  if (!deviceCurrent()) return;
  value = std::clamp(value, 0, 7);
  view_.liftLevel = value;
  enqueue({}, [value](SettingsSync& s) {
    s.settings().liftLevel = value;
    return SyncResult{};
  });
  writes_->schedule(DelayedWrite::LiftLevel);
}

void Controller::onOptionsAccepted(bool osd, bool disableAcceleration, bool angleSnapping) {
  // Angle snapping is written at once and once more when its timer fires.
  view_.angleSnapping = angleSnapping;
  if (deviceCurrent()) {
    enqueue(QStringLiteral("Writing angle snapping"), [angleSnapping](SettingsSync& s) {
      s.settings().angleSnapping = angleSnapping;
      return s.WriteAngleSnapping();
    });
    writes_->schedule(DelayedWrite::AngleSnapping);
  }
  prefs_.osd = osd ? 1 : 0;
  const int32_t acceleration = disableAcceleration ? 1 : 0;
  // A change in either direction reaches the desktop: ticked switches the acceleration off,
  // unticked switches it back on.
  if (acceleration != prefs_.disableAcceleration) {
    prefs_.disableAcceleration = acceleration;
    applyAcceleration();
  }
  savePreferences();
  refreshWindow();
}

void Controller::applyAcceleration() {
  if (!pointer_ || !pointer_->available()) return;  // the window says the option is not available
  const host::AccelerationResult r = host::ApplyAccelerationPolicy(prefs_.disableAcceleration, *pointer_);
  if (r.status == host::AccelerationStatus::Failed)
    window_.showNotice(QStringLiteral("The desktop's pointer acceleration could not be changed"));
  refreshWindow();
}

void Controller::onButtonAssigned(int profile, int uiButton, device::ButtonRecord record) {
  if (!deviceCurrent() || uiButton < 0 || uiButton >= view_.uiButtonCount ||
      uiButton >= static_cast<int>(view_.buttonMap.size()) || profile < 0 || profile >= device::kMaxProfiles)
    return;
  const int button = view_.buttonMap[static_cast<size_t>(uiButton)];
  device::storeModelButton(view_, profile, button, record);
  refreshWindow();
  enqueue(QStringLiteral("Assigning the button"),
          [profile, button, record](SettingsSync& s) { return s.AssignButton(profile, button, record); });
}

void Controller::onMacroFileAssigned(int profile, int uiButton, const QString& file, device::ButtonRecord record) {
  if (!deviceCurrent() || uiButton < 0 || uiButton >= view_.uiButtonCount ||
      uiButton >= static_cast<int>(view_.buttonMap.size()) || profile < 0 || profile >= device::kMaxProfiles ||
      record.function < device::kFnMacroOneTime || record.function > device::kFnMacroFirekey)
    return;
  const int button = view_.buttonMap[static_cast<size_t>(uiButton)];
  macro::MacroFileData data;
  const macro::MacroFileStatus fs = macro::LoadMacroFile(file.toStdString(), data);
  if (fs != macro::MacroFileStatus::Ok) {
    const QString message = ui::toQString(macro::MacroFileMessage(fs, strings_));
    window_.showNotice(message.isEmpty() ? QStringLiteral("Cannot read ") + file : message);
    return;
  }
  // On the worker: the file's macro goes into the first free slot, then the button runs it in the
  // mode chosen in the dialog. A failure leaves the button as it was.
  enqueue(QStringLiteral("Storing the macro"), [this, profile, button, record,
                                                data = std::move(data)](SettingsSync& s) {
    const auto& table = s.settings().macroSlots;
    int slot = -1;
    for (int i = 0; i < device::kMacroSlotCount && slot < 0; ++i) {
      if (table[static_cast<size_t>(i)].start == 0) slot = i;
    }
    macro::DeviceMacroStore store(s);
    const macro::StoreStatus st =
        slot < 0 ? macro::StoreStatus::LackOfSpace
                 : store.WriteMacroToSlot(slot, macro::RunModeFromByte(record.function), data.header.name, data.items);
    if (st != macro::StoreStatus::Ok) {
      const QString message = ui::toQString(macro::StoreStatusMessage(st, strings_));
      QMetaObject::invokeMethod(
          this, [this, message] { window_.showNotice(message); }, Qt::QueuedConnection);
      return SyncResult{device::SyncStatus::Cancelled, device::Status::Ok};
    }
    const uint16_t address = table[static_cast<size_t>(slot)].dataAddress;
    const device::ButtonRecord stored{record.function, static_cast<uint8_t>(address & 0xFF),
                                      static_cast<uint8_t>(address >> 8), 0};
    const SyncResult r = s.AssignButton(profile, button, stored);
    if (r.ok()) {
      const QString name = ui::toQString(data.header.name);
      QMetaObject::invokeMethod(
          this,
          [this, name, slot] {
            window_.showNotice(QStringLiteral("Macro \"%1\" written to the mouse (slot %2) and assigned to the button")
                                   .arg(name)
                                   .arg(slot + 1));
          },
          Qt::QueuedConnection);
    }
    postDeviceMacros(s.settings(), false);
    return r;
  });
}

void Controller::onManualLift(int value) {
  if (!deviceCurrent()) return;
  const auto v = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
  view_.liftValue = v;
  enqueue(QStringLiteral("Writing the lift value"), [v](SettingsSync& s) { return s.SetManualLiftValue(v); });
}

bool Controller::savePreferences() {
  if (settings::SavePreferences(opts_.paths.settingsFile(), prefs_) == settings::IniStatus::Ok) return true;
  window_.showNotice(QStringLiteral("The settings file could not be written"));
  return false;
}

void Controller::onBackup(const QString& file, bool restore) {
  if (!deviceCurrent() || file.isEmpty()) return;
  const std::filesystem::path path = file.toStdString();
  const settings::Preferences prefs = prefs_;
  const QString what = restore ? QStringLiteral("Restore") : QStringLiteral("Backup");
  session_->post([this, path, prefs, restore, what] {
    SettingsSync& sync = session_->sync();
    sync.showProgress(true);
    settings::BackupResult r;
    if (restore) {
      settings::Preferences restored = prefs;
      const std::filesystem::path settingsFile = opts_.paths.settingsFile();
      r = settings::RestoreMouse(
          sync, path, restored.apps, [&] { return settings::SavePreferences(settingsFile, restored); },
          [&](const settings::AppEntries& apps) {
            settings::Preferences candidate = restored;
            candidate.apps = apps;
            return settings::CheckPreferencesSave(settingsFile, candidate);
          });
      if (r.ok() || r.status == settings::BackupStatus::ReloadFailed)
        QMetaObject::invokeMethod(
            this, [this, apps = restored.apps] { prefs_.apps = apps; }, Qt::QueuedConnection);
    } else {
      r = settings::BackupMouse(sync, prefs.apps, path);
    }
    sync.showProgress(false);
    // A file that is not a backup (or is damaged) is refused with the program's own message,
    // in a box the user confirms; other failures are a notice.
    using FS = settings::BackupFileStatus;
    const bool refused =
        restore && r.status == settings::BackupStatus::FileFailed &&
        (r.file == FS::InvalidFormat || r.file == FS::Truncated || r.file == FS::TooLarge || r.file == FS::EmptyImage);
    const QString text = r.ok() ? QString()
                         : refused
                             ? ui::toQString(settings::BackupFileMessage(r.file, strings_))
                             : what + QStringLiteral(" failed: ") + QString::fromStdString(settings::describe(r)) +
                                   QStringLiteral(" - ") + backupAdvice(r);
    const QString fileName = QString::fromStdString(path.filename().string());
    const QString done = !r.ok()   ? QString()
                         : restore ? QStringLiteral("Restore finished: %1 was written into the mouse").arg(fileName)
                                   : QStringLiteral("Backup saved: %1").arg(QString::fromStdString(path.string()));
    QMetaObject::invokeMethod(
        this,
        [this, text, refused, done] {
          window_.setProgress(-1.0);
          if (!done.isEmpty()) window_.showNotice(done);
          if (text.isEmpty()) return;
          if (refused)
            window_.showMessage(text);
          else
            window_.showNotice(text);
        },
        Qt::QueuedConnection);
  });
}

// ---- devices ---------------------------------------------------------------------------------

void Controller::onDeviceRemoved(const std::string& path) {
  if (path == lowerAscii(view_.currentDevicePath)) {
    view_.currentDevicePath.clear();
    deviceCurrentFlag_.store(false);
    enqueue({}, [](SettingsSync& s) {
      s.settings().currentDevicePath.clear();
      return SyncResult{};
    });
    closeEditingDialogs();
    if (library_) {
      library_->setDeviceMacros({});
      library_->BuildFunctionLists();
      emit libraryChanged();
    }
    window_.setNoDevice();
    refreshWindow();
    loadTimer_.start(waits_.loadAfterRemovalMs);
  }
  followInput();
}

void Controller::followInput() {
  if (quitting_.load()) return;
  watcher_->followListed();
  updateDeviceChoice();
}

void Controller::updateDeviceChoice() {
  std::vector<ui::DeviceSwitcher::Entry> entries;
  for (const device::DeviceRecord& r : link_.records(link_.devicePaths())) {
    const std::string_view name = device::generationModel(r.generation()).name;
    entries.push_back({r.path, QStringLiteral("%1 (firmware %2)")
                                   .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                                   .arg(r.firmwareVersion)});
  }
  // The choice and the hint below are widgets of the window made when first needed: most starts
  // never show them, and a widget made before the first frame is polished (styled, its font
  // loaded) on the window thread before that frame.
  if (!deviceChoice_ && entries.size() > 1) {
    deviceChoice_ = new ui::DeviceSwitcher(&window_);
    connect(deviceChoice_, &ui::DeviceSwitcher::deviceChosen, this, &Controller::onDeviceChosen);
  }
  if (deviceChoice_) deviceChoice_->setDevices(std::move(entries), view_.currentDevicePath);
  // Only while no mouse is loaded: a denied or busy interface beside a loaded mouse changes
  // nothing. A mouse that answered busy is shown as busy, not as missing.
  const bool none = view_.currentDevicePath.empty();
  const std::string busy = none ? device::BusyHint(link_.busyInterfaces()) : std::string();
  const std::string denied = none ? device::AccessDeniedHint(link_.deniedInterfaces()) : std::string();
  const std::string hint = busy.empty() ? denied : denied.empty() ? busy : busy + " " + denied;
  window_.setNoDeviceText(busy.empty() ? QString() : QStringLiteral("Device busy !!"));
  if (!accessHint_ && !hint.empty()) {
    accessHint_ = new QLabel(&window_);
    accessHint_->setObjectName(QStringLiteral("accessHint"));
    accessHint_->setGeometry(112, 462, 800, 64);
    accessHint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    accessHint_->setWordWrap(true);
    accessHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    accessHint_->setStyleSheet(QStringLiteral("color: #E9E9E9; background: transparent;"));
  }
  if (accessHint_) {
    accessHint_->setText(QString::fromStdString(hint));
    accessHint_->setVisible(!hint.empty());
  }
}

void Controller::onDeviceChosen(const QString& path) {
  if (quitting_.load()) return;
  const std::string chosen = path.toStdString();
  if (chosen == view_.currentDevicePath && chosen == chosenDevice_) return;
  chosenDevice_ = chosen;
  // The changes still waiting for their timers belong to the mouse shown now: they are written
  // before it is left, and the dialogs that edit it close.
  writes_->flush();
  closeEditingDialogs();
  loadTimer_.stop();
  // A load already queued or running took the earlier choice; this one runs after it.
  startLoad(true);
}

void Controller::onInputReport(const std::string& path, const std::vector<uint8_t>& report) {
  if (quitting_.load()) return;
  ++inputReportsHandled_;
  if (auto ev = device::DecodeEventReport(report)) {
    held_ = ev->held;
    if (touch_) touch_->setHeld(ev->held);
    // The wheel tilt of any listed mouse scrolls the window under the pointer (only listed mice
    // are read); not while the loaded mouse's memory is written in bulk.
    if (ev->tiltSteps != 0 && scroll_ && !session_->sync().bulkWriteBusy().load()) scroll_->add(ev->tiltSteps);
    return;
  }
  const auto st = device::DecodeStateReport(report);
  // Reports of a mouse that is not the loaded one (or while memory is written in bulk) are not
  // followed; the selection value in the report already tells them apart, the path makes sure.
  if (!st || session_->sync().bulkWriteBusy().load() || !deviceCurrent() ||
      lowerAscii(path) != lowerAscii(view_.currentDevicePath))
    return;
  ui::LevelOsd::Changes changed;
  int modelType = 0;
  if (auto rec = link_.record(view_.currentDevicePath)) modelType = rec->modelType;
  const uint16_t lift = device::decodeLiftValue(st->liftValue, modelType);
  if (lift != view_.liftValue) view_.liftValue = lift;
  // A running lift calibration shows the value live; the worker's model keeps the value from
  // before it, which a cancel restores and an accept replaces by the value the mouse stored.
  if (calibrationOpen_) window_.showLiveLift(lift);
  if (st->profile != view_.currentProfile) {
    view_.currentProfile = st->profile;
    view_.soleLeftClickButton = device::soleLeftClickButton(view_.profiles[static_cast<size_t>(st->profile)]);
    closeEditingDialogs();
    changed |= ui::LevelOsd::Change::Profile;
  }
  if (st->level != view_.currentLevel) {
    view_.currentLevel = st->level;
    changed |= ui::LevelOsd::Change::Level;
  }
  // The X and Y the mouse uses for the reported level: a change made on the mouse (scrolling to
  // change the sensitivity) is shown on that level's sliders, beside the stored values. Not while
  // a slider move of the user's waits to be written: the mouse does not know it yet.
  if (st->level < static_cast<int>(reportedLevels_.size()) && !writes_->pending(DelayedWrite::Levels)) {
    ReportedLevel& r = reportedLevels_[static_cast<size_t>(st->level)];
    const device::LevelPair& stored = view_.levels[static_cast<size_t>(st->level)];
    const int shownX = r.shown ? r.x : stored.x;
    const int shownY = r.shown ? r.y : stored.y;
    if (st->x != shownX || st->y != shownY) changed |= ui::LevelOsd::Change::Level;
    r = (st->x != stored.x || st->y != stored.y) ? ReportedLevel{true, st->x, st->y} : ReportedLevel{};
  }
  const device::DeviceSettings& v = view_;
  const bool keepLift = !calibrationOpen_;
  enqueue({}, [profile = v.currentProfile, level = v.currentLevel, lift, keepLift,
               sole = v.soleLeftClickButton](SettingsSync& s) {
    s.settings().currentProfile = profile;
    s.settings().currentLevel = level;
    if (keepLift) s.settings().liftValue = lift;
    s.settings().soleLeftClickButton = sole;
    return SyncResult{};
  });
  refreshWindow();
  if (changed && prefs_.osd) {
    const auto& name = view_.profiles[static_cast<size_t>(view_.currentProfile)].name;
    ui::LevelOsd::Shown shown{st->level,   st->x,
                              st->y,       std::max(1, view_.maxDpiStep),
                              st->profile, QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()))};
    shown.angleSnapping = st->angleSnapping ? 1 : 0;
    if (st->scrollChangesSensitivity) changed |= ui::LevelOsd::Change::Hint;
    showLevelChange(changed, shown);
  }
}

void Controller::showLevelChange(ui::LevelOsd::Changes changes, const ui::LevelOsd::Shown& shown) {
  if (notifications_) {
    const ui::LevelOsdText text = ui::levelOsdText(changes, shown, strings_);
    notifications_->show(text.summary, text.body, kLevelNotificationMs);
  } else {
    window_.levelPopup()->showChange(changes, shown);
  }
}

void Controller::setDesktopNotifications(DesktopNotifications* notifications) { notifications_ = notifications; }

void Controller::switchForForegroundApplication() {
  // Only a loaded mouse that is neither loading nor written in bulk is switched; a window that
  // came to the front meanwhile is looked at on the next round.
  if (!switcher_ || !deviceCurrent() || session_->loading() || session_->sync().bulkWriteBusy().load()) return;
  const std::optional<int> profile = switcher_->check(prefs_.apps, view_);
  if (!profile) return;
  const int p = *profile;
  view_.currentProfile = p;
  view_.soleLeftClickButton = device::soleLeftClickButton(view_.profiles[static_cast<size_t>(p)]);
  refreshWindow();
  enqueue(QStringLiteral("Switching the profile"), [this, p](SettingsSync& s) {
    device::DeviceSettings& m = s.settings();
    if (m.currentDevicePath.empty()) return SyncResult{SyncStatus::NoDevice};
    m.currentProfile = p;
    m.soleLeftClickButton = device::soleLeftClickButton(m.profiles[static_cast<size_t>(p)]);
    return SyncResult::from(device::SetProfile(link_, static_cast<uint8_t>(p), m.currentDevicePath));
  });
}

void Controller::closeEditingDialogs() {
  // Every open one, nested ones included: each modal loop ends as soon as the loops above it
  // have ended, and each closes as Cancel, so none of them writes to a mouse that is gone or to
  // a profile that is no longer current. The desktop's file dialogs are not editing dialogs.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || qobject_cast<QFileDialog*>(w)) continue;
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
  }
  if (macroEditor_) macroEditor_->hide();
}

// ---- requests --------------------------------------------------------------------------------

bool useActivationToken(const QString& token, QStringView platformName) {
  if (token.isEmpty() || !platformName.startsWith(u"wayland")) return false;
  qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
  return true;
}

void Controller::showWindowForSecondStart(const QString& activationToken) {
  if (useActivationToken(activationToken, QGuiApplication::platformName()))
    qInfo("window: activated with the second start's activation token");
  showWindow();
}

void Controller::showWindow() {
  if (quitting_.load()) return;
  // A Wayland client cannot take its window back from the minimised state (the compositor has
  // the only way back, and it does not tell the client that the window is minimised) and cannot
  // raise itself without an activation token: a shown window is mapped anew, which shows it
  // again in front on every compositor.
  if (window_.isVisible() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    qInfo("window: shown again by mapping it anew (a Wayland client cannot restore a minimised window)");
    window_.hide();
  }
  window_.show();
  window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raiseWindow();
  refreshWindow();
}

void Controller::raiseWindow() {
  window_.raise();
  window_.activateWindow();
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != &window_ && modal->isVisible()) {
    modal->raise();
    modal->activateWindow();
  }
}

void Controller::postDeviceMacros(const device::DeviceSettings& settings, bool afterLoad) {
  auto macros = macro::DeviceMacrosFrom(settings);
  QMetaObject::invokeMethod(
      this,
      [this, afterLoad, macros = std::move(macros)]() mutable {
        // The loaded values replace what the mouse reported before.
        if (afterLoad) reportedLevels_ = {};
        if (library_) {
          library_->setDeviceMacros(std::move(macros));
          library_->BuildFunctionLists();
          emit libraryChanged();
        }
        if (afterLoad && macroEditor_) macroEditor_->update();
      },
      Qt::QueuedConnection);
}

void Controller::reloadFromOtherProgram() {
  if (quitting_.load()) return;
  startLoad(true);
  reloadLibrary();
}

void Controller::reloadLibrary() {
  if (!library_ || quitting_.load()) return;
  library_->setDeviceMacros(macro::DeviceMacrosFrom(view_));
  library_->RebuildLibrary();
  if (macroEditor_) macroEditor_->update();
  emit libraryChanged();
}

QByteArray Controller::statusLine() const {
  return QByteArray("visible=") + (window_.isVisible() ? "1" : "0") +
         " device=" + QByteArray::fromStdString(view_.currentDevicePath) +
         " loading=" + (session_->loading() || loadTimer_.isActive() || firstLoadDue_ ? "1" : "0");
}

bool Controller::settle(int ms) { return session_->settle(ms); }

const std::vector<std::string>& Controller::readPaths() const { return watcher_->readPaths(); }

void Controller::requestQuit() {
  if (quitting_.exchange(true)) return;
  // Dialogs close first (their modal loops must end), the rest follows from the main loop.
  closeEditingDialogs();
  QTimer::singleShot(0, this, [this] {
    window_.hide();
    if (tray_) tray_->hide();
    // The delayed writes the user is waiting for go out now instead of being lost.
    writes_->flush();
    watcher_->stop();
    if (scroll_) scroll_->stop();
    if (touch_) touch_->stop();
    finished_ = session_->finish(kQuitDrainMs);
    emit finished();
  });
}

bool Controller::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Close) {
    event->ignore();
    requestQuit();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// ---- macro editor ----------------------------------------------------------------------------

QWidget* Controller::macroEditor() {
  if (!macroEditor_ && makeMacroEditor_) {
    macroEditor_ = makeMacroEditor_();
    wireMacroEditor();
  }
  return macroEditor_.data();
}

void Controller::wireMacroEditor() {
  auto* editor = qobject_cast<ui::MacroEditorWindow*>(macroEditor_.data());
  if (!editor) return;
  editor->setHotkey(static_cast<uint32_t>(prefs_.hotkey));
  // Connected once per editor, whichever comes first: the start or the editor's first use.
  if (wiredEditor_ == editor) return;
  wiredEditor_ = editor;
  editor->setStoreRunner([this](ui::MacroEditorWindow::StoreJob job) { return runMacroStoreJob(std::move(job)); });
  connect(editor, &ui::MacroEditorWindow::hotkeyChanged, this, [this](uint32_t keyCode) {
    prefs_.hotkey = static_cast<int32_t>(keyCode);
    savePreferences();
  });
  // A load, a removal or a stored macro: the library panel and the free memory follow.
  connect(this, &Controller::libraryChanged, editor, [editor] {
    editor->refreshLibrary();
    if (editor->isVisible()) editor->refreshFreeMemory();
  });
}

bool Controller::runMacroStoreJob(std::function<void(macro::MacroStore&)> job) {
  if (!deviceCurrent() || quitting_.load()) return false;
  session_->post([this, job = std::move(job)] {
    const auto slotsBefore = session_->sync().settings().macroSlots;
    macro::DeviceMacroStore store(session_->sync());
    job(store);
    // Only a job that changed the mouse's macros (a write, not a read or the free memory) makes
    // the library's views read their lists again.
    if (session_->sync().settings().macroSlots == slotsBefore) return;
    postDeviceMacros(session_->sync().settings(), false);
  });
  return true;
}

// ---- notification icon -----------------------------------------------------------------------

void Controller::setUpTray() {
  if (!opts_.trayIcon || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new TrayIcon(QString::fromLatin1(kWindowTitle), ui::localText(strings_, ui::TextId::ShowWindow),
                       ui::localText(strings_, ui::TextId::Quit), &window_, this);
  connect(tray_, &TrayIcon::showRequested, this, &Controller::showWindow);
  connect(tray_, &TrayIcon::quitRequested, this, &Controller::requestQuit);
  tray_->show();
}

}  // namespace qkal::app
