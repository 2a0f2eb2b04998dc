#pragma once
// The main window's controller: owns the device side of the program. It loads the mouse, turns
// the window's intents into model changes and device writes, runs the delayed write-backs on
// their timers, follows mice that are plugged in and out and the reports the mouse sends by
// itself, and runs the notification-area icon and the quit path.
//
// Threads. The window thread owns the model the window shows (`model()`), changes it first for
// every user action and never touches the mouse. Every device operation runs, in the order the
// window asked for it, on one device worker over a second copy of the model; when the worker
// runs dry it posts that copy back, and the window takes it unless it has queued newer work
// (which will post again). Arrival probes run on short threads of their own, input reports are
// read by one thread per mouse interface; all of them reach the window only by posting.
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "device/DeviceLink.h"
#include "device/DeviceSettings.h"
#include "device/SettingsSync.h"
#include "settings/SettingsFile.h"
#include "settings/Strings.h"

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace qkal::host {
class HorizontalScroll;
class ProfileSwitcher;
}
namespace qkal::macro {
class MacroLibrary;
}
namespace qkal::platform {
class ForegroundWindow;
class PointerAcceleration;
class ProcessLock;
class ScrollInjector;
}
namespace qkal::ui {
class DeviceSwitcher;
class MainWindow;
}

namespace qkal::app {

class DeviceWorker;
class InputReaders;

// Timer identifiers of the main window.
namespace timer {
inline constexpr int Show = 1, Load = 2, Levels = 3, ReportRate = 4, AngleSnapping = 5, StartHidden = 6,
                     AppSwitch = 8, LiftLevel = 9, TrayMenu = 10, ProgrammingMode = 21, Persist = 199;
}

class Controller : public QObject {
  Q_OBJECT
 public:
  struct Options {
    AppPaths paths;
    bool startHidden = false;
    bool trayIcon = true;  // add the notification-area icon when the desktop has one
  };

  // Desktop services of the host-side actions; an unset one is the X11 service (or, for the
  // owner, the desktop-wide lock that makes one process the owner of the scroll injection).
  struct HostServices {
    std::shared_ptr<platform::ScrollInjector> scrollInjector;
    std::shared_ptr<platform::ProcessLock> scrollOwner;
    std::shared_ptr<platform::ForegroundWindow> foregroundWindow;
  };

  Controller(device::DeviceLink& link, const settings::StringTable& strings, ui::MainWindow& window,
             macro::MacroLibrary* library, QWidget* macroEditor, Options options, QObject* parent = nullptr);
  ~Controller() override;

  // Replaces the desktop services (tests); before start().
  void setHostServices(HostServices services) { host_ = std::move(services); }
  // The desktop's pointer acceleration that the acceleration option switches; unset: the
  // desktop's own (X11 pointer control, GNOME's settings on Wayland). Before start().
  void setPointerAcceleration(std::shared_ptr<platform::PointerAcceleration> pointer) { pointer_ = std::move(pointer); }
  // The initialisation: scroll worker, settings file, notification icon, hot-plug, input readers,
  // first load, per-application switching.
  void start();

  // ---- requests from outside (other processes, the notification icon, the window) ----
  // Shows the window and brings it to the front (also from the notification area).
  void showWindow();
  // Ends the program: runs every delayed write at once, lets the worker finish, stops the
  // threads, then emits finished().
  void requestQuit();
  // Reads the macro library again (the RELOAD request) and refreshes its views.
  void reloadLibrary();
  // Another program of ours changed the mouse ("RELOAD"): the mouse is read again (after a load
  // that runs now) and the library follows.
  void reloadFromOtherProgram();

  // ---- state ----
  const device::DeviceSettings& model() const { return view_; }
  bool deviceCurrent() const { return !view_.currentDevicePath.empty(); }
  bool quitting() const { return quitting_.load(); }
  bool timerActive(int id) const;
  // "visible=0|1 device=<path> loading=0|1" for the STATUS request.
  QByteArray statusLine() const;
  // Waits up to `ms` (running the window thread's events) until the worker is idle and its
  // model has been taken over (tests and tools).
  bool settle(int ms);
  device::SettingsSync& workerSync() { return *sync_; }
  const std::vector<std::string>& readPaths() const { return readPaths_; }
  // Input reports that reached the window thread, followed or not (tests wait on it to know a
  // report was handled before they look at what it did).
  uint64_t inputReportsHandled() const { return inputReportsHandled_; }
  const settings::Preferences& preferences() const { return prefs_; }
  // After finished(): true when the worker ended (false: a mouse hung in an exchange).
  bool workerEnded() const { return finished_; }

 signals:
  // The quit path is complete; the application may end.
  void finished();
  // The window took over a model from the worker.
  void modelTaken();

 protected:
  // A close of the window by the system ends the program through the quit path.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- worker ----
  using Op = std::function<device::SyncResult(device::SettingsSync&)>;
  // Queues a device operation; `what` names it in the notice shown when it fails.
  void enqueue(QString what, Op op, bool keepOnQuit = true);
  void takeModel(uint64_t job, const std::shared_ptr<device::DeviceSettings>& model, int modelType);
  void notice(const QString& what, const device::SyncResult& result);
  bool ask(std::function<bool()> question);

  // ---- timers ----
  void arm(int id, int ms);
  void kill(int id);
  void onTimer(int id);
  // Queues a load unless one is queued or running; `evenIfLoading` queues it after that one.
  void startLoad(bool evenIfLoading = false);

  // ---- intents of the window ----
  void onLevelClicked(int level);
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
  // Runs `work` on the window thread and waits for it (from the worker).
  void onWindowThread(std::function<void()> work);

  // ---- devices ----
  void onHotplug(bool arrival, std::string path);
  void onArrivalProbed(std::string path, bool listed);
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
  void reapArrivals(bool all);

  // ---- notification icon ----
  void setUpTray();

  device::DeviceLink& link_;
  const settings::StringTable& strings_;
  ui::MainWindow& window_;
  macro::MacroLibrary* library_;
  QPointer<QWidget> macroEditor_;
  Options opts_;
  HostServices host_;
  std::shared_ptr<platform::PointerAcceleration> pointer_;
  settings::Preferences prefs_;

  device::DeviceSettings view_;  // the window's model (window thread)
  std::unique_ptr<device::SettingsSync> viewOps_;  // model-only helpers over view_
  device::DeviceSettings work_;  // the worker's model (worker thread)
  std::unique_ptr<device::SettingsSync> sync_;  // over work_
  std::unique_ptr<DeviceWorker> worker_;
  uint64_t lastQueued_ = 0;
  bool loadQueued_ = false;
  int reloadListener_ = 0;

  std::map<int, QTimer*> timers_;
  std::unique_ptr<platform::HotplugSubscription> hotplug_;
  std::unique_ptr<InputReaders> readers_;
  std::vector<std::string> readPaths_;
  uint64_t inputReportsHandled_ = 0;
  ui::DeviceSwitcher* deviceChoice_ = nullptr;  // a child of the window
  // Under "No device !!": mice are attached that this user may not open, and the fix.
  QLabel* accessHint_ = nullptr;                // a child of the window
  std::string chosenDevice_;                    // the user's pick; empty: the first listed
  struct Arrival {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Arrival> arrivals_;
  std::atomic<bool> quitting_{false};
  std::atomic<bool> deviceCurrentFlag_{false};
  bool finished_ = false;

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

  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
};

}  // namespace qkal::app
