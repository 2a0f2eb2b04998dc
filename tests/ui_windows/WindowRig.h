#pragma once
// A simulated mouse, the device link, the model and its synchronisation in virtual time, and the
// main window showing that model. For what the program does with the window's intents,
// startController() hands the window to the program's own controller.
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "device/SettingsSync.h"
#include "platform/desktop/PointerAcceleration.h"
#include "sim/SimHidBackend.h"
#include "tests/app/WaitUntil.h"
#include "ui/MainWindow.h"

namespace qkal::ui::testing {

class WindowRig {
 public:
  // `devices`: a device string of the simulator ("long64", "short9 firmware=30", ...); empty for
  // no mouse at all.
  explicit WindowRig(const std::string& devices, const settings::StringTable& strings = settings::defaultStrings())
      : backend_(devices.empty() ? std::make_unique<sim::SimHidBackend>(clock_) : sim::makeSimBackend(devices, clock_)),
        link_(*backend_, clock_),
        sync_(link_, settings_),
        window_(strings) {
    window_.setAppFolder(QDir(QStringLiteral(QKAL_RESOURCES)).absolutePath().toStdString());
    if (!devices.empty()) {
      const device::SyncResult r = sync_.RunLoader();
      EXPECT_TRUE(r.ok()) << device::describe(r);
      window_.setModelType(sync_.modelType());
    }
    window_.setModel(&settings_);
  }

  MainWindow& window() { return window_; }
  device::DeviceSettings& settings() { return settings_; }
  device::SettingsSync& sync() { return sync_; }
  sim::SimMouse& mouse(size_t i = 0) { return backend_->device(i); }
  std::vector<uint8_t> image() { return mouse().memory(); }

  ~WindowRig() {
    if (controller_ && !controller_->quitting()) stopController();
  }

  // Hands the window to the program's controller over this rig's mouse (hidden start, no
  // notification icon, a temporary user data folder, a stand-in for the desktop's pointer
  // acceleration) and waits until it has loaded the mouse. The window's intents then take the
  // program's own way to the mouse, and the window shows the controller's model (model()).
  // `macroEditor` and `library`, when given, are the program's macro editor and library.
  void startController(QWidget* macroEditor = nullptr, macro::MacroLibrary* library = nullptr) {
    app::Controller::Options o;
    o.paths = {QDir(QStringLiteral(QKAL_RESOURCES)).absolutePath().toStdString(), home_.path().toStdString()};
    o.startHidden = true;
    o.trayIcon = false;
    controller_ =
        std::make_unique<app::Controller>(link_, settings::defaultStrings(), window_, library, macroEditor, o);
    controller_->setPointerAcceleration(pointer_);
    controller_->start();
    EXPECT_TRUE(app::testing::waitUntil(
        [this] { return !controller_->model().currentDevicePath.empty() && controller_->settle(50); }, 10000));
  }
  // The controller's quit path: every delayed write runs at once, then the worker ends.
  void stopController() {
    bool done = false;
    QObject::connect(controller_.get(), &app::Controller::finished, [&done] { done = true; });
    controller_->requestQuit();
    EXPECT_TRUE(app::testing::waitUntil([&done] { return done; }, 10000));
  }
  app::Controller& controller() { return *controller_; }
  // The user data folder of the controller (set.ini).
  QString homePath() const { return home_.path(); }
  // The model the window shows: the controller's once it runs, else the rig's own.
  const device::DeviceSettings& model() const { return controller_ ? controller_->model() : settings_; }

 private:
  platform::VirtualClock clock_;
  std::unique_ptr<sim::SimHidBackend> backend_;
  device::DeviceLink link_;
  device::DeviceSettings settings_;
  device::SettingsSync sync_;
  MainWindow window_;
  QTemporaryDir home_;
  std::shared_ptr<platform::FakePointerAcceleration> pointer_ = std::make_shared<platform::FakePointerAcceleration>();
  std::unique_ptr<app::Controller> controller_;  // ended before the window and the link
};

// Bytes that differ between two memory images: address -> new value.
inline std::map<uint32_t, uint8_t> changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  std::map<uint32_t, uint8_t> d;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] != after[i]) d[static_cast<uint32_t>(i)] = after[i];
  }
  return d;
}

// The dialog helper the controller tests use: runs an action once a window of that name shows,
// and fails the test and closes the modal window when it never does.
using app::testing::whenShown;

}  // namespace qkal::ui::testing
