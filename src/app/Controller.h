#pragma once
// The main window's controller: turns the window's intents into model changes and device writes
// and runs the quit path. Its parts, each in a file of its own:
// - DeviceSession: the window's model, the worker's copy and the one worker queue between them
//   (the threads are described there);
// - DelayedWrites: the write-backs that wait until the user stops moving a control;
// - DeviceWatcher: mice plugged in and out, and the reports a mouse sends by itself;
// - TrayIcon: the notification-area icon.
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QtCore/QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "app/DelayedWrites.h"
#include "app/DeviceSession.h"
#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/SettingsSync.h"
#include "settings/SettingsFile.h"
#include "settings/Strings.h"
#include "ui/LevelOsd.h"

class QLabel;
class QWidget;

namespace qkal::host {
class HorizontalScroll;
class VirtualTouch;
class ProfileSwitcher;
}  // namespace qkal::host
namespace qkal::macro {
class MacroLibrary;
class MacroStore;
}  // namespace qkal::macro
namespace qkal::platform {
class ForegroundWindow;
class PointerAcceleration;
class ProcessLock;
class ScrollInjector;
class PointerPosition;
class TouchInjector;
}  // namespace qkal::platform
namespace qkal::ui {
class DeviceSwitcher;
class MainWindow;
}  // namespace qkal::ui

namespace qkal::app {

class DesktopNotifications;
class DeviceWatcher;
class TrayIcon;
class UpgradeFlow;

// Hands an activation token to Qt's Wayland plugin, which reads it from the environment
// (XDG_ACTIVATION_TOKEN) when a window asks to be activated and passes it to the compositor's
// activation protocol. Returns false, and leaves the environment alone, on other platforms or
// without a token.
bool useActivationToken(const QString& token, QStringView platformName);

class Controller : public QObject {
  Q_OBJECT
 public:
  struct Options {
    AppPaths paths;
    bool startHidden = false;
    bool trayIcon = true;  // add the notification-area icon when the desktop has one
  };

  // How long the controller waits on the desktop and on hot-plug; tests shorten them so that a
  // case that goes through a few rounds does not take seconds of real time.
  struct Waits {
    int appSwitchMs = 500;         // how often the foreground window is looked at
    int arrivalProbeMs = 300;      // an arriving mouse is probed this long after its notice
    int arrivalLoadMs = 1000;      // a mouse that arrived while none was loaded is loaded after this
    int loadAfterRemovalMs = 500;  // the removal of the loaded mouse loads the next after this
  };

  // Desktop services of the host-side actions; an unset one is the X11 service (or, for the
  // owner, the desktop-wide lock that makes one process the owner of the scroll injection).
  struct HostServices {
    std::shared_ptr<platform::ScrollInjector> scrollInjector;
    std::shared_ptr<platform::ProcessLock> scrollOwner;
    std::shared_ptr<platform::ForegroundWindow> foregroundWindow;
    // The virtual touch: the pointer (unset: X11's) and the touch device (unset: a uinput
    // touchscreen the size of that pointer's screen), and the desktop-wide touch lock.
    std::shared_ptr<platform::PointerPosition> pointerPosition;
    std::shared_ptr<platform::TouchInjector> touchInjector;
    std::shared_ptr<platform::ProcessLock> touchOwner;
  };

  Controller(device::DeviceLink& link, const settings::StringTable& strings, ui::MainWindow& window,
             macro::MacroLibrary* library, QWidget* macroEditor, Options options, QObject* parent = nullptr);
  ~Controller() override;

  // Replaces the desktop services (tests); before start().
  void setHostServices(HostServices services) { host_ = std::move(services); }
  // Replaces the waits (tests); before start().
  void setWaits(const Waits& waits);
  // Builds the macro editor on its first use, when none was given: a start that never opens it
  // pays nothing for it. Before start().
  void setMacroEditorFactory(std::function<QWidget*()> make) { makeMacroEditor_ = std::move(make); }
  // The macro editor, built now when it does not exist yet; nullptr without one.
  QWidget* macroEditor();
  // The desktop's pointer acceleration that the acceleration option switches; unset: the
  // desktop's own (X11 pointer control, GNOME's settings on Wayland). Before start().
  void setPointerAcceleration(std::shared_ptr<platform::PointerAcceleration> pointer) { pointer_ = std::move(pointer); }
  // The initialisation: scroll worker, settings file, notification icon, hot-plug, input readers,
  // first load, per-application switching.
  void start();

  // ---- requests from outside (other processes, the notification icon, the window) ----
  // Shows the window and brings it to the front (also from the notification area).
  void showWindow();
  // The same for a second start of the program, with the activation token it was given
  // (empty: none), which lets the window take the focus on Wayland.
  void showWindowForSecondStart(const QString& activationToken);
  // Ends the program: runs every delayed write at once, lets the worker finish, stops the
  // threads, then emits finished().
  void requestQuit();
  // Reads the macro library again (the RELOAD request) and refreshes its views.
  void reloadLibrary();
  // Another program of ours changed the mouse ("RELOAD"): the mouse is read again (after a load
  // that runs now) and the library follows.
  void reloadFromOtherProgram();
  // Runs `job` with the loaded mouse's macro store on the device thread (the macro editor's slot
  // writes and reads); the library then follows the mouse's macros. False without a mouse.
  bool runMacroStoreJob(std::function<void(macro::MacroStore&)> job);

  // ---- state ----
  const device::DeviceSettings& model() const { return view_; }
  bool deviceCurrent() const { return !view_.currentDevicePath.empty(); }
  // Virtual touch is offered: a touch device exists and set.ini does not turn the feature off.
  bool touchAvailable() const { return touchAvailable_; }
  const host::VirtualTouch* virtualTouch() const { return touch_.get(); }
  bool quitting() const { return quitting_.load(); }
  // The load that waits for its time, the foreground-window check, and each delayed write.
  bool loadPending() const { return loadTimer_.isActive(); }
  bool appSwitchActive() const { return appSwitchTimer_.isActive(); }
  bool writePending(DelayedWrite write) const { return writes_->pending(write); }
  // Level and profile changes go to the desktop's notifications instead of the on-screen display
  // window (where the program cannot place that window: Wayland); null: the window.
  void setDesktopNotifications(DesktopNotifications* notifications);
  // "visible=0|1 device=<path> loading=0|1" for the STATUS request.
  QByteArray statusLine() const;
  // Waits up to `ms` (running the window thread's events) until the worker is idle and its
  // model has been taken over (tests and tools).
  bool settle(int ms);
  device::SettingsSync& workerSync() { return session_->sync(); }
  const std::vector<std::string>& readPaths() const;
  // Input reports that reached the window thread, followed or not (tests wait on it to know a
  // report was handled before they look at what it did).
  uint64_t inputReportsHandled() const { return inputReportsHandled_; }
  const settings::Preferences& preferences() const { return prefs_; }
  // After finished(): true when the worker ended (false: a mouse hung in an exchange).
  bool workerEnded() const { return finished_; }

 signals:
  // The quit path is complete; the application may end.
  void finished();
  // A visible start's first frame is out (the window was painted, or a second passed without it);
  // what waits for it may start. Once, and never in a hidden start.
  void firstFrameShown();
  // The window took over a model from the worker.
  void modelTaken();
  // The macro library was read again (a load, a reload request, a macro stored or deleted):
  // its views re-read their lists.
  void libraryChanged();

 protected:
  // A close of the window by the system ends the program through the quit path.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Op = DeviceSession::Op;
  // Queues a device operation; `what` names it in the notice shown when it fails.
  void enqueue(QString what, Op op, bool keepOnQuit = true) {
    session_->enqueue(std::move(what), std::move(op), keepOnQuit);
  }
  void takeModel(const std::shared_ptr<device::DeviceSettings>& model, int modelType);
  void notice(const QString& what, const device::SyncResult& result);
  // Queues a load of the chosen mouse (see DeviceSession::startLoad).
  void startLoad(bool evenIfLoading = false);
  // From the device thread, after a load (`afterLoad`) or a change of the mouse's macros: the
  // library's views take the mouse's macros on the window thread.
  void postDeviceMacros(const device::DeviceSettings& settings, bool afterLoad);

  // ---- intents of the window ----
  void onLevelClicked(int level);
  // Shows a level or profile change (the option is on): the on-screen display or a notification.
  void showLevelChange(ui::LevelOsd::Changes changes, const ui::LevelOsd::Shown& shown);
  void onProfileClicked(int profile);
  void onLevelSlider(int level, int x, int y);
  void onReportRate(int code);
  void onAngleSnapping(bool on);
  void onLiftLevel(int value);
  void onOptionsAccepted(bool osd, bool disableAcceleration, bool angleSnapping);
  void onButtonAssigned(int profile, int uiButton, device::ButtonRecord record);
  void onMacroFileAssigned(int profile, int uiButton, const QString& file, device::ButtonRecord record);
  void onManualLift(int value);
  void onBackup(const QString& file, bool restore);
  bool savePreferences();
  // Applies the acceleration option to the desktop (at start-up and when the option changes).
  void applyAcceleration();
  // Repaints the window from the model and shows again the X and Y the mouse reported for a
  // level, which the model does not store.
  void refreshWindow();
  // Raises and activates the window, then a modal window open over it (a question the mouse's
  // load asked while the window was coming up): a window manager keeps a dialog above its parent,
  // but without one, or before it has seen the dialog, the raised window would cover the dialog
  // and take the clicks meant for it.
  void raiseWindow();

  // ---- devices ----
  void onDeviceRemoved(const std::string& path);
  void onInputReport(const std::string& path, const std::vector<uint8_t>& report);
  void followInput();
  // Several mice: the window's line that names the loaded one, and the user's pick of another,
  // which is loaded as the first listed is loaded and stays preferred while it is attached.
  void updateDeviceChoice();
  void onDeviceChosen(const QString& path);
  // Closes every open editing dialog as Cancel: the window's pop-ups, the button settings
  // dialog, the entry dialogs and the macro editor (not the desktop's file dialogs).
  void closeEditingDialogs();
  // Per-application switching: the profile of the program whose window came to the front.
  void switchForForegroundApplication();

  // The notification-area icon, when the desktop has a notification area.
  void setUpTray();
  // The macro editor's device jobs, its recording hotkey (from and to set.ini).
  void wireMacroEditor();

  device::DeviceLink& link_;
  const settings::StringTable& strings_;
  ui::MainWindow& window_;
  macro::MacroLibrary* library_;
  QPointer<QWidget> macroEditor_;
  std::function<QWidget*()> makeMacroEditor_;
  QPointer<QWidget> wiredEditor_;
  Options opts_;
  Waits waits_;
  HostServices host_;
  std::shared_ptr<platform::PointerAcceleration> pointer_;
  settings::Preferences prefs_;

  std::atomic<bool> quitting_{false};
  std::atomic<bool> deviceCurrentFlag_{false};  // for the threads of the watcher
  bool finished_ = false;
  std::unique_ptr<DeviceSession> session_;
  device::DeviceSettings& view_;  // the window's model, held by the session
  int reloadListener_ = 0;
  std::unique_ptr<DelayedWrites> writes_;
  DeviceWatcher* watcher_ = nullptr;  // a child
  TrayIcon* tray_ = nullptr;          // a child; null without a notification area

  DesktopNotifications* notifications_ = nullptr;  // not owned; null: the on-screen display
  QTimer showTimer_;                               // raises the window once it is shown
  QTimer loadTimer_;                               // the next load, when its time comes
  bool firstLoadDue_ = true;  // until the first load starts (a visible start waits for its first frame)
  QTimer appSwitchTimer_;     // looks at the foreground window for per-application switching

  uint64_t inputReportsHandled_ = 0;
  ui::DeviceSwitcher* deviceChoice_ = nullptr;  // a child of the window
  // Under "No device !!": mice are attached that this user may not open, and the fix.
  QLabel* accessHint_ = nullptr;  // a child of the window
  std::string chosenDevice_;      // the user's pick; empty: the first listed

  // Unsolicited event reports: the held state, and the wheel-tilt steps that the scroll worker
  // turns into horizontal scrolling.
  bool held_ = false;
  // X and Y of levels 0..3 as the mouse last reported them where they differ from the stored
  // values (a change made on the mouse); forgotten by the next load or a slider move.
  struct ReportedLevel {
    bool shown = false;
    int x = 0, y = 0;
  };
  std::array<ReportedLevel, 4> reportedLevels_{};
  // The lift calibration runs: reported lift values are shown, not handed to the worker's model.
  bool calibrationOpen_ = false;
  std::unique_ptr<host::HorizontalScroll> scroll_;
  std::unique_ptr<host::ProfileSwitcher> switcher_;
  // The scroll injector, the foreground-window watch, the pointer acceleration and virtual touch.
  void startHostServices();
  // The virtual-touch button's thread; null unless touchAvailable_.
  void startVirtualTouch();
  bool touchAvailable_ = false;
  std::unique_ptr<host::VirtualTouch> touch_;
  // The firmware upgrade check of every load and its pop-ups (the load's upgrade hook).
  std::unique_ptr<UpgradeFlow> upgrade_;
};

}  // namespace qkal::app
