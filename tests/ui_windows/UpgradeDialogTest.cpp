// The firmware upgrade dialog: it cannot be closed while its work runs, and it shows the
// result's text and buttons in the same frame afterwards.
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "WindowRig.h"
#include "ui/UpgradeDialog.h"

namespace qkal::ui::testing {
namespace {

using app::testing::waitUntil;
using Result = UpgradeOutcome::Result;

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

// Every way a user or the owner has of closing a dialog.
void tryToClose(UpgradeDialog* d) {
  QTest::keyClick(d, Qt::Key_Escape);
  QTest::keyClick(d, Qt::Key_Return);
  QTest::keyClick(d, Qt::Key_Enter);
  QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(0)));
  d->reject();
  d->accept();
  d->close();
}

TEST(UpgradeDialog, CannotBeClosedWhileItWorksThenShowsTheFinish) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  UpgradeDialog dlg;
  dlg.setWork([released](const UpgradeDialog::Progress& progress) {
    progress(40);
    released.wait();
    progress(100);
    return UpgradeOutcome{Result::Finished, {}};
  });
  bool checked = false;
  whenShown(QStringLiteral("UpgradeDialog"), [&](QWidget* w) {
    auto* d = static_cast<UpgradeDialog*>(w);
    EXPECT_EQ(d->line(), QStringLiteral("Upgrading... Please wait and don't remove the mouse."));
    EXPECT_TRUE(waitUntil([d] { return d->progress() == 40; }));
    EXPECT_FALSE(d->item(0).visible);  // no close button while it works
    tryToClose(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->working());
    release.set_value();
    EXPECT_TRUE(waitUntil([d] { return d->ended(); }));
    EXPECT_EQ(d->line(), QStringLiteral("Upgrade finish."));
    EXPECT_EQ(d->progress(), 100);
    EXPECT_TRUE(d->isVisible());  // the result waits for the user
    EXPECT_TRUE(d->buttonRect(2).isEmpty());
    checked = true;
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(1)));
  });
  dlg.exec();
  EXPECT_TRUE(checked);
  EXPECT_EQ(dlg.outcome().result, Result::Finished);
  EXPECT_FALSE(dlg.supportChosen());
}

TEST(UpgradeDialog, TheErrorOffersSupportOnlyWithAPage) {
  struct Case {
    bool support;
    int click;  // 0: Enter
    bool supportChosen;
  };
  for (const Case c : {Case{true, 1, true}, Case{true, 2, false}, Case{true, 0, false}, Case{false, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << "support " << c.support << " click " << c.click);
    UpgradeDialog dlg;
    dlg.setSupportAvailable(c.support);
    dlg.setWork([](const UpgradeDialog::Progress& progress) {
      progress(10);
      return UpgradeOutcome{Result::Failed, QStringLiteral("no progress")};
    });
    whenShown(QStringLiteral("UpgradeDialog"), [&](QWidget* w) {
      auto* d = static_cast<UpgradeDialog*>(w);
      EXPECT_TRUE(waitUntil([d] { return d->ended(); }));
      EXPECT_EQ(d->line(), QStringLiteral("Upgrade error."));
      const int buttons = c.support ? 2 : 1;
      EXPECT_FALSE(d->buttonRect(buttons).isEmpty());
      EXPECT_TRUE(d->buttonRect(buttons + 1).isEmpty());
      EXPECT_EQ(d->items().at(static_cast<size_t>(buttons)).text, QStringLiteral("Close"));
      if (c.support) {
        EXPECT_EQ(d->items().at(1).text, QStringLiteral("Support"));
      }
      if (c.click == 0) {
        QTest::keyClick(d, Qt::Key_Return);
      } else {
        QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, centre(d->buttonRect(c.click)));
      }
    });
    dlg.exec();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.outcome().result, Result::Failed);
    EXPECT_EQ(dlg.supportChosen(), c.supportChosen);
  }
}

TEST(UpgradeDialog, ARunThatDidNotStartClosesAtOnce) {
  UpgradeDialog dlg;
  dlg.setWork([](const UpgradeDialog::Progress&) {
    return UpgradeOutcome{Result::NotStarted, QStringLiteral("no boot loader")};
  });
  QElapsedTimer t;
  t.start();
  dlg.exec();  // no stand-in for the user: it closes by itself
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(dlg.outcome().result, Result::NotStarted);
  EXPECT_EQ(dlg.outcome().detail, QStringLiteral("no boot loader"));
  EXPECT_FALSE(dlg.supportChosen());
}

}  // namespace
}  // namespace qkal::ui::testing
