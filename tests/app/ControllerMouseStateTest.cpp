// The controller against simulated mice: the reset from the window, the acceleration option, the editing dialogs
// closing when the mouse changes or goes, and the values the mouse reports by itself (sensitivity, level pop-up, lift
// calibration).
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "ControllerRig.h"
#include "device/Commands.h"
#include "device/MemoryMap.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/LevelOsd.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"

namespace qkal::app {
namespace {

using Rig = testing::ControllerRig;
using testing::shownWindow;
using testing::waitUntil;
using testing::whenShown;

TEST(ControllerReset, EndsLikeALoadAndForgetsTheApplicationEntries) {
  Rig rig("long64", "[VUV]\r\napp_enable0=1\r\napp0=/usr/bin/spacegame\r\napp_name0=Space Game\r\n");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  ASSERT_EQ(rig.controller().preferences().apps[0].path, u"/usr/bin/spacegame");
  const QPoint button = rig.window().buttonPoint(0);
  ASSERT_EQ(rig.window().pictureButtonAt(button), 0);
  const uint64_t loads = rig.loads();
  bool asked = false;
  whenShown(QStringLiteral("QuestionDialog"), [&asked](QWidget* w) {
    asked = true;
    static_cast<ui::EntryDialog*>(w)->okButton()->click();
  });
  emit rig.window().resetRequested();
  ASSERT_TRUE(waitUntil([&] { return asked && rig.loads() > loads && rig.controller().settle(50); }, 8000));
  // The picture buttons react again: no operation is shown as running.
  EXPECT_EQ(rig.window().pictureButtonAt(button), 0);
  // The per-application entries are forgotten, in memory and in set.ini.
  const auto& entry = rig.controller().preferences().apps[0];
  EXPECT_EQ(entry.enabled, 0);
  EXPECT_TRUE(entry.path.empty());
  EXPECT_EQ(entry.name, u"Profile 1");
  QFile ini(rig.iniPath());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("spacegame"));
}

TEST(ControllerAcceleration, AppliedAtStartUpAndSwitchedBackOnWhenUnticked) {
  using platform::kAccelerationOff;
  using platform::kAccelerationOn;
  using platform::MouseParameters;
  struct Case {
    const char* what;
    QByteArray ini;
    MouseParameters atStart;  // what the desktop has after start-up
  } cases[] = {
      {"no set.ini: switched off", {}, kAccelerationOff},
      {"disable_acc=1: switched off", "[VUV]\r\ndisable_acc=1\r\n", kAccelerationOff},
      {"disable_acc=0: left alone", "[VUV]\r\ndisable_acc=0\r\n", MouseParameters{6, 10, 1}},
  };
  for (const Case& c : cases) {
    auto pointer = std::make_shared<platform::FakePointerAcceleration>();
    pointer->current = {6, 10, 1};
    pointer->speed = 14;
    Rig rig("", c.ini, [pointer](Controller& ctl) { ctl.setPointerAcceleration(pointer); });
    EXPECT_EQ(pointer->current, c.atStart) << c.what;
    EXPECT_TRUE(rig.window().accelerationAvailable()) << c.what;
    const bool disabled = rig.controller().preferences().disableAcceleration == 1;
    // The option flipped in the pop-up reaches the desktop in either direction.
    emit rig.window().optionsAccepted(true, !disabled, false);
    EXPECT_EQ(pointer->current, disabled ? kAccelerationOn : kAccelerationOff) << c.what;
    emit rig.window().optionsAccepted(true, disabled, false);
    EXPECT_EQ(pointer->current, disabled ? kAccelerationOff : kAccelerationOn) << c.what;
  }
  // A desktop without a pointer control: the option says it is not available.
  auto none = std::make_shared<platform::FakePointerAcceleration>();
  none->present = false;
  Rig rig("", {}, [none](Controller& ctl) { ctl.setPointerAcceleration(none); });
  EXPECT_FALSE(rig.window().accelerationAvailable());
  EXPECT_TRUE(none->parameterWrites.empty());
}

// A visible start shows the window before it opens the desktop's services (the pointer
// acceleration among them), and opens them once the window has had its first frame.
TEST(ControllerAcceleration, VisibleStartAppliesItAfterTheFirstFrame) {
  auto pointer = std::make_shared<platform::FakePointerAcceleration>();
  pointer->current = {6, 10, 1};
  Rig rig(
      "", "[VUV]\r\ndisable_acc=1\r\n", [pointer](Controller& ctl) { ctl.setPointerAcceleration(pointer); },
      Rig::Backend::Simulated, {}, /*startVisible=*/true);
  EXPECT_TRUE(rig.window().isVisible());
  EXPECT_TRUE(pointer->parameterWrites.empty());  // nothing yet: the frame comes first
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  EXPECT_TRUE(waitUntil([&] { return pointer->current == platform::kAccelerationOff; }, 3000));
  EXPECT_EQ(pointer->parameterWrites.size(), 1u);
}

// Where the desktop tells no application in front (a Wayland session), the Other options pop-up
// says that the profiles per application cannot follow it; where it does, the pop-up has no
// message.
TEST(ControllerAppSwitching, OtherOptionsSayWhenTheDesktopTellsNoApplicationInFront) {
  for (const bool present : {true, false}) {
    auto foreground = std::make_shared<platform::FakeForegroundWindow>();
    foreground->present = present;
    Rig rig("long64", {}, [&](Controller& c) {
      auto touch = std::make_shared<platform::FakeTouchInjector>(platform::systemClock());
      touch->present = false;
      c.setHostServices(
          {std::make_shared<platform::FakeScrollInjector>(), nullptr, foreground, nullptr, touch, nullptr});
    });
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    EXPECT_EQ(rig.window().appSwitchingAvailable(), present);
    rig.window().show();
    QString message = QStringLiteral("(not shown)");
    whenShown(QStringLiteral("OtherPopup"), [&](QWidget* w) {
      message = static_cast<ui::OptionPopup*>(w)->message();
      w->close();
    });
    rig.window().dispatchCommand(ui::MainCommand::OtherOptions);
    if (present)
      EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    else
      EXPECT_TRUE(message.contains(QStringLiteral("not available here"))) << message.toStdString();
  }
}

// Each kind of editing dialog, opened from the window, closes as Cancel when the loaded mouse
// changes its profile by itself, goes away, or the program quits; nothing it would have done
// reaches the controller.
TEST(ControllerDialogs, EditingDialogsCloseWhenTheMouseChangesOrGoes) {
  enum class Trigger { ProfileOnTheMouse, Unplug, Quit };
  struct Case {
    const char* what;
    const char* objectName;
    std::function<void(ui::MainWindow&)> open;
    Trigger trigger;
  } cases[] = {
      {"option pop-up, profile changed", "OtherPopup",
       [](ui::MainWindow& w) { w.dispatchCommand(ui::MainCommand::OtherOptions); }, Trigger::ProfileOnTheMouse},
      {"button settings dialog, unplugged", "ButtonSettings",
       [](ui::MainWindow& w) { QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.buttonPoint(2)); },
       Trigger::Unplug},
      {"name entry dialog, profile changed", "ManualLiftDialog",
       [](ui::MainWindow& w) { w.dispatchCommand(ui::MainCommand::ManualLift); }, Trigger::ProfileOnTheMouse},
      {"report rate pop-up, quit", "ReportRatePopup",
       [](ui::MainWindow& w) { w.dispatchCommand(ui::MainCommand::ReportRate); }, Trigger::Quit},
  };
  for (const Case& c : cases) {
    Rig rig("long64");
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path())) << c.what;
    rig.window().show();
    QSignalSpy options(&rig.window(), &ui::MainWindow::optionsAccepted);
    QSignalSpy assigned(&rig.window(), &ui::MainWindow::buttonAssigned);
    QSignalSpy lift(&rig.window(), &ui::MainWindow::manualLiftEntered);
    QSignalSpy rate(&rig.window(), &ui::MainWindow::reportRateMoved);
    const QString name = QString::fromLatin1(c.objectName);
    bool returned = false, shown = false, stuck = false;
    // Once the dialog shows (inside its modal loop): the mouse changes, goes or the program
    // quits. A dialog still open three seconds later is closed by hand and counts as stuck.
    whenShown(name, [&](QWidget*) {
      shown = true;
      switch (c.trigger) {
        case Trigger::ProfileOnTheMouse: {
          // The input reader is opened after the load and may not read yet: the press is
          // repeated while the dialog stays open (any profile change closes it).
          rig.mouse(0).pressProfileButton();
          auto* again = new QTimer(&rig.window());
          QObject::connect(again, &QTimer::timeout, [&] {
            if (shownWindow(name)) rig.mouse(0).pressProfileButton();
          });
          again->start(250);
          break;
        }
        case Trigger::Unplug:
          rig.backend().unplug(0);
          break;
        case Trigger::Quit:
          rig.controller().requestQuit();
          break;
      }
      QTimer::singleShot(3000, &rig.window(), [&] {
        if (QWidget* w = shownWindow(name)) {
          stuck = true;
          w->close();
        }
      });
    });
    QTimer::singleShot(0, &rig.window(), [&] {
      c.open(rig.window());
      returned = true;
    });
    // (The picture button opens its dialog from the event loop, after the click returned.)
    EXPECT_TRUE(waitUntil([&] { return returned && shown && !shownWindow(name); }, 8000)) << c.what;
    EXPECT_FALSE(stuck) << c.what;
    EXPECT_EQ(shownWindow(name), nullptr) << c.what;
    EXPECT_EQ(options.count() + assigned.count() + lift.count() + rate.count(), 0) << c.what;
    if (c.trigger == Trigger::Quit) {
      EXPECT_TRUE(waitUntil([&] { return rig.controller().workerEnded(); })) << c.what;
    }
  }
}

// A sensitivity change made on the mouse (its X and Y of the current level): the sliders show it
// and keep showing it after the worker hands its model back, the stored value stays, and the
// level pop-up shows it with the mouse's angle-snapping state.
TEST(ControllerLiveValues, SensitivityChangedOnTheMouseStaysOnTheSlidersAndPopsUp) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const int level = rig.model().currentLevel;
  ASSERT_LT(level, 4);
  const device::LevelPair stored = rig.model().levels[static_cast<size_t>(level)];
  const auto x = static_cast<uint8_t>(stored.x == 30 ? 31 : 30);
  const auto y = static_cast<uint8_t>(stored.y == 12 ? 13 : 12);
  ASSERT_EQ(device::ApplyLevelValues(rig.link(), static_cast<uint8_t>(level), x, y, rig.mouse(0).path()),
            device::Status::Ok);
  const auto& rowX = rig.window().sliderRow(level * 2);
  const auto& rowY = rig.window().sliderRow(level * 2 + 1);
  // The report is sent again until the input reader, opened after the load, has read one.
  ASSERT_TRUE(waitUntil([&] {
    rig.mouse(0).sendStateReport();
    return waitUntil([&] { return rowX.value == x && rowY.value == y; }, 100);
  }));
  // The worker's hand-back of its model comes after the report; the sliders keep the values.
  ASSERT_TRUE(rig.controller().settle(2000));
  waitUntil([] { return false; }, 200);
  EXPECT_EQ(rowX.value, x);
  EXPECT_EQ(rowY.value, y);
  EXPECT_EQ(rig.model().levels[static_cast<size_t>(level)].x, stored.x);
  ui::LevelOsd* popup = rig.window().levelPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_GT(popup->countdown(), 0);
  EXPECT_TRUE(popup->changes().testFlag(ui::LevelOsd::Change::Level));
  EXPECT_EQ(popup->shown().x, x);
  EXPECT_EQ(popup->shown().y, y);
  EXPECT_EQ(popup->shown().angleSnapping, rig.model().angleSnapping ? 1 : 0);
  // A slider move of the user's replaces the reported values, also after the write.
  emit rig.window().levelSliderMoved(level, stored.x, stored.y);
  ASSERT_TRUE(
      waitUntil([&] { return !rig.controller().writePending(DelayedWrite::Levels) && rig.controller().settle(50); }));
  EXPECT_EQ(rowX.value, stored.x);
  EXPECT_EQ(rowY.value, stored.y);
}

// The lift calibration shows the value the mouse measures; Cancel leaves the value from before
// (the reports that came during the dialog do not overwrite it), OK shows the value the mouse
// stored, read back from it.
TEST(ControllerLiveValues, LiftCalibrationShowsTheLiveValueAndEndsWithTheRightOne) {
  for (const bool accept : {false, true}) {
    Rig rig("long64");
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    const uint16_t saved = rig.model().liftValue;
    const uint32_t at = device::memoryMap(device::Generation::Long64).liftValue;
    auto inMouse = [&] { return static_cast<uint16_t>(rig.mouse(0).peek(at) | rig.mouse(0).peek(at + 1) << 8); };
    const uint16_t storedBefore = inMouse();
    const uint16_t measured = saved == 100 ? 120 : 100;
    QString shownLive;
    bool done = false;
    whenShown(QStringLiteral("CalibrationDialog"), [&](QWidget* w) {
      auto* dialog = static_cast<ui::EntryDialog*>(w);
      rig.mouse(0).liftReading(static_cast<uint16_t>(measured - 7));
      rig.mouse(0).liftReading(measured);
      // Generous bound: the readers and the window thread share two cores with the rest of the suite.
      waitUntil([&] { return dialog->liveValue() == QString::number(measured); }, 15000);
      shownLive = dialog->liveValue();
      if (accept)
        dialog->okButton()->click();
      else
        dialog->reject();
      done = true;
    });
    emit rig.window().liftCalibrateRequested();
    ASSERT_TRUE(waitUntil([&] { return done && rig.controller().settle(50); }, 25000)) << accept;
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(rig.controller().settle(2000));
    EXPECT_EQ(shownLive, QString::number(measured)) << accept;
    EXPECT_EQ(rig.model().liftValue, accept ? measured : saved) << accept;
    EXPECT_EQ(rig.controller().workerSync().settings().liftValue, accept ? measured : saved) << accept;
    EXPECT_EQ(inMouse(), accept ? measured : storedBefore) << accept;
  }
}

}  // namespace
}  // namespace qkal::app
