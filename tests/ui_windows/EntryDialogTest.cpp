// The entry dialog: the button words, the length limit and the values read back.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "WindowRig.h"
#include "ui/EntryDialog.h"

namespace qkal::ui::testing {
namespace {

TEST(EntryDialogForm, YesNoWordsHaveNoAcceleratorMarkers) {
  EXPECT_EQ(EntryDialog::cleanButtonText(QStringLiteral("はい(&Y)")), QStringLiteral("はい"));
  EXPECT_EQ(EntryDialog::cleanButtonText(QStringLiteral("&No")), QStringLiteral("No"));
  EntryDialog dlg;
  dlg.setForm(EntryDialog::YesNo);
  dlg.setPrompt(QStringLiteral("Continue?"));
  whenShown(QStringLiteral("EntryDialog"), [](QWidget* w) {
    auto* d = static_cast<EntryDialog*>(w);
    EXPECT_EQ(d->lineEdit(), nullptr);
    EXPECT_FALSE(d->okButton()->text().contains(QLatin1Char('&')));
    EXPECT_FALSE(d->cancelButton()->text().isEmpty());
    d->okButton()->click();
  });
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

TEST(EntryDialogForm, TextIsLimitedAndNumbersReadBack) {
  EntryDialog dlg;
  dlg.setPrompt(QStringLiteral("Enter profile name"));
  dlg.setMaxLength(5);
  whenShown(QStringLiteral("EntryDialog"), [](QWidget* w) {
    auto* d = static_cast<EntryDialog*>(w);
    d->lineEdit()->clear();
    QTest::keyClicks(d->lineEdit(), QStringLiteral("1234567"));
    d->okButton()->click();
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.text(), QStringLiteral("12345"));
  EXPECT_EQ(dlg.number(), 12345);

  // A text that is no number reads as 0.
  EntryDialog name;
  name.setInitialText(QStringLiteral("abc"));
  whenShown(QStringLiteral("EntryDialog"), [](QWidget* w) { static_cast<EntryDialog*>(w)->okButton()->click(); });
  ASSERT_EQ(name.exec(), QDialog::Accepted);
  EXPECT_EQ(name.number(), 0);

  EntryDialog coordinates;
  coordinates.setForm(EntryDialog::Coordinates);
  coordinates.setCoordinates(-5, 7, true);
  whenShown(QStringLiteral("EntryDialog"), [](QWidget* w) {
    auto* d = static_cast<EntryDialog*>(w);
    auto* relative = d->findChild<QWidget*>(QStringLiteral("relative"));
    ASSERT_NE(relative, nullptr);
    QTest::mouseClick(relative, Qt::LeftButton, Qt::NoModifier, QPoint(8, relative->height() / 2));
    d->okButton()->click();
  });
  ASSERT_EQ(coordinates.exec(), QDialog::Accepted);
  EXPECT_EQ(coordinates.x(), -5);
  EXPECT_EQ(coordinates.y(), 7);
  EXPECT_FALSE(coordinates.absolute());
}

}  // namespace
}  // namespace qkal::ui::testing
