// Fine control and feedback through the controller: slider steps from the wheel and the keys are
// written like a drag (once, after the slider is still), operations end with a confirmation in
// the window, failures say what to do.
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "ControllerRig.h"
#include "device/MemoryMap.h"
#include "ui/EntryDialog.h"
#include "ui/MainWindow.h"

namespace qkal::app {
namespace {

using testing::waitUntil;
using testing::whenShown;
using Rig = testing::ControllerRig;

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

// Set-feature requests the mouse has received.
uint64_t sets(sim::SimMouse& mouse) { return mouse.counts().setFeature; }

TEST(ControllerFineControl, WheelAndKeyStepsAreWrittenOnceAfterTheSliderIsStill) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  ui::MainWindow& w = rig.window();
  w.show();
  const uint32_t x = device::levelAddress(device::kLong64Map, 1);
  const int start = rig.model().levels[1].x;
  ASSERT_LT(start + 4, rig.model().maxDpiStep);

  // One notch of the wheel over level 2's X slider: one step, one write.
  const uint64_t beforeWheel = sets(rig.mouse(0));
  QWheelEvent notch(QPointF(centre(w.sliderRow(2).track)), QPointF(w.mapToGlobal(centre(w.sliderRow(2).track))),
                    QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &notch);
  EXPECT_EQ(rig.model().levels[1].x, start + 1);  // the model at once
  ASSERT_TRUE(rig.controller().writePending(DelayedWrite::Levels));
  ASSERT_TRUE(
      waitUntil([&] { return !rig.controller().writePending(DelayedWrite::Levels) && rig.controller().settle(50); }));
  EXPECT_EQ(rig.mouse(0).peek(x), start + 1);
  const uint64_t oneWrite = sets(rig.mouse(0)) - beforeWheel;
  ASSERT_GE(oneWrite, 1u);

  // Three arrow presses in a row (the keys act on the row last pressed): three steps, written
  // as one, like a drag.
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, centre(w.sliderRow(2).knobRect()));
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, centre(w.sliderRow(2).knobRect()));
  const uint64_t beforeKeys = sets(rig.mouse(0));
  for (int i = 0; i < 3; ++i) QTest::keyClick(&w, Qt::Key_Right);
  EXPECT_EQ(rig.model().levels[1].x, start + 4);
  ASSERT_TRUE(
      waitUntil([&] { return !rig.controller().writePending(DelayedWrite::Levels) && rig.controller().settle(50); }));
  EXPECT_EQ(rig.mouse(0).peek(x), start + 4);
  EXPECT_EQ(sets(rig.mouse(0)) - beforeKeys, oneWrite);
}

TEST(ControllerFeedback, ResetAndLiftAdjustmentEndWithAConfirmation) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  rig.window().show();
  whenShown(QStringLiteral("QuestionDialog"),
            [](QWidget* d) { static_cast<ui::EntryDialog*>(d)->okButton()->click(); });
  emit rig.window().resetRequested();
  ASSERT_TRUE(waitUntil([&] { return rig.window().noticeText().contains(QStringLiteral("reset")); }, 10000))
      << rig.window().noticeText().toStdString();
  ASSERT_TRUE(rig.controller().settle(5000));

  // The lift measurement shows its progress while it runs and its result when it ends.
  bool progressShown = false;
  whenShown(QStringLiteral("CalibrationDialog"), [&](QWidget* d) {
    auto* dlg = static_cast<ui::EntryDialog*>(d);
    auto* bar = dlg->findChild<QProgressBar*>(QStringLiteral("measurement"));
    progressShown = bar && bar->isVisible() && bar->maximum() > 0;
    QTimer::singleShot(300, dlg, [dlg, bar, &progressShown] {
      progressShown = progressShown && bar->value() > 0;  // it advances
      dlg->okButton()->click();
    });
  });
  emit rig.window().liftCalibrateRequested();
  ASSERT_TRUE(
      waitUntil([&] { return rig.window().noticeText().contains(QStringLiteral("Lift adjustment finished")); }, 10000))
      << rig.window().noticeText().toStdString();
  EXPECT_TRUE(progressShown);
  ASSERT_TRUE(rig.controller().settle(5000));
  EXPECT_TRUE(rig.window().noticeText().endsWith(QString::number(rig.model().liftValue)))
      << rig.window().noticeText().toStdString();
}

TEST(ControllerFeedback, AFailedWriteSaysWhatToDo) {
  Rig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  rig.mouse(0).failSetFeature(100);
  emit rig.window().profileClicked(rig.model().currentProfile == 1 ? 2 : 1);
  ASSERT_TRUE(waitUntil([&] { return !rig.window().noticeText().isEmpty(); }));
  const QString text = rig.window().noticeText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Selecting the profile failed: "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("plugged in and try again"))) << text.toStdString();
}

}  // namespace
}  // namespace qkal::app
