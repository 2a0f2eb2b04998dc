#pragma once
// A started controller over simulated mice, with its main window (hidden) and a temporary user
// data folder. `setIni` is written as set.ini and `beforeStart` may hand the controller other
// services before it starts; with Backend::PresentedAsReal the controller sees the simulated mice
// as real hardware (its backend's simulated() is false); `startVisible` starts it as a visible
// start does (the window shown, the desktop's services after its first frame). The desktop's pointer acceleration,
// scroll and touch devices and foreground window are fakes, so that no test changes or drives the display it runs on.
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WaitUntil.h"
#include "app/Controller.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/PointerAcceleration.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "sim/SimHidBackend.h"
#include "tests/device/HookedBackend.h"
#include "ui/MainWindow.h"

namespace qkal::app::testing {

// The controller's waits on the desktop and on hot-plug cut to a few event-loop rounds, for cases
// that go through them several times.
inline Controller::Waits shortWaits() {
  Controller::Waits w;
  w.appSwitchMs = 20;
  w.arrivalProbeMs = 20;
  w.arrivalLoadMs = 20;
  w.loadAfterRemovalMs = 20;
  return w;
}

class ControllerRig {
 public:
  // Simulated: the controller sees the simulated mice; PresentedAsReal: the same, presented as
  // real hardware; Hooked: through a HookedBackend that `hook` sets up before the start.
  enum class Backend { Simulated, PresentedAsReal, Hooked };

  explicit ControllerRig(const std::string& devices, const QByteArray& setIni = {},
                         const std::function<void(Controller&)>& beforeStart = {},
                         Backend presented = Backend::Simulated,
                         const std::function<void(device::testing::HookedBackend&)>& hook = {},
                         bool startVisible = false)
      : backend_(devices.empty() ? std::make_unique<sim::SimHidBackend>(clock_) : sim::makeSimBackend(devices, clock_)),
        asReal_(presented != Backend::Simulated ? std::make_unique<device::testing::HookedBackend>(*backend_)
                                                : nullptr),
        link_(asReal_ ? static_cast<platform::HidBackend&>(*asReal_) : *backend_, clock_) {
    if (asReal_) asReal_->presentAsReal = presented == Backend::PresentedAsReal;
    if (asReal_ && hook) hook(*asReal_);
    EXPECT_TRUE(home_.isValid());
    if (!setIni.isEmpty()) {
      QFile f(home_.filePath(QStringLiteral("set.ini")));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(setIni);
    }
    window_ = std::make_unique<ui::MainWindow>();
    window_->setAppFolder(QStringLiteral(QKAL_RESOURCES).toStdString());
    Controller::Options o;
    o.paths = {QStringLiteral(QKAL_RESOURCES).toStdString(), home_.path().toStdString()};
    o.startHidden = !startVisible;
    o.trayIcon = false;
    controller_ = std::make_unique<Controller>(link_, settings::defaultStrings(), *window_, nullptr, nullptr, o);
    controller_->setPointerAcceleration(pointer_);
    // No test injects into the desktop it runs on: the scroll and touch devices and the
    // foreground window are fakes unless `beforeStart` hands the controller others.
    Controller::HostServices fakes;
    fakes.scrollInjector = std::make_shared<platform::FakeScrollInjector>();
    auto foreground = std::make_shared<platform::FakeForegroundWindow>();
    foreground->present = false;
    fakes.foregroundWindow = foreground;
    auto touch = std::make_shared<platform::FakeTouchInjector>(clock_);
    touch->present = false;
    fakes.touchInjector = touch;
    controller_->setHostServices(std::move(fakes));
    if (beforeStart) beforeStart(*controller_);
    controller_->start();
  }
  ~ControllerRig() {
    if (!controller_->quitting()) quit();
    controller_.reset();
    window_.reset();
  }
  void quit() {
    bool done = false;
    QObject::connect(controller_.get(), &Controller::finished, [&done] { done = true; });
    controller_->requestQuit();
    EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(controller_->workerEnded());
  }

  Controller& controller() { return *controller_; }
  platform::FakePointerAcceleration& pointer() { return *pointer_; }
  QString iniPath() const { return home_.filePath(QStringLiteral("set.ini")); }
  ui::MainWindow& window() { return *window_; }
  sim::SimHidBackend& backend() { return *backend_; }
  sim::SimMouse& mouse(size_t i) { return backend_->device(i); }
  device::DeviceLink& link() { return link_; }
  const device::DeviceSettings& model() { return controller_->model(); }
  bool loadedPath(const std::string& path) {
    return waitUntil([&] { return model().currentDevicePath == path && controller_->settle(50); });
  }
  uint64_t loads() { return controller_->workerSync().reloadEvent().pulses(); }

 private:
  QTemporaryDir home_;
  std::shared_ptr<platform::FakePointerAcceleration> pointer_ = std::make_shared<platform::FakePointerAcceleration>();
  platform::VirtualClock clock_;
  std::unique_ptr<sim::SimHidBackend> backend_;
  std::unique_ptr<device::testing::HookedBackend> asReal_;
  device::DeviceLink link_;
  std::unique_ptr<ui::MainWindow> window_;
  std::unique_ptr<Controller> controller_;
};

}  // namespace qkal::app::testing
