// What the main window does only when the user means it: forms that open with what the mouse
// holds, controls that write nothing when merely touched, a double click that opens a dialog
// without acting in it; fine control of the sliders; tips and read-only state.
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>

#include <gtest/gtest.h>

#include "WindowRig.h"
#include "device/MemoryMap.h"
#include "settings/KeyTables.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/MainLayout.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"
#include "ui/skin/SkinPalette.h"

namespace qkal::ui::testing {
namespace {

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

void click(QWidget& w, QPoint at) {
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, at);
}

void wheel(QWidget& w, QPoint at, int delta) {
  QWheelEvent event(QPointF(at), QPointF(w.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &event);
}

// ---- nothing changes without intent ----

TEST(WindowIntent, ManualLiftFormOffersTheRangeAndOkWithoutAnEditWritesNothing) {
  struct Case {
    const char* devices;
    int stored;       // lift value in the mouse
    int maximum;      // of the form
    QString offered;  // text the form opens with
  };
  // A fresh mouse keeps a factory value far above the form's maximum; an in-range value is
  // offered as it is.
  for (const Case& c :
       {Case{"long64", 20560, 3000, QStringLiteral("3000")}, Case{"long64", 1200, 3000, QStringLiteral("1200")}}) {
    SCOPED_TRACE(c.stored);
    WindowRig rig(c.devices);
    MainWindow& w = rig.window();
    ASSERT_TRUE(rig.sync().SetManualLiftValue(static_cast<uint16_t>(c.stored)).ok());
    w.refresh();
    QObject::connect(&w, &MainWindow::manualLiftEntered,
                     [&rig](int v) { EXPECT_TRUE(rig.sync().SetManualLiftValue(static_cast<uint16_t>(v)).ok()); });
    QSignalSpy entered(&w, &MainWindow::manualLiftEntered);
    const std::vector<uint8_t> before = rig.image();
    QString prompt, initial;
    whenShown(QStringLiteral("ManualLiftDialog"), [&](QWidget* d) {
      auto* dlg = static_cast<EntryDialog*>(d);
      prompt = dlg->findChild<QWidget*>(QStringLiteral("prompt"))->property("text").toString();
      initial = dlg->lineEdit()->text();
      dlg->okButton()->click();
    });
    w.dispatchCommand(MainCommand::ManualLift);
    EXPECT_TRUE(prompt.contains(QStringLiteral("(0 - %1)").arg(c.maximum))) << prompt.toStdString();
    EXPECT_EQ(initial, c.offered);
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(rig.image(), before);
  }
}

TEST(WindowIntent, UntickingXYIndependentLinksYToXOnEveryLevelAndStaysUnticked) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  // Levels 1 and 2 differ: the box comes up ticked.
  ASSERT_TRUE(rig.sync().SetLevelValues(0, 10, 20).ok());
  ASSERT_TRUE(rig.sync().SetLevelValues(1, 30, 12).ok());
  ASSERT_TRUE(rig.sync().FlushLevels().ok());
  w.refresh();
  ASSERT_TRUE(w.item(MainItem::XYIndependent).on);
  // Wired as the controller does it: a level change, written by the level flush.
  QObject::connect(&w, &MainWindow::levelSliderMoved, [&rig](int level, int x, int y) {
    EXPECT_TRUE(rig.sync().SetLevelValues(level, static_cast<uint8_t>(x), static_cast<uint8_t>(y)).ok());
  });
  QSignalSpy moved(&w, &MainWindow::levelSliderMoved);
  const int untouched = rig.settings().levels[2].x;
  click(w, centre(w.item(MainItem::XYIndependent).rect));
  ASSERT_TRUE(rig.sync().FlushLevels().ok());
  w.refresh();
  EXPECT_FALSE(w.item(MainItem::XYIndependent).on);
  ASSERT_EQ(moved.count(), 2);  // only the levels that differed
  EXPECT_EQ(rig.settings().levels[0].y, 10);
  EXPECT_EQ(rig.settings().levels[1].y, 30);
  EXPECT_EQ(rig.settings().levels[2].x, untouched);
  // In the mouse too: reading it again gives the linked values.
  ASSERT_TRUE(rig.sync().RunLoader().ok());
  EXPECT_EQ(rig.settings().levels[0].y, 10);
  EXPECT_EQ(rig.settings().levels[1].y, 30);
  w.refresh();
  EXPECT_FALSE(w.item(MainItem::XYIndependent).on);
}

TEST(WindowIntent, HoldingTheKnobWithoutMovingAcrossANotchChangesNothing) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  const int maxStep = rig.settings().maxDpiStep;
  // An in-range value and one above the slider's largest step (shown as it is).
  for (int stored : {20, maxStep + 36}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(rig.sync().SetLevelValues(0, static_cast<uint8_t>(stored), static_cast<uint8_t>(stored)).ok());
    w.refresh();
    ASSERT_EQ(w.sliderRow(0).value, stored);
    QSignalSpy moved(&w, &MainWindow::levelSliderMoved);
    const QPoint knob = centre(w.sliderRow(0).knobRect());
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, knob);
    QTest::mouseMove(&w, knob + QPoint(1, 1));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, knob + QPoint(1, 1));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(w.sliderRow(0).value, stored);
    // A real move still drags it.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, knob);
    QTest::mouseMove(&w, QPoint(static_cast<int>(w.sliderRow(0).track.left()) - 10, knob.y()));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier,
                        QPoint(static_cast<int>(w.sliderRow(0).track.left()) - 10, knob.y()));
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(1).toInt(), 1);
  }
}

TEST(WindowIntent, DoubleClickOnAPictureButtonOpensTheDialogButAssignsNothing) {
  WindowRig rig("long64");
  rig.startController();
  MainWindow& w = rig.window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A spot of the picture or the button list that has a function tile of the dialog above it
  // (looked up in the dialog a first click opens).
  QPoint spot;
  whenShown(QStringLiteral("ButtonSettings"), [&](QWidget* d) {
    auto* dlg = static_cast<ButtonSettingsDialog*>(d);
    // Every tile has a tip that names its function.
    for (const auto& tile : dlg->tiles())
      EXPECT_TRUE(static_cast<SkinDialog*>(dlg)
                      ->toolTipAt(tile.rect.center())
                      .startsWith(QString(tile.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed()))
          << tile.text.toStdString();
    for (const auto& tile : dlg->tiles()) {
      const QPoint p = w.mapFromGlobal(dlg->mapToGlobal(centre(tile.rect)));
      if (w.pictureButtonAt(p) >= 0) {
        spot = p;
        break;
      }
    }
    dlg->reject();
  });
  click(w, w.buttonPoint(0));
  EXPECT_TRUE(app::testing::waitUntil(
      [&] { return !w.findChild<ButtonSettingsDialog*>() || !w.findChild<ButtonSettingsDialog*>()->isVisible(); },
      3000));
  QTest::qWait(20);
  ASSERT_FALSE(spot.isNull()) << "no tile over a picture button";
  const int uiButton = w.pictureButtonAt(spot);
  const device::ButtonRecord before =
      rig.model()
          .profiles[static_cast<size_t>(rig.model().currentProfile)]
          .buttons[static_cast<size_t>(rig.model().buttonMap[static_cast<size_t>(uiButton)])]
          .record;
  QSignalSpy assigned(&w, &MainWindow::buttonAssigned);
  QSignalSpy clicked(&w, &MainWindow::buttonClicked);
  int selectedAfter = -2;
  device::ButtonRecord recordAfter{};
  int opened = 0;
  whenShown(QStringLiteral("ButtonSettings"), [&](QWidget* d) {
    auto* dlg = static_cast<ButtonSettingsDialog*>(d);
    ++opened;
    const int selectedBefore = dlg->selectedTile();
    // The second click of the double click, within the double-click time, at the same spot:
    // the platform turns it into a double click on the dialog that has just opened.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, dlg->mapFromGlobal(w.mapToGlobal(spot)));
    selectedAfter = dlg->selectedTile() == selectedBefore ? -1 : dlg->selectedTile();
    recordAfter = dlg->record();
    // A click of its own afterwards works as always.
    QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, dlg->mapFromGlobal(w.mapToGlobal(spot)));
    EXPECT_NE(dlg->selectedTile(), selectedBefore);
    dlg->reject();
  });
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, spot);
  EXPECT_TRUE(app::testing::waitUntil([&] { return opened == 1; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(selectedAfter, -1);
  EXPECT_EQ(recordAfter, before);
  EXPECT_EQ(assigned.count(), 0);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(opened, 1);
  w.hide();
}

TEST(WindowIntent, EntryDialogIgnoresTheSecondClickOfTheDoubleClickThatOpenedIt) {
  QWidget owner;
  EntryDialog dlg(settings::defaultStrings(), &owner);
  dlg.setObjectName(QStringLiteral("GuardedEntry"));
  dlg.setForm(EntryDialog::YesNo);
  dlg.setPrompt(QStringLiteral("Continue?"));
  bool stillOpen = false;
  whenShown(QStringLiteral("GuardedEntry"), [&](QWidget*) {
    // The second press of a double click lands on OK: no click.
    QPushButton* ok = dlg.okButton();
    const QPointF at = ok->rect().center();
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, ok->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ok, &twice);
    QMouseEvent up(QEvent::MouseButtonRelease, at, ok->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ok, &up);
    QApplication::processEvents();
    stillOpen = dlg.isVisible();
    // A click of the user's own answers it.
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_TRUE(stillOpen);
}

// ---- fine control ----

TEST(SliderFineControl, KeysWheelStepsAndTypedValues) {
  SliderRow row;
  row.minimum = 1;
  row.maximum = 64;
  row.step = 50;
  row.value = 20;
  struct KeyCase {
    int key;
    int expected;
  };
  for (const KeyCase& c : {KeyCase{Qt::Key_Right, 21}, KeyCase{Qt::Key_Up, 21}, KeyCase{Qt::Key_Left, 19},
                           KeyCase{Qt::Key_Down, 19}, KeyCase{Qt::Key_PageUp, 26}, KeyCase{Qt::Key_PageDown, 14},
                           KeyCase{Qt::Key_Home, 1}, KeyCase{Qt::Key_End, 64}, KeyCase{Qt::Key_A, -1}}) {
    EXPECT_EQ(row.valueForKey(c.key), c.expected) << c.key;
  }
  EXPECT_EQ(row.stepped(-100), 1);
  EXPECT_EQ(row.stepped(100), 64);
  // A stored value above the range never goes further up; a step down enters the range.
  row.value = 100;
  EXPECT_EQ(row.stepped(1), 100);
  EXPECT_EQ(row.stepped(-1), 64);
  // Typed DPI: rounded to the step and limited to the range.
  for (const auto& [typed, expected] :
       std::vector<std::pair<int, int>>{{1234, 25}, {1225, 25}, {1226, 25}, {1276, 26}, {0, 1}, {99999, 64}})
    EXPECT_EQ(row.valueForTyped(typed), expected) << typed;
  // Report rate: typed Hz goes to the nearest rate.
  SliderRow rate;
  rate.type = SliderRow::ReportRate;
  rate.offset = 1;
  rate.maximum = 7;
  for (const auto& [typed, expected] :
       std::vector<std::pair<int, int>>{{1000, 7}, {900, 7}, {500, 6}, {125, 0}, {260, 4}})
    EXPECT_EQ(rate.valueForTyped(typed), expected) << typed;
}

TEST(SliderFineControl, WheelAndKeysMoveTheLevelSliderOneStepAtATime) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  ASSERT_TRUE(rig.sync().SetLevelValues(1, 20, 20).ok());
  w.refresh();
  w.item(MainItem::XYIndependent).on = false;
  QSignalSpy moved(&w, &MainWindow::levelSliderMoved);
  const SliderRow& x = w.sliderRow(2);  // level 2, X
  wheel(w, centre(x.track), 120);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved.last(), (QList<QVariant>{1, 21, 21}));
  wheel(w, centre(x.valueTextRect()), -240);  // two notches down, over the value text
  EXPECT_EQ(moved.last(), (QList<QVariant>{1, 19, 19}));
  wheel(w, centre(x.track), 60);  // half a notch: nothing yet
  EXPECT_EQ(moved.count(), 2);
  wheel(w, centre(x.track), 60);
  EXPECT_EQ(moved.last(), (QList<QVariant>{1, 20, 20}));
  // Keys act on the row last pressed (a press on the knob alone changes nothing).
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, centre(w.sliderRow(3).knobRect()));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, centre(w.sliderRow(3).knobRect()));
  EXPECT_EQ(w.focusedSliderRow(), 3);
  moved.clear();
  w.item(MainItem::XYIndependent).on = true;
  QTest::keyClick(&w, Qt::Key_Right);
  QTest::keyClick(&w, Qt::Key_End);
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.at(0), (QList<QVariant>{1, 20, 21}));
  EXPECT_EQ(moved.at(1), (QList<QVariant>{1, 20, rig.settings().maxDpiStep}));
}

TEST(SliderFineControl, DoubleClickOnTheValueTypesItRoundedToTheStep) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  w.item(MainItem::XYIndependent).on = false;
  QSignalSpy moved(&w, &MainWindow::levelSliderMoved);
  QString initial;
  whenShown(QStringLiteral("SliderValueDialog"), [&](QWidget* d) {
    auto* dlg = static_cast<EntryDialog*>(d);
    initial = dlg->lineEdit()->text();
    dlg->lineEdit()->setText(QStringLiteral("1234"));
    dlg->okButton()->click();
  });
  const QPoint at = centre(w.sliderRow(0).valueTextRect());
  QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(app::testing::waitUntil([&] { return moved.count() == 1; }, 3000));
  EXPECT_EQ(initial, QString::number(rig.settings().levels[0].x * 50));
  EXPECT_EQ(moved.at(0), (QList<QVariant>{0, 25, 25}));  // 1250 DPI
}

TEST(SliderFineControl, ReportRatePopupSliderTakesWheelAndKeys) {
  OptionPopup dlg;
  SliderRow row;
  row.type = SliderRow::ReportRate;
  row.offset = 1;
  row.maximum = 7;
  row.value = 4;
  row.label = QStringLiteral("Report rate");
  dlg.addSlider(row);
  dlg.addCancelOk();
  int wheelValue = -1, keyValue = -1;
  QTimer::singleShot(0, [&] {
    wheel(dlg, centre(dlg.slider(0).track), 120);
    wheelValue = dlg.slider(0).value;
    QTest::keyClick(&dlg, Qt::Key_Home);
    QTest::keyClick(&dlg, Qt::Key_Right);
    keyValue = dlg.slider(0).value;
    QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, centre(dlg.buttonRect(2)));
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(wheelValue, 5);
  EXPECT_EQ(keyValue, 1);
  EXPECT_EQ(dlg.sliderValue(0), 1);
}

// ---- tips, read-only state, language, colours ----

TEST(WindowHelp, TipsOnButtonsSlidersAndPictureAndReadOnlyFlags) {
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  for (MainItem i : {MainItem::ReportRate, MainItem::MouseManager, MainItem::Other, MainItem::XYIndependent,
                     MainItem::LiftAdjust, MainItem::MacroEdit, MainItem::Close})
    EXPECT_FALSE(w.toolTipAt(centre(w.item(i).rect)).isEmpty()) << static_cast<int>(i);
  EXPECT_TRUE(w.toolTipAt(centre(w.sliderRow(0).track)).contains(QStringLiteral("DPI")));
  const QString picture = w.toolTipAt(QPointF(w.buttonPoint(0)));
  EXPECT_TRUE(picture.contains(w.buttonName(0))) << picture.toStdString();
  EXPECT_TRUE(picture.contains(QStringLiteral("Click to change function")));
  // The enable flags: shown as the mouse stores them, with a tip, and a click changes nothing.
  const SkinItem& flag = w.item(MainItem::FirstEnableFlag);
  ASSERT_TRUE(flag.visible);
  EXPECT_TRUE(flag.disabled);
  EXPECT_TRUE(w.toolTipAt(centre(flag.rect)).contains(QStringLiteral("read-only")));
  const bool was = flag.on;
  click(w, centre(flag.rect));
  EXPECT_EQ(w.item(MainItem::FirstEnableFlag).on, was);
  // The language table's own tip wins where it has one.
  settings::StringTable strings = settings::defaultStrings();
  strings.set(settings::StringFamily::ButtonTip, 22, u"Own tip");
  MainWindow localised(strings);
  EXPECT_EQ(localised.item(MainItem::XYIndependent).toolTip, QStringLiteral("Own tip"));
}

TEST(WindowHelp, OnScreenKeyboardFollowsTheLanguage) {
  MainWindow w;
  w.setAppFolder(QStringLiteral(QKAL_RESOURCES).toStdString());
  struct Case {
    int language;
    const char* file;
  };
  for (const Case& c : {Case{1041, "keyboard.ini"}, Case{1033, "keyboard_us.ini"}, Case{1031, "keyboard_us.ini"}}) {
    w.setLanguageId(c.language);
    EXPECT_EQ(w.keyboardFile().filename().string(), c.file) << c.language;
  }
  // The US layout: ANSI keys in the shipped format (a 2-unit Backspace, no Japanese keys, the
  // left-hand keys by their US names), every key a usage the mouse can store.
  const settings::KeyboardLayout us = settings::loadKeyboardLayout(
      std::filesystem::path(QKAL_RESOURCES) / "keyboard_us.ini", settings::defaultStrings());
  const settings::KeyboardLayout jp =
      settings::loadKeyboardLayout(std::filesystem::path(QKAL_RESOURCES) / "keyboard.ini", settings::defaultStrings());
  EXPECT_EQ(us.keys.size(), 118u);
  EXPECT_EQ(jp.keys.size(), 123u);
  auto find = [&us](int usage) {
    for (const auto& k : us.keys)
      if (k.usage == usage && k.modifiers == 0 && k.consumerUsage == 0) return &k;
    return static_cast<const settings::KeyboardKey*>(nullptr);
  };
  ASSERT_NE(find(0x35), nullptr);  // ` ~
  EXPECT_EQ(find(0x35)->label, u"`");
  ASSERT_NE(find(0x2E), nullptr);  // = +
  EXPECT_EQ(find(0x2E)->label, u"=");
  ASSERT_NE(find(0x2A), nullptr);  // Backspace
  EXPECT_GT(find(0x2A)->width, 80);
  for (int jpOnly : {0x87, 0x88, 0x89, 0x8A, 0x8B}) EXPECT_EQ(find(jpOnly), nullptr) << jpOnly;
  for (const auto& k : us.keys) {
    EXPECT_TRUE(k.usage != 0 || k.modifiers != 0 || k.consumerUsage != 0)
        << std::string(k.label.begin(), k.label.end());
    EXPECT_LE(k.x + k.width, 1000);
    EXPECT_LE(k.y + k.height, 316);
  }
}

TEST(WindowHelp, QtsOwnWidgetsTakeTheSkinsDarkColours) {
  applySkinPalette(*qApp);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
    EXPECT_LT(QApplication::palette().color(role).lightness(), 80) << role;
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
    EXPECT_GT(QApplication::palette().color(role).lightness(), 180) << role;
  EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightness(), 80);
  // A message box made afterwards draws on the dark window colour.
  QWidget box;
  EXPECT_LT(box.palette().color(QPalette::Window).lightness(), 80);
}

// A tool tip, asked for by the widget under the pointer, is drawn by the skin's rule: the dark
// fill inside a grey border (the palette alone would give Fusion's light border).
TEST(WindowHelp, ToolTipsTakeTheSkinsRule) {
  applySkinPalette(*qApp);
  applySkinPalette(*qApp);  // a second call adds nothing
  QWidget widget;
  widget.setToolTip(QStringLiteral("Lift value"));
  widget.resize(120, 60);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  for (int shown = 0; shown < 2; ++shown) {
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&widget, &help);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    const QImage image = tip->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(0x4a, 0x4f, 0x56));
    EXPECT_EQ(image.pixelColor(2, image.height() / 2), QColor(0x1b, 0x1e, 0x21));
    QToolTip::hideText();
  }
  EXPECT_EQ(qApp->styleSheet().count(QLatin1String("QToolTip")), 1);
}

}  // namespace
}  // namespace qkal::ui::testing
