// The main window against the simulated mice: what it shows, which intents its clicks send, and
// the bytes those intents write into the mouse once wired to the sync operations.
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include "WindowRig.h"
#include "device/MemoryMap.h"
#include "host/Autostart.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/MainLayout.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"

namespace qkal::ui::testing {
namespace {

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

void click(QWidget& w, QPoint at) {
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, at);
}

// XDG_CONFIG_HOME pointed at a temporary folder while it lives, so that the desktop's autostart
// entry the Other options pop-up shows and writes is a test's own.
class TemporaryConfigHome {
 public:
  TemporaryConfigHome() : saved_(qgetenv("XDG_CONFIG_HOME")), wasSet_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
  }
  ~TemporaryConfigHome() {
    if (wasSet_)
      qputenv("XDG_CONFIG_HOME", saved_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  std::filesystem::path autostartEntry() const {
    return host::autostartEntryPath(std::filesystem::path(dir_.path().toStdString()) / "autostart");
  }

 private:
  QTemporaryDir dir_;
  QByteArray saved_;
  bool wasSet_;
};

// The number of pixels of `image` inside `box` whose colour is close to `colour`.
int pixelsNear(const QImage& image, const QRect& box, QRgb colour) {
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
          std::abs(qBlue(p) - qBlue(colour)) < 40) {
        ++n;
      }
    }
  }
  return n;
}

TEST(MainWindowShows, NoMouseShowsNoDeviceAndOnlyTheSoftwareVersion) {
  WindowRig rig("");
  MainWindow& w = rig.window();
  EXPECT_FALSE(w.connected());
  EXPECT_EQ(w.versionLine(), QStringLiteral("Software version:1.2"));
  for (int level = 0; level < 4; ++level) EXPECT_TRUE(w.levelPlateText(level).isEmpty());
  EXPECT_TRUE(w.profileTabRect(0).isEmpty());
  EXPECT_EQ(w.uiButtonCount(), 0);
  // "No device !!" is painted in light text in the middle of the window, but not while the first
  // look for a mouse is still pending (the mouse is usually there a moment later).
  const QRect middle(300, 380, 420, 60);
  EXPECT_GT(pixelsNear(w.grab().toImage(), middle, 0xFEFEFE), 200);
  w.setFirstLoadPending(true);
  EXPECT_EQ(pixelsNear(w.grab().toImage(), middle, 0xFEFEFE), 0);
  w.setFirstLoadPending(false);
  EXPECT_GT(pixelsNear(w.grab().toImage(), middle, 0xFEFEFE), 200);
}

// A visible start reads the UI face after its first frame: while the face is awaited the window
// leaves out its version line, and only that, and the end of the wait brings it back.
TEST(MainWindowShows, TheVersionLineWaitsForTheFace) {
  WindowRig rig("");
  MainWindow& w = rig.window();
  w.setFirstLoadPending(true);
  const QRect band =
      layout::VersionBox.toAlignedRect().adjusted(0, static_cast<int>(layout::VersionBox.height()) - 24, 0, 0);
  const QImage drawn = w.grab().toImage();
  ASSERT_GT(pixelsNear(drawn, band, 0xB8BCC2), 30);
  w.setWaitingForFace(true);
  const QImage waiting = w.grab().toImage();
  EXPECT_EQ(pixelsNear(waiting, band, 0xB8BCC2), 0);
  const auto withoutBand = [&band](QImage image) {
    image.detach();
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x) image.setPixel(x, y, 0);
    return image;
  };
  EXPECT_EQ(withoutBand(waiting), withoutBand(drawn));
  w.setWaitingForFace(false);
  EXPECT_EQ(w.grab().toImage(), drawn);
}

struct Generation {
  const char* devices;
  const char* version;
  int buttons;
};

class MainWindowGenerations : public ::testing::TestWithParam<Generation> {};

TEST_P(MainWindowGenerations, ShowsVersionLevelsRatesAndButtons) {
  const Generation g = GetParam();
  WindowRig rig(g.devices);
  MainWindow& w = rig.window();
  ASSERT_TRUE(w.connected());
  EXPECT_EQ(w.versionLine(), QString::fromLatin1(g.version));
  for (int level = 0; level < 4; ++level) {
    EXPECT_EQ(w.levelPlateText(level), QStringLiteral("Lv.%1").arg(level + 1));
    EXPECT_FALSE(w.levelPlateRect(level).isEmpty());
  }
  EXPECT_TRUE(w.levelPlateText(4).isEmpty());
  // The rows show the stored steps, also a factory level above the largest step offered.
  for (int level = 0; level < 4; ++level) {
    EXPECT_EQ(w.sliderRow(2 * level).value, rig.settings().levels[static_cast<size_t>(level)].x);
    EXPECT_EQ(w.sliderRow(2 * level + 1).value, rig.settings().levels[static_cast<size_t>(level)].y);
  }
  EXPECT_EQ(w.uiButtonCount(), g.buttons);
  // Every picture button has a hit region that leads back to it, and a name and function text.
  for (int k = 0; k < g.buttons; ++k) {
    EXPECT_EQ(w.pictureButtonAt(w.buttonPoint(k)), k) << "button " << k;
    EXPECT_FALSE(w.buttonName(k).isEmpty());
    EXPECT_FALSE(w.buttonFunctionText(k).isEmpty());
    // The whole button lies on the stage, clear of the level plates and profile tabs that
    // would take its clicks.
    const QRegion region = w.buttonRegion(k);
    EXPECT_TRUE(QRegion(12, 104, 608, 628).contains(region.boundingRect())) << "button " << k;
    for (int level = 0; level < 4; ++level)
      EXPECT_FALSE(region.intersects(w.levelPlateRect(level).toAlignedRect())) << "button " << k;
    for (int profile = 0; profile < 5; ++profile)
      EXPECT_FALSE(region.intersects(w.profileTabRect(profile).toAlignedRect())) << "button " << k;
  }
  EXPECT_EQ(w.buttonName(0), QStringLiteral("Left click"));
  // The report rate of the model, and every rate the slider offers.
  rig.settings().reportRateCode = 0;
  w.refresh();
  EXPECT_EQ(w.reportRateText(), QStringLiteral("1000Hz"));
  const std::pair<int, const char*> rates[] = {{7, "1000Hz"}, {6, "500Hz"}, {4, "250Hz"}, {0, "125Hz"}};
  for (const auto& [value, text] : rates) EXPECT_EQ(MainWindow::rateText(value), QString::fromLatin1(text));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, MainWindowGenerations,
    ::testing::Values(Generation{"short9", "Software version:1.2 , Firmware version:1.1", 12},
                      Generation{"short9:firmware=30", "Software version:1.2 , Firmware version:1.0", 12},
                      Generation{"long64", "Software version:1.2 , Firmware version:1.1", 18},
                      Generation{"long64:firmware=15", "Software version:1.2 , Firmware version:1.4", 18}));

TEST(MainWindowShows, FiveLevelsShowOnlyFourPlates) {
  WindowRig rig("long64");
  rig.settings().levelCount = 5;
  rig.window().refresh();
  EXPECT_EQ(rig.window().levelPlateText(3), QStringLiteral("Lv.4"));
  EXPECT_TRUE(rig.window().levelPlateRect(4).isEmpty());
}

TEST(MainWindowClicks, LevelPlatesAndProfileTabsWriteTheSelection) {
  struct Case {
    const char* devices;
    uint32_t levelAddress;
    uint32_t profileAddress;
  };
  for (const Case c : {Case{"short9", 0x02, 0x0E}, Case{"long64", 0x02, 0x01}}) {
    SCOPED_TRACE(c.devices);
    WindowRig rig(c.devices);
    rig.startController();
    MainWindow& w = rig.window();
    QSignalSpy levels(&w, &MainWindow::levelClicked);
    QSignalSpy profiles(&w, &MainWindow::profileClicked);
    const std::vector<uint8_t> before = rig.image();

    const int level = rig.model().currentLevel == 2 ? 1 : 2;
    click(w, (centre(w.levelPlateRect(level)) - QPoint(120, 0)));  // the plate's "Lv." box
    ASSERT_EQ(levels.count(), 1);
    EXPECT_EQ(levels.at(0).at(0).toInt(), level);
    EXPECT_EQ(rig.model().currentLevel, level);
    // Clicking the current level again sends nothing.
    click(w, (centre(w.levelPlateRect(level)) - QPoint(120, 0)));
    EXPECT_EQ(levels.count(), 1);

    const int profile = rig.model().currentProfile == 3 ? 2 : 3;
    click(w, centre(w.profileTabRect(profile)));
    ASSERT_EQ(profiles.count(), 1);
    EXPECT_EQ(profiles.at(0).at(0).toInt(), profile);
    EXPECT_EQ(rig.model().currentProfile, profile);
    ASSERT_TRUE(rig.controller().settle(3000));
    EXPECT_EQ(rig.model().currentProfile, profile);  // the worker's model, taken over
    EXPECT_EQ(rig.model().currentLevel, level);

    // The persisted selection bytes are written on the controller's timer, and at once by
    // its quit path.
    rig.stopController();
    const auto diff = changed(before, rig.image());
    ASSERT_TRUE(diff.count(c.profileAddress));
    ASSERT_TRUE(diff.count(c.levelAddress));
    EXPECT_EQ(diff.at(c.profileAddress), profile);
    EXPECT_EQ(diff.at(c.levelAddress) & 7, level);
  }
}

TEST(MainWindowClicks, PressDraggedOffAnItemDispatchesNothing) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy profiles(&w, &MainWindow::profileClicked);
  QSignalSpy buttons(&w, &MainWindow::buttonClicked);
  QSignalSpy items(&w, &SkinWindow::itemClicked);
  w.setOpensButtonChooser(false);

  const int other = rig.settings().currentProfile == 1 ? 2 : 1;
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, centre(w.profileTabRect(other)));
  QTest::mouseMove(&w, (centre(w.profileTabRect(other)) + QPoint(0, 200)));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, (centre(w.profileTabRect(other)) + QPoint(0, 200)));
  EXPECT_EQ(profiles.count(), 0);

  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, w.buttonPoint(0));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, w.buttonPoint(1));
  EXPECT_EQ(buttons.count(), 0);

  const QPoint minimise = centre(w.item(MainItem::Minimise).rect);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, minimise);
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, minimise + QPoint(0, 60));
  EXPECT_EQ(items.count(), 0);

  // Released where it was pressed, the same clicks act.
  click(w, centre(w.profileTabRect(other)));
  EXPECT_EQ(profiles.count(), 1);
  click(w, w.buttonPoint(1));
  ASSERT_EQ(buttons.count(), 1);
  EXPECT_EQ(buttons.at(0).at(1).toInt(), 1);
}

TEST(MainWindowClicks, WithoutAMouseOnlyTheCaptionButtonsReact) {
  WindowRig rig("");
  MainWindow& w = rig.window();
  w.show();
  QSignalSpy items(&w, &SkinWindow::itemClicked);
  QSignalSpy levels(&w, &MainWindow::levelClicked);
  QSignalSpy profiles(&w, &MainWindow::profileClicked);
  QSignalSpy buttons(&w, &MainWindow::buttonClicked);
  QSignalSpy minimised(&w, &MainWindow::minimiseRequested);
  QSignalSpy hidden(&w, &MainWindow::hideRequested);
  // Where the items, plates, tabs and the mouse picture are when a mouse is connected.
  for (int i = 0; i < static_cast<int>(MainItem::Count); ++i) {
    const auto which = static_cast<MainItem>(i);
    if (which == MainItem::Close || which == MainItem::Minimise) continue;
    click(w, centre(w.item(which).rect));
  }
  click(w, QPoint(layout::PlateX + 40, layout::PlateY + 30));
  click(w, QPoint(layout::TabX + 200, layout::TabY + 18));
  click(w, QPoint(160, 300));
  click(w, QPoint(700, 200));
  EXPECT_EQ(items.count(), 0);
  EXPECT_EQ(levels.count() + profiles.count() + buttons.count(), 0);

  click(w, centre(w.item(MainItem::Minimise).rect));
  EXPECT_EQ(minimised.count(), 1);
  click(w, centre(w.item(MainItem::Close).rect));
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_FALSE(w.isVisible());
}

TEST(MainWindowClicks, ButtonListRowsScrollWithTheWheelAndHitTheirButtons) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  w.show();
  // Pointing at a button of the picture brings its row into view.
  QTest::mouseMove(&w, w.buttonPoint(17));
  EXPECT_EQ(w.listScroll(), 18 * 34 - 319 - 3);
  QTest::mouseMove(&w, w.buttonPoint(0));
  EXPECT_EQ(w.listScroll(), 0);
  const QPointF inList(700, 300);
  // Row 4 (0-based) under the pointer before scrolling.
  const QPointF row4(700, layout::ListRect.top() + 4 * 34 + 17);
  EXPECT_EQ(w.pictureButtonAt(row4), 4);
  QWheelEvent down(inList, w.mapToGlobal(inList), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &down);
  EXPECT_EQ(w.listScroll(), 34);
  EXPECT_EQ(w.pictureButtonAt(row4), 5);
  // The offset stops at rows x 34 - 319 - 3.
  for (int i = 0; i < 30; ++i) {
    QWheelEvent more(inList, w.mapToGlobal(inList), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &more);
  }
  EXPECT_EQ(w.listScroll(), 18 * 34 - 319 - 3);
  // Outside the list the wheel does nothing.
  QWheelEvent up(QPointF(200, 300), w.mapToGlobal(QPointF(200, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &up);
  EXPECT_EQ(w.listScroll(), 18 * 34 - 319 - 3);
}

TEST(MainWindowClicks, LevelSliderSendsStepsAndLinksTheAxesUnlessIndependent) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy moved(&w, &MainWindow::levelSliderMoved);
  w.item(MainItem::XYIndependent).on = false;
  const SliderRow& x = w.sliderRow(0);
  // Far right: the largest step on both axes.
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, x.knobRect().center().toPoint());
  QTest::mouseMove(&w, QPoint(static_cast<int>(x.track.right()) + 30, static_cast<int>(x.track.center().y())));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(x.track.right()) + 30, static_cast<int>(x.track.center().y())));
  ASSERT_GE(moved.count(), 1);
  const QList<QVariant> last = moved.takeLast();
  EXPECT_EQ(last.at(0).toInt(), 0);
  EXPECT_EQ(last.at(1).toInt(), rig.settings().maxDpiStep);
  EXPECT_EQ(last.at(2).toInt(), rig.settings().maxDpiStep);

  // Independent axes: only Y moves.
  w.refresh();
  w.item(MainItem::XYIndependent).on = true;
  moved.clear();
  const SliderRow& y = w.sliderRow(1);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, y.knobRect().center().toPoint());
  QTest::mouseMove(&w, QPoint(static_cast<int>(y.track.left()) - 20, static_cast<int>(y.track.center().y())));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(y.track.left()) - 20, static_cast<int>(y.track.center().y())));
  ASSERT_GE(moved.count(), 1);
  const QList<QVariant> low = moved.takeLast();
  EXPECT_EQ(low.at(1).toInt(), rig.settings().levels[0].x);
  EXPECT_EQ(low.at(2).toInt(), 1);
}

TEST(MainWindowCommands, ButtonSettingsAssignAFunctionThatIsWrittenAndShown) {
  struct Case {
    const char* devices;
    int uiButton;
  };
  for (const Case c : {Case{"short9", 6}, Case{"long64", 9}}) {
    SCOPED_TRACE(c.devices);
    WindowRig rig(c.devices);
    rig.startController();
    MainWindow& w = rig.window();
    QSignalSpy assigned(&w, &MainWindow::buttonAssigned);
    const std::vector<uint8_t> before = rig.image();
    whenShown(QStringLiteral("ButtonSettings"), [](QWidget* d) {
      auto* dlg = static_cast<ButtonSettingsDialog*>(d);
      const int tile = dlg->tileIndex(QStringLiteral("DPI+"));
      ASSERT_GE(tile, 0);
      QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier,
                        dlg->tiles()[static_cast<size_t>(tile)].rect.center().toPoint());
      QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, dlg->item(btnitem::Select).rect.center().toPoint());
    });
    click(w, w.buttonPoint(c.uiButton));
    ASSERT_TRUE(app::testing::waitUntil([&] { return assigned.count() == 1; }, 3000));
    EXPECT_EQ(assigned.at(0).at(1).toInt(), c.uiButton);
    ASSERT_TRUE(rig.controller().settle(3000));
    // The function byte of that button in the current profile's block now holds 12 (DPI+).
    const auto& map = device::memoryMap(rig.model().generation());
    const int button = rig.model().buttonMap[static_cast<size_t>(c.uiButton)];
    const uint32_t address = device::buttonAddress(map, rig.model().currentProfile, button, 0);
    EXPECT_EQ(rig.image()[address], 12);
    EXPECT_EQ(changed(before, rig.image()).count(address), 1u);
    EXPECT_EQ(w.buttonFunctionText(c.uiButton), QStringLiteral("DPI+"));
  }
}

TEST(MainWindowCommands, ReportRatePopupSendsTheRateCode) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy rate(&w, &MainWindow::reportRateMoved);
  whenShown(QStringLiteral("ReportRatePopup"), [](QWidget* popup) {
    auto* d = static_cast<OptionPopup*>(popup);
    const SliderRow& row = d->slider(0);
    const QPoint right(static_cast<int>(row.track.right()) + 20, centre(row.knobRect()).y());
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, centre(row.knobRect()));
    QTest::mouseMove(d, right);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, right);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
  });
  click(w, centre(w.item(MainItem::ReportRate).rect));
  ASSERT_EQ(rate.count(), 1);
  EXPECT_EQ(rate.at(0).at(0).toInt(), 0);  // 1000 Hz

  // Wired as the controller does it, the control byte gets rate code 0 in bits 4..6.
  rig.settings().reportRateCode = rate.at(0).at(0).toInt();
  ASSERT_TRUE(rig.sync().WriteReportRate().ok());
  const uint32_t control = device::memoryMap(rig.settings().generation()).controlByte;
  EXPECT_EQ((rig.image()[control] >> 4) & 7, 0);
}

TEST(MainWindowCommands, MouseManagerAndLiftPopupsLeadToTheirActions) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy backup(&w, &MainWindow::backupRequested);
  QSignalSpy restore(&w, &MainWindow::restoreRequested);
  QSignalSpy reset(&w, &MainWindow::resetRequested);
  QSignalSpy calibrate(&w, &MainWindow::liftCalibrateRequested);
  QSignalSpy manual(&w, &MainWindow::manualLiftEntered);
  std::vector<bool> asked;
  w.setFileChooser([&asked](bool save) {
    asked.push_back(save);
    return save ? QStringLiteral("/tmp/mouse.bf") : QString();
  });
  auto pick = [](const QString& popup, int button) {
    whenShown(popup, [button](QWidget* p) {
      auto* d = static_cast<OptionPopup*>(p);
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(button)));
    });
  };
  pick(QStringLiteral("ManagerPopup"), 1);
  click(w, centre(w.item(MainItem::MouseManager).rect));
  ASSERT_EQ(backup.count(), 1);
  EXPECT_EQ(backup.at(0).at(0).toString(), QStringLiteral("/tmp/mouse.bf"));
  // Restore asks first, in the pop-up, before any file is chosen: refused, no file dialog;
  // confirmed, the file dialog (cancelled here).
  QString confirmTitle, confirmMessage;
  auto confirm = [&](int button) {
    whenShown(QStringLiteral("RestoreConfirm"), [&, button](QWidget* p) {
      auto* d = static_cast<OptionPopup*>(p);
      confirmTitle = d->title();
      confirmMessage = d->message();
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(button)));
    });
  };
  for (int button : {1, 2}) {  // Cancel, OK
    pick(QStringLiteral("ManagerPopup"), 2);
    confirm(button);
    click(w, centre(w.item(MainItem::MouseManager).rect));
    EXPECT_EQ(confirmTitle, QStringLiteral("Restore"));
    EXPECT_EQ(confirmMessage, QStringLiteral("Current setting will be overwritten !! continue?"));
    confirmTitle.clear();
  }
  EXPECT_EQ(restore.count(), 0);
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  pick(QStringLiteral("ManagerPopup"), 3);
  click(w, centre(w.item(MainItem::MouseManager).rect));
  EXPECT_EQ(reset.count(), 1);

  pick(QStringLiteral("LiftPopup"), 1);
  click(w, centre(w.item(MainItem::LiftAdjust).rect));
  EXPECT_EQ(calibrate.count(), 1);
  // Manual: at most 5 digits and 3000 on this model.
  pick(QStringLiteral("LiftPopup"), 2);
  whenShown(QStringLiteral("ManualLiftDialog"), [](QWidget* d) {
    auto* dlg = static_cast<EntryDialog*>(d);
    dlg->lineEdit()->clear();
    QTest::keyClicks(dlg->lineEdit(), QStringLiteral("987654"));
    EXPECT_EQ(dlg->lineEdit()->text(), QStringLiteral("98765"));
    dlg->okButton()->click();
  });
  click(w, centre(w.item(MainItem::LiftAdjust).rect));
  ASSERT_EQ(manual.count(), 1);
  EXPECT_EQ(manual.at(0).at(0).toInt(), 3000);
}

TEST(MainWindowCommands, DroppedFunctionsAndMacrosOnTheLastTwoButtons) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy assigned(&w, &MainWindow::buttonAssigned);
  // UI buttons 16 and 17 are device buttons 14 and 15: a macro lands there in mode 8.
  ASSERT_EQ(rig.settings().buttonMap[16], 14);
  EXPECT_TRUE(w.dropFunction(w.buttonPoint(16), device::ButtonRecord{10, 0x60, 0x04, 0}));
  EXPECT_TRUE(w.dropFunction(w.buttonPoint(9), device::ButtonRecord{10, 0x60, 0x04, 0}));
  EXPECT_TRUE(w.dropFunction(w.buttonPoint(17), device::ButtonRecord{12, 0, 0, 0}));
  EXPECT_FALSE(w.dropFunction(QPointF(5, 5), device::ButtonRecord{12, 0, 0, 0}));
  ASSERT_EQ(assigned.count(), 3);
  EXPECT_EQ(assigned.at(0).at(2).value<device::ButtonRecord>(), (device::ButtonRecord{8, 0x60, 0x04, 0}));
  EXPECT_EQ(assigned.at(1).at(2).value<device::ButtonRecord>(), (device::ButtonRecord{10, 0x60, 0x04, 0}));
  EXPECT_EQ(assigned.at(2).at(2).value<device::ButtonRecord>(), (device::ButtonRecord{12, 0, 0, 0}));
}

TEST(MainWindowCommands, CloseDialogsCancelsTheOpenPopup) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  QSignalSpy rate(&w, &MainWindow::reportRateMoved);
  bool seen = false;
  whenShown(QStringLiteral("ReportRatePopup"), [&w, &seen](QWidget*) {
    seen = true;
    w.closeDialogs();
  });
  click(w, centre(w.item(MainItem::ReportRate).rect));
  EXPECT_TRUE(seen);
  EXPECT_EQ(rate.count(), 0);
}

TEST(MainWindowCommands, OtherOptionsOfferAngleSnappingOnlyToNewerMice) {
  const TemporaryConfigHome config;
  // OSD, acceleration, [angle snapping,] start with the desktop.
  for (const auto& [devices, boxes] :
       {std::pair{"long64", 3}, std::pair{"long64:firmware=36", 4}, std::pair{"long64:revision=2", 4}}) {
    SCOPED_TRACE(devices);
    WindowRig rig(devices);
    MainWindow& w = rig.window();
    QSignalSpy options(&w, &MainWindow::optionsAccepted);
    int shownBoxes = -1;
    whenShown(QStringLiteral("OtherPopup"), [&shownBoxes](QWidget* p) {
      auto* d = static_cast<OptionPopup*>(p);
      shownBoxes = static_cast<int>(std::count_if(d->items().begin(), d->items().end(),
                                                  [](const SkinItem& i) { return i.kind == SkinItem::CheckBox; }));
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->checkRect(0)));
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
    });
    click(w, centre(w.item(MainItem::Other).rect));
    EXPECT_EQ(shownBoxes, boxes);
    ASSERT_EQ(options.count(), 1);
    EXPECT_TRUE(options.at(0).at(0).toBool());  // OSD ticked
    EXPECT_TRUE(w.osdEnabled());
  }
}

// "Start with the desktop" shows whether the autostart entry is there; OK with a changed tick
// writes it (starting this program with --hide) or removes it, Cancel changes nothing.
TEST(MainWindowCommands, StartWithTheDesktopWritesAndRemovesTheAutostartEntry) {
  const TemporaryConfigHome config;
  const std::filesystem::path entry = config.autostartEntry();
  WindowRig rig("long64:firmware=36");
  MainWindow& w = rig.window();
  // Opens the pop-up, notes the tick it shows, clicks the item and closes with `button`.
  auto toggle = [&w](int button) {
    int shown = -1;
    whenShown(QStringLiteral("OtherPopup"), [&shown, button](QWidget* p) {
      auto* d = static_cast<OptionPopup*>(p);
      int box = 0;
      for (const SkinItem& i : d->items()) {
        if (i.kind != SkinItem::CheckBox) continue;
        if (i.text == QStringLiteral("Start with the desktop")) {
          shown = i.on ? 1 : 0;
          QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->checkRect(box)));
          break;
        }
        ++box;
      }
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(button)));
    });
    click(w, centre(w.item(MainItem::Other).rect));
    return shown;
  };
  constexpr int Cancel = 1, Ok = 2;
  EXPECT_EQ(toggle(Cancel), 0);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(toggle(Ok), 0);
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream file(entry);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("Exec=" + QCoreApplication::applicationFilePath().toStdString() + " --hide\n"),
            std::string::npos)
      << text.str();
  EXPECT_EQ(toggle(Cancel), 1);
  EXPECT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(toggle(Ok), 1);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(toggle(Cancel), 0);
}

}  // namespace
}  // namespace qkal::ui::testing
