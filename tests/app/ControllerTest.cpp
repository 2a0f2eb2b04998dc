// The controller against simulated mice on the offscreen platform: hot-plug, reports the mouse
// sends by itself, clicks turned into device writes on the worker, and the quit path.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ControllerRig.h"
#include "app/Controller.h"
#include "device/Discovery.h"
#include "device/MemoryMap.h"
#include "macro/MacroFile.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"

namespace qkal::app {
namespace {

using testing::waitUntil;

using Rig = testing::ControllerRig;

TEST(ControllerHotplug, SecondMouseIsListedWithoutReloadAndFollowed) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const uint64_t loads = rig.loads();
  sim::SimMouse& second = rig.backend().add(sim::defaultSetup(sim::SimKind::Short9));
  ASSERT_TRUE(waitUntil([&] { return rig.link().devicePaths().size() == 2; }, 3000));
  EXPECT_EQ(rig.link().devicePaths()[1], second.path());
  EXPECT_EQ(rig.model().currentDevicePath, rig.mouse(0).path());
  // Its input is read too, and nothing was loaded again.
  EXPECT_TRUE(waitUntil([&] { return rig.controller().readPaths().size() == 2; }));
  EXPECT_EQ(rig.loads(), loads);
  EXPECT_FALSE(rig.controller().loadPending());
}

// A visible start does not say "No device !!" before it has looked for a mouse: the first frame
// shows the window without it, and the first load's end shows the mouse or the words.
TEST(ControllerHotplug, AVisibleStartSaysNoDeviceOnlyAfterItsFirstLook) {
  for (const char* devices : {"", "long64"}) {
    SCOPED_TRACE(devices);
    Rig rig(devices, {}, {}, Rig::Backend::Simulated, {}, /*startVisible=*/true);
    EXPECT_TRUE(rig.window().firstLoadPending());
    ASSERT_TRUE(waitUntil([&] { return !rig.window().firstLoadPending(); }, 3000));
    EXPECT_FALSE(rig.controller().loadPending());
    EXPECT_EQ(rig.window().connected(), *devices != 0);
  }
  // A hidden start shows no window, and a window shown later is past its first look.
  Rig hidden("");
  EXPECT_FALSE(hidden.window().firstLoadPending());
}

// A visible start tells once that its first frame is out (what waits for it starts then: the
// reading of the UI face, among others), also past the fallback second; a hidden start never does.
TEST(ControllerStart, AVisibleStartTellsOnceThatItsFirstFrameIsOut) {
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    int shown = 0;
    Rig rig(
        "long64", {},
        [&shown](Controller& c) { QObject::connect(&c, &Controller::firstFrameShown, [&shown] { ++shown; }); },
        Rig::Backend::Simulated, {}, visible);
    EXPECT_EQ(shown, 0);  // not before the event loop has painted the window
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    QTest::qWait(1100);
    EXPECT_EQ(shown, visible ? 1 : 0);
  }
}

// A question that opens while a visible start is bringing its window up (the mouse's load asks
// about its firmware) stays in front when the window is raised, and so does one open when a
// second start shows the window.
TEST(ControllerStart, RaisingTheWindowKeepsAnOpenQuestionInFront) {
  Rig rig("", {}, {}, Rig::Backend::Simulated, {}, /*startVisible=*/true);
  QDialog question;
  question.setWindowModality(Qt::ApplicationModal);
  question.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  QTest::qWait(100);  // past the raise once the window shows
  EXPECT_EQ(QApplication::activeWindow(), &question);
  rig.controller().showWindowForSecondStart({});
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), &question);
}

TEST(ControllerHotplug, RemovalOfTheCurrentMouseLoadsTheNextHalfASecondLater) {
  Rig rig("long64;short9");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const std::string next = rig.mouse(1).path();
  QElapsedTimer t;
  t.start();
  rig.backend().unplug(0);
  ASSERT_TRUE(waitUntil([&] { return rig.model().currentDevicePath.empty(); }, 2000));
  EXPECT_FALSE(rig.window().connected());  // "No device !!" meanwhile
  EXPECT_TRUE(rig.controller().loadPending());
  ASSERT_TRUE(rig.loadedPath(next));
  // Not before the half second of the load timer (a coarse timer may fire 5 % early); the wait
  // above bounds it from above.
  EXPECT_GE(t.elapsed(), 450);
  EXPECT_EQ(rig.model().protocolRevision, 0);  // the Short9 mouse is shown now
}

// Both generations: the Short9 mice send their reports through a second interface.
class ControllerReports : public ::testing::TestWithParam<const char*> {};

TEST_P(ControllerReports, UnselectedMouseChangesNothingMouseSideProfileIsFollowed) {
  Rig rig(GetParam());
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  ASSERT_TRUE(waitUntil([&] { return rig.controller().readPaths().size() == 2; }));
  const int profile = rig.model().currentProfile;
  const int level = rig.model().currentLevel;

  // The other mouse's stream opens a moment after it is listed: report until one is handled,
  // then wait until its two changes have been handled (not followed).
  Controller& c = rig.controller();
  ASSERT_TRUE(waitUntil([&] {
    const uint64_t before = c.inputReportsHandled();
    rig.mouse(1).sendStateReport();
    return waitUntil([&] { return c.inputReportsHandled() > before; }, 100);
  }));
  const uint64_t handled = c.inputReportsHandled();
  rig.mouse(1).pressProfileButton();
  rig.mouse(1).pressDpiButton();
  ASSERT_TRUE(waitUntil([&] { return c.inputReportsHandled() >= handled + 2; }));
  EXPECT_EQ(rig.model().currentProfile, profile);
  EXPECT_EQ(rig.model().currentLevel, level);

  rig.mouse(0).pressProfileButton();
  ASSERT_TRUE(waitUntil([&] { return rig.model().currentProfile != profile; }));
  EXPECT_EQ(rig.model().currentProfile, rig.mouse(0).live().profile);
  rig.mouse(0).pressDpiButton();
  ASSERT_TRUE(waitUntil([&] { return rig.model().currentLevel != level; }));
  EXPECT_EQ(rig.model().currentLevel, rig.mouse(0).live().level);
  // The worker's copy follows too: a later persist writes the mouse's own choice.
  ASSERT_TRUE(rig.controller().settle(2000));
  EXPECT_EQ(rig.controller().workerSync().settings().currentProfile, rig.model().currentProfile);
}

INSTANTIATE_TEST_SUITE_P(Generations, ControllerReports, ::testing::Values("long64;long64", "short9;short9"));

TEST(ControllerClicks, LevelClickChangesTheModelAtOnceWritesOnTheWorkerAndPersistsOnQuit) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  rig.window().show();
  const std::vector<uint8_t> before = rig.mouse(0).memory();
  const int target = rig.model().currentLevel == 2 ? 1 : 2;
  const QRectF plate = rig.window().levelPlateRect(target);
  ASSERT_FALSE(plate.isEmpty());
  const QPoint p(static_cast<int>(plate.x()) + 40, static_cast<int>(plate.center().y()));
  QTest::mousePress(&rig.window(), Qt::LeftButton, {}, p);
  QTest::mouseRelease(&rig.window(), Qt::LeftButton, {}, p);
  EXPECT_EQ(rig.model().currentLevel, target);  // the model first, before any device write
  ASSERT_TRUE(rig.controller().settle(3000));
  EXPECT_EQ(rig.mouse(0).live().level, target);
  EXPECT_TRUE(rig.controller().writePending(DelayedWrite::StoreSelection));
  // Quitting within the 3 s persist delay still stores the selection.
  rig.quit();
  const std::vector<uint8_t> after = rig.mouse(0).memory();
  EXPECT_EQ(after[device::memoryMap(device::Generation::Long64).currentLevel], target);
  EXPECT_NE(before, after);
}

TEST(ControllerClicks, FailedWriteShowsANoticeAndTheWindowStaysResponsive) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const int target = rig.model().currentProfile == 1 ? 2 : 1;
  rig.mouse(0).failSetFeature(100);
  emit rig.window().profileClicked(target);
  EXPECT_EQ(rig.model().currentProfile, target);
  ASSERT_TRUE(waitUntil([&] { return !rig.window().noticeText().isEmpty(); }));
  EXPECT_TRUE(rig.window().noticeText().contains(QStringLiteral("failed"))) << rig.window().noticeText().toStdString();
}

TEST(ControllerClicks, ButtonAssignmentReachesTheMouse) {
  Rig rig("short9");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const device::ButtonRecord record{5, 0, 0x04, 0};  // key A
  const int ui = 3;
  const int button = rig.model().buttonMap[ui];
  emit rig.window().buttonAssigned(rig.model().currentProfile, ui, record);
  EXPECT_EQ(
      rig.model().profiles[static_cast<size_t>(rig.model().currentProfile)].buttons[static_cast<size_t>(button)].record,
      record);
  ASSERT_TRUE(rig.controller().settle(3000));
  const auto& map = device::memoryMap(device::Generation::Short9);
  const int profile = rig.model().currentProfile;
  const std::array<uint8_t, 4> expected{record.function, record.p1, record.p2, record.p3};
  for (int plane = 0; plane < 4; ++plane)
    EXPECT_EQ(rig.mouse(0).peek(device::buttonAddress(map, profile, button, plane)),
              expected[static_cast<size_t>(plane)])
        << "plane " << plane;
}

std::array<uint8_t, 4> buttonBytes(Rig& rig, int profile, int button) {
  const auto& map = device::memoryMap(rig.model().generation());
  std::array<uint8_t, 4> bytes{};
  for (int plane = 0; plane < 4; ++plane)
    bytes[static_cast<size_t>(plane)] = rig.mouse(0).peek(device::buttonAddress(map, profile, button, plane));
  return bytes;
}

TEST(ControllerClicks, ButtonSettingsDialogChoiceReachesTheMouse) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  rig.window().show();
  const int ui = 2;
  const int profile = rig.model().currentProfile;
  const int button = rig.model().buttonMap[ui];
  // The user picks "Mute" (consumer usage 0xE2) in the dialog the click opens.
  bool shown = false;
  std::function<void()> poll = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<ui::ButtonSettingsDialog*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      shown = true;
      const device::ButtonRecord mute{6, 0xE2, 0, 0};
      for (const auto& tile : dlg->tiles()) {
        if (tile.record == mute) QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, tile.rect.center().toPoint());
      }
      QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, dlg->item(ui::btnitem::Select).rect.center().toPoint());
      return;
    }
    QTimer::singleShot(5, poll);
  };
  QTimer::singleShot(5, poll);
  const QPoint at = rig.window().buttonPoint(ui);
  QTest::mouseClick(&rig.window(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(waitUntil([&] { return shown; }));
  ASSERT_TRUE(waitUntil([&] { return buttonBytes(rig, profile, button)[0] == 6 && rig.controller().settle(50); }));
  EXPECT_EQ(buttonBytes(rig, profile, button), (std::array<uint8_t, 4>{6, 0xE2, 0, 0}));
}

TEST(ControllerClicks, MacroFileChosenInTheDialogIsStoredInAFreeSlotAndRunByTheButton) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  QTemporaryDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "burst.mf";
  const macro::MacroItem items[] = {macro::MakeMacroItem({0x83, 0x04}), macro::MakeMacroItem({0x88, 10}),
                                    macro::MakeMacroItem({0x03, 0x04})};
  ASSERT_EQ(macro::SaveMacroFile(file, u"Burst", 8, items), macro::MacroFileStatus::Ok);
  int freeSlot = -1;
  for (int i = 0; i < device::kMacroSlotCount && freeSlot < 0; ++i)
    if (rig.model().macroSlots[static_cast<size_t>(i)].start == 0) freeSlot = i;
  ASSERT_GE(freeSlot, 0);
  const int ui = 3;
  const int profile = rig.model().currentProfile;
  const int button = rig.model().buttonMap[ui];
  // Loop mode, chosen in the dialog; the address is filled in once the macro is stored.
  emit rig.window().macroFileAssigned(profile, ui, QString::fromStdString(file.string()),
                                      device::ButtonRecord{9, 0, 0, 0});
  ASSERT_TRUE(waitUntil(
      [&] { return rig.controller().settle(50) && rig.model().macroSlots[static_cast<size_t>(freeSlot)].start != 0; }));
  const device::MacroSlot& slot = rig.model().macroSlots[static_cast<size_t>(freeSlot)];
  EXPECT_EQ(slot.name, u"Burst");
  const std::array<uint8_t, 4> expected{9, static_cast<uint8_t>(slot.dataAddress & 0xFF),
                                        static_cast<uint8_t>(slot.dataAddress >> 8), 0};
  EXPECT_EQ(buttonBytes(rig, profile, button), expected);
  // The stored code starts with the file's first instruction.
  EXPECT_EQ(rig.mouse(0).peek(slot.dataAddress), 0x83);
  EXPECT_EQ(rig.mouse(0).peek(slot.dataAddress + 1u), 0x04);
  EXPECT_TRUE(waitUntil([&] {
    return rig.window().noticeText().startsWith(QStringLiteral("Macro \"Burst\" written to the mouse"));
  })) << rig.window().noticeText().toStdString();
}

TEST(ControllerClicks, UnreadableMacroFileChangesNothing) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("broken.mf"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a macro file at all");
  f.close();
  const int ui = 3;
  const int profile = rig.model().currentProfile;
  const int button = rig.model().buttonMap[ui];
  const auto before = buttonBytes(rig, profile, button);
  emit rig.window().macroFileAssigned(profile, ui, file, device::ButtonRecord{8, 0, 0, 0});
  EXPECT_FALSE(rig.window().noticeText().isEmpty());
  ASSERT_TRUE(rig.controller().settle(3000));
  EXPECT_EQ(buttonBytes(rig, profile, button), before);
}

// The rig has no notification area: the window's hide button cannot put the program there, so
// it minimises the window and the program keeps running (a second start brings it back).
// The token a second start brings reaches Qt's Wayland plugin through the environment; on X11 it
// has no use and is not left lying in the environment (where child processes would inherit it).
TEST(ControllerSecondStart, TheActivationTokenIsHandedOnOnlyOnWayland) {
  qunsetenv("XDG_ACTIVATION_TOKEN");
  EXPECT_FALSE(useActivationToken(QStringLiteral("tok-1"), u"xcb"));
  EXPECT_FALSE(useActivationToken(QString(), u"wayland"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
  EXPECT_TRUE(useActivationToken(QStringLiteral("tok-2"), u"wayland-egl"));
  EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("tok-2"));
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(ControllerClicks, HideWithoutNotificationAreaMinimisesAndKeepsRunning) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  // Minimised in place: the window is never unmapped on the way (on Wayland a window hidden and
  // shown minimised comes back unminimised, wherever the compositor puts it).
  QSignalSpy mapped(rig.window().windowHandle(), &QWindow::visibleChanged);
  const QPoint hide = rig.window().item(ui::MainItem::Close).rect.center().toPoint();
  QTest::mouseClick(&rig.window(), Qt::LeftButton, Qt::NoModifier, hide);
  QTest::qWait(50);
  EXPECT_FALSE(rig.controller().quitting());
  EXPECT_TRUE(rig.window().isVisible());
  EXPECT_TRUE(rig.window().isMinimized());
  EXPECT_EQ(mapped.count(), 0);
  rig.controller().showWindow();
  EXPECT_TRUE(rig.window().isVisible());
  EXPECT_FALSE(rig.window().isMinimized());
}

TEST(ControllerMacroEditor, BuiltOnFirstUseWithTheHotkeyOfSetIni) {
  std::unique_ptr<ui::MacroEditorWindow> editor;  // outlives the controller, as in the program
  int made = 0;
  Rig rig("long64", QByteArray("[VUV]\r\nhotkey=59\r\n"), [&](Controller& c) {
    c.setMacroEditorFactory([&]() -> QWidget* {
      ++made;
      editor = std::make_unique<ui::MacroEditorWindow>(settings::defaultStrings(), nullptr);
      return editor.get();
    });
  });
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  EXPECT_EQ(made, 0);  // a start that never opens the editor does not build it

  emit rig.window().macroEditRequested();
  ASSERT_EQ(made, 1);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->model().recorder().options().hotkey, 59u);  // F1 from set.ini
  emit rig.window().macroEditRequested();
  EXPECT_EQ(made, 1);

  // The editor's new hotkey reaches set.ini.
  emit editor->hotkeyChanged(60);
  QFile ini(rig.iniPath());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  EXPECT_TRUE(text.contains("hotkey=60")) << text.toStdString();
}

}  // namespace
}  // namespace qkal::app

namespace qkal::app {
namespace {

TEST(ControllerBackup, BackupThenRestoreBringsTheMemoryBackOnTheWorker) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("mouse.bf"));
  const std::vector<uint8_t> before = rig.mouse(0).memory();
  emit rig.window().backupRequested(file);
  ASSERT_TRUE(rig.controller().settle(5000));
  ASSERT_TRUE(QFile::exists(file));
  // The window confirms where the backup went.
  EXPECT_TRUE(waitUntil([&] { return rig.window().noticeText() == QStringLiteral("Backup saved: ") + file; }))
      << rig.window().noticeText().toStdString();

  const uint8_t changed[] = {0x33};
  rig.mouse(0).poke(0x03, changed);  // level 1's X step
  ASSERT_NE(rig.mouse(0).memory(), before);
  emit rig.window().restoreRequested(file);
  ASSERT_TRUE(rig.controller().settle(5000));
  EXPECT_EQ(rig.mouse(0).memory()[0x03], before[0x03]);
  EXPECT_EQ(rig.model().levels[0].x, before[0x03]);  // loaded again and handed to the window
  EXPECT_TRUE(waitUntil([&] { return rig.window().noticeText().startsWith(QStringLiteral("Restore finished")); }))
      << rig.window().noticeText().toStdString();

  // A file that is not a backup is refused with the program's own message, which the user
  // confirms, and writes nothing.
  QFile bad(dir.filePath(QStringLiteral("bad.bf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a backup");
  bad.close();
  const std::vector<uint8_t> restored = rig.mouse(0).memory();
  QString message;
  testing::whenShown(QStringLiteral("MessagePopup"), [&message](QWidget* w) {
    auto* popup = static_cast<ui::OptionPopup*>(w);
    message = popup->message();
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->buttonRect(1).center().toPoint());
  });
  emit rig.window().restoreRequested(bad.fileName());
  ASSERT_TRUE(waitUntil([&] { return !message.isEmpty() && rig.controller().settle(50); }));
  EXPECT_EQ(message, QStringLiteral("invalid format !!"));
  EXPECT_EQ(rig.mouse(0).memory(), restored);
}

}  // namespace
}  // namespace qkal::app
