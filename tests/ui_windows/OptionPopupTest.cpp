// The three option pop-ups: sizes, the click rules, sliders, keyboard selection and the list.
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "WindowRig.h"
#include "settings/KeyTables.h"
#include "ui/KeyboardPopup.h"
#include "ui/MacroListPopup.h"
#include "ui/OptionPopup.h"
#include "ui/SliderRow.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui::testing {
namespace {

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

SliderRow reportRateRow(int value) {
  SliderRow row;
  row.type = SliderRow::ReportRate;
  row.offset = 1;
  row.minimum = 0;
  row.maximum = 7;
  row.value = value;
  return row;
}

TEST(OptionPopupForm, SizesFollowTheContent) {
  OptionPopup dlg;
  for (int i = 0; i < 3; ++i) dlg.addCheckBox(QStringLiteral("box"), false);
  EXPECT_EQ(dlg.formSize(), QSize(560, 205));
  OptionPopup plain;
  EXPECT_EQ(plain.formSize(), QSize(560, 115));
  KeyboardPopup keyboard;
  keyboard.setLayout({});
  EXPECT_EQ(keyboard.formSize(), QSize(1015, 420));
  MacroListPopup list;
  list.setRows({}, QStringLiteral("-- End --"));
  EXPECT_EQ(list.formSize(), QSize(450, 550));
  // A fourth text button is not taken; three share the row.
  OptionPopup buttons;
  for (int i = 0; i < 4; ++i) buttons.addButton(QStringLiteral("b%1").arg(i));
  EXPECT_TRUE(buttons.buttonRect(4).isEmpty());
  EXPECT_FALSE(buttons.buttonRect(3).isEmpty());
  EXPECT_LT(buttons.buttonRect(2).right(), buttons.buttonRect(3).left());
}

// A message that wraps in the form's width moves the check boxes below all of its lines.
TEST(OptionPopupForm, WrappedMessageKeepsItsLinesAboveTheCheckBoxes) {
  const auto firstBoxTop = [](const QString& message) {
    OptionPopup dlg;
    dlg.setMessage(message);
    dlg.addCheckBox(QStringLiteral("box"), false);
    double top = -1;
    QTimer::singleShot(0, &dlg, [&] {
      top = dlg.checkRect(0).top();
      dlg.reject();
    });
    dlg.exec();
    return top;
  };
  const double oneLine = firstBoxTop(QStringLiteral("Short."));
  // Some 1,400 pixels of text: two lines at 1,024 pixels, three or more in the form.
  const double wrapped =
      firstBoxTop(QString(QStringLiteral("Profiles per application are not available here. ")).repeated(4));
  const double lineHeight = QFontMetricsF(uiFonts()[16]).lineSpacing();
  EXPECT_GE(wrapped - oneLine, 2 * lineHeight - 1);
}

TEST(OptionPopupForm, ReportRateSliderEndsAndTheOkButton) {
  OptionPopup dlg;
  dlg.addSlider(reportRateRow(3));
  dlg.addCancelOk();
  whenShown(QStringLiteral("OptionPopup"), [](QWidget* w) {
    auto* d = static_cast<OptionPopup*>(w);
    const SliderRow& row = d->slider(0);
    const QPoint knob = centre(row.knobRect());
    const QPoint left(static_cast<int>(row.track.left()) - 30, knob.y());
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, knob);
    QTest::mouseMove(d, left);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, left);
    EXPECT_EQ(d->slider(0).valueText(), QStringLiteral("125Hz"));
    const QPoint right(static_cast<int>(row.track.right()) + 30, knob.y());
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, centre(d->slider(0).knobRect()));
    QTest::mouseMove(d, right);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(d->slider(0).valueText(), QStringLiteral("1000Hz"));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.clickedButton(), 2);
  EXPECT_EQ(dlg.sliderValue(0), 7);
  // The configuration is cleared on close.
  EXPECT_TRUE(dlg.buttonRect(1).isEmpty());
}

TEST(OptionPopupForm, ReleaseOnAnotherButtonAndEarlyEnterCloseNothing) {
  OptionPopup dlg;
  dlg.addCheckBox(QStringLiteral("A"), false);
  dlg.addCheckBox(QStringLiteral("B"), true);
  dlg.addCancelOk();
  int stillOpen = 0;
  whenShown(QStringLiteral("OptionPopup"), [&stillOpen](QWidget* w) {
    auto* d = static_cast<OptionPopup*>(w);
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(1)));
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
    if (d->isVisible()) ++stillOpen;
    QTest::keyClick(d, Qt::Key_Return);
    if (d->isVisible()) ++stillOpen;
    // Check boxes toggle on the press.
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, centre(d->checkRect(0)));
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->checkRect(1)));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(stillOpen, 2);
  EXPECT_TRUE(dlg.checkValue(0));
  EXPECT_FALSE(dlg.checkValue(1));

  // The close button cancels.
  dlg.addCancelOk();
  whenShown(QStringLiteral("OptionPopup"), [](QWidget* w) {
    auto* d = static_cast<OptionPopup*>(w);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(0)));
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(dlg.clickedButton(), 0);
}

TEST(OptionPopupForm, KeyboardSelectsAKeyAndTogglesModifiers) {
  const settings::KeyboardLayout layout =
      settings::loadKeyboardLayout(std::filesystem::path(QKAL_RESOURCES) / "keyboard.ini", settings::defaultStrings());
  ASSERT_GT(layout.keys.size(), 100u);
  int shift = -1;
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    if (layout.keys[i].modifiers == 0x02) shift = static_cast<int>(i);
  }
  ASSERT_GE(shift, 0);
  KeyboardPopup dlg;
  dlg.setLayout(layout);
  dlg.addCancelOk();
  whenShown(QStringLiteral("KeyboardPopup"), [shift](QWidget* w) {
    auto* d = static_cast<KeyboardPopup*>(w);
    const int a = d->keyIndexForUsage(0x04);
    const int b = d->keyIndexForUsage(0x05);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(a)));
    EXPECT_EQ(d->keyCode(), 0x04);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(b)));
    EXPECT_EQ(d->keyCode(), 0x05);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(b)));  // the same key clears it
    EXPECT_EQ(d->keyCode(), 0);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(a)));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(shift)));
    EXPECT_EQ(d->keyModifiers(), 0x02);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(shift)));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->keyRect(shift)));
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.keyCode(), 0x04);
  EXPECT_EQ(dlg.keyModifiers(), 0x02);
}

TEST(OptionPopupForm, ListOpensFoldersSelectsMacrosAndScrolls) {
  std::vector<macro::MacroListItem> rows;
  auto add = [&rows](int32_t id, int32_t parent, macro::MacroNodeKind kind) {
    macro::MacroListItem item;
    item.id = id;
    item.parentId = parent;
    item.kind = kind;
    item.name = u"row";
    rows.push_back(item);
  };
  add(1, 0, macro::MacroNodeKind::Folder);
  for (int i = 0; i < 30; ++i) add(10 + i, 1, macro::MacroNodeKind::MacroFile);
  add(2, 0, macro::MacroNodeKind::MacroFile);
  MacroListPopup dlg;
  dlg.setRows(rows, QStringLiteral("-- End --"));
  dlg.addCancelOk();
  whenShown(QStringLiteral("MacroListPopup"), [](QWidget* w) {
    auto* d = static_cast<MacroListPopup*>(w);
    EXPECT_EQ(d->visibleRows(), 2);  // the closed folder and the top-level macro
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->rowRect(0)));
    EXPECT_EQ(d->visibleRows(), 32);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->rowRect(3)));
    EXPECT_EQ(d->selection(), 12);
    // Three quick notches scroll 1, 1 and 1.4 rows (truncated): 3 rows.
    const QPointF at = d->rowRect(1).center();
    for (int i = 0; i < 3; ++i) {
      QWheelEvent notch(at, d->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(d, &notch);
    }
    EXPECT_EQ(d->target(), 3);
    // The shown position follows the target in steps.
    d->scrollStep();
    EXPECT_GT(d->position(), 0);
    EXPECT_LT(d->position(), 3 * MacroListPopup::kRowHeight);
    for (int i = 0; i < 100; ++i) d->scrollStep();
    EXPECT_EQ(d->position(), 3 * MacroListPopup::kRowHeight);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(2)));
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.selection(), 12);
}

}  // namespace
}  // namespace qkal::ui::testing
