// Where the short forms (the option, keyboard and macro list pop-ups, the entry dialog) open: a
// window of their owner, centred over it. Under X11 (and offscreen) each is a dialog window that
// the program moves there; on Wayland, where only the compositor places windows on the screen,
// each is a pop-up surface of its owner at the same offset. And the keys typed while a form is
// open reach it. The Wayland smoke test runs this suite on Wayland as well.
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "macro/MacroLibrary.h"
#include "settings/KeyTables.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/KeyboardPopup.h"
#include "ui/MacroListPopup.h"
#include "ui/MacroListWindow.h"
#include "ui/OptionPopup.h"
#include "ui/UpgradeDialog.h"
#include "ui/skin/SkinDialog.h"

namespace qkal::ui::testing {
namespace {

TEST(FormPlacement, WindowTypeFollowsThePlatform) {
  const struct {
    const char* platform;
    Qt::WindowType type;
  } cases[] = {{"xcb", Qt::Dialog}, {"offscreen", Qt::Dialog}, {"wayland", Qt::Popup}, {"wayland-egl", Qt::Popup}};
  for (const auto& c : cases) EXPECT_EQ(formWindowType(QString::fromLatin1(c.platform)), c.type) << c.platform;
}

struct Form {
  const char* name;
  std::function<std::unique_ptr<QDialog>(QWidget* owner)> make;
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

class FormPlacementOver : public ::testing::TestWithParam<Form> {};

// Opens the form over a shown owner away from the screen's corner and, while it runs, reads where
// it is and whose window it is; then closes it as Cancel.
TEST_P(FormPlacementOver, OpensAsAWindowOfItsOwnerCentredOverIt) {
  QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
  owner.setFixedSize(1024, 768);
  owner.move(120, 90);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  std::unique_ptr<QDialog> form = GetParam().make(&owner);
  bool checked = false;
  QTimer::singleShot(0, form.get(), [&] {
    checked = true;
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->transientParent(), owner.windowHandle());
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    EXPECT_EQ(form->windowType(), wayland ? Qt::Popup : Qt::Dialog);
    const QPoint offset = form->geometry().center() - owner.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    form->reject();
  });
  form->exec();
  EXPECT_TRUE(checked);
}

// A key typed while the form is open reaches it. Under X11 the window manager gives the form the
// keyboard focus; on Wayland a compositor may leave it on the owner's surface while the pop-up
// holds its grab (weston does), so there the key arrives for the owner's window.
TEST_P(FormPlacementOver, TakesTheKeysTypedWhileItIsOpen) {
  QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
  owner.setFixedSize(1024, 768);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  std::unique_ptr<QDialog> form = GetParam().make(&owner);
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  bool sent = false;
  QTimer::singleShot(0, form.get(), [&] {
    sent = true;
    QTest::keyClick(wayland ? owner.windowHandle() : form->windowHandle(), Qt::Key_Escape);
  });
  // Should the key be lost, the form is closed from outside after a while, as Accepted.
  QTimer::singleShot(3000, form.get(), [&] { form->done(QDialog::Accepted); });
  EXPECT_EQ(form->exec(), QDialog::Rejected);
  EXPECT_TRUE(sent);
}

// A name typed into the entry dialog reaches its edit, and Enter takes it, wherever the
// compositor sends the keys.
TEST(FormPlacement, TextTypedIntoTheEntryDialogIsTaken) {
  QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
  owner.setFixedSize(1024, 768);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  EntryDialog entry(settings::defaultStrings(), &owner);
  entry.setPrompt(QStringLiteral("Profile name"));
  entry.setMaxLength(13);
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  QTimer::singleShot(0, &entry, [&] {
    QWindow* target = wayland ? owner.windowHandle() : entry.windowHandle();
    for (char c : std::string("Aim 2")) QTest::keyClick(target, c);
    QTest::keyClick(target, Qt::Key_Return);
  });
  QTimer::singleShot(3000, &entry, [&] { entry.done(QDialog::Rejected); });
  ASSERT_EQ(entry.exec(), QDialog::Accepted);
  EXPECT_EQ(entry.text(), QStringLiteral("Aim 2"));
}

// The larger windows (button settings, firmware upgrade, macro list) are windows of their own,
// not pop-ups: they open file choosers and forms of their own, and the upgrade must not end on a
// click elsewhere. Each is a transient window of its owner, which is how the compositor learns
// to keep it above the owner and place it over it (Wayland: the toplevel's parent; X11: the
// transient-for hint).
TEST(FormPlacement, TheLargerWindowsAreTransientWindowsOfTheirOwner) {
  QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
  owner.setFixedSize(1024, 768);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  macro::MacroLibrary library{{root / "user", root / "app"}};
  std::atomic<bool> checked = false;
  const struct {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
  } windows[] = {
      {"ButtonSettingsDialog",
       [&] { return std::make_unique<ButtonSettingsDialog>(settings::defaultStrings(), &owner); }},
      {"UpgradeDialog",
       [&] {
         // A run that lasts until the check is over (a dialog without work closes at once).
         auto dlg = std::make_unique<UpgradeDialog>(settings::defaultStrings(), &owner);
         dlg->setWork([&](const UpgradeDialog::Progress&) {
           while (!checked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
           return UpgradeOutcome{UpgradeOutcome::Result::Finished, {}};
         });
         return dlg;
       }},
      {"MacroListWindow",
       [&] { return std::make_unique<MacroListWindow>(library, settings::defaultStrings(), &owner); }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    checked = false;
    std::unique_ptr<QWidget> window = w.make();
    window->setWindowModality(Qt::NonModal);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_NE(window->windowType(), Qt::Popup);
    EXPECT_FALSE(window->windowTitle().isEmpty());  // what the task bar shows
    checked = true;
    window->hide();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormPlacementOver,
    ::testing::Values(Form{"OptionPopup",
                           [](QWidget* owner) -> std::unique_ptr<QDialog> {
                             auto p = std::make_unique<OptionPopup>(settings::defaultStrings(), owner);
                             p->addCancelOk();
                             return p;
                           }},
                      Form{"KeyboardPopup",
                           [](QWidget* owner) -> std::unique_ptr<QDialog> {
                             auto p = std::make_unique<KeyboardPopup>(settings::defaultStrings(), owner);
                             p->setLayout({});
                             return p;
                           }},
                      Form{"MacroListPopup",
                           [](QWidget* owner) -> std::unique_ptr<QDialog> {
                             auto p = std::make_unique<MacroListPopup>(settings::defaultStrings(), owner);
                             p->setRows({}, QString());
                             return p;
                           }},
                      Form{"EntryDialog",
                           [](QWidget* owner) -> std::unique_ptr<QDialog> {
                             auto p = std::make_unique<EntryDialog>(settings::defaultStrings(), owner);
                             p->setPrompt(QStringLiteral("Profile name"));
                             return p;
                           }}),
    [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qkal::ui::testing
