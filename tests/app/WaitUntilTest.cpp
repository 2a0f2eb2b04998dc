// The dialog helper of the controller and window tests: a dialog that never shows must fail the
// test and let the code under test return, not leave it in a modal loop until the run times out.
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "WaitUntil.h"

namespace qkal::app {
namespace {

TEST(WhenShown, ADialogThatNeverShowsFailsTheTestAndClosesTheOpenModalWindow) {
  QDialog other;
  other.setObjectName(QStringLiteral("OtherDialog"));
  bool ran = false;
  bool closedByHand = false;
  // Should the helper leave the dialog open, this ends its modal loop so that the expectation
  // below reports the missing failure instead of the test hanging.
  QTimer::singleShot(5000, &other, [&] {
    closedByHand = true;
    other.close();
  });
  EXPECT_NONFATAL_FAILURE(
      {
        testing::whenShown(
            QStringLiteral("AwaitedDialog"), [&](QWidget*) { ran = true; }, 20);
        other.exec();
      },
      "no window named AwaitedDialog showed; closed the modal window OtherDialog");
  EXPECT_FALSE(ran);
  EXPECT_FALSE(closedByHand);
  EXPECT_FALSE(other.isVisible());
}

}  // namespace
}  // namespace qkal::app
