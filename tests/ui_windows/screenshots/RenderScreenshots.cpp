// Not a test: a generator of the pictures under docs/screenshots. It renders the main window and
// every pop-up form offscreen to PNG files in the folder it is given:
//   QT_QPA_PLATFORM=offscreen build/debug/bin/render_screenshots docs/screenshots
// It exits with an error when a window did not show or a picture could not be written.
// The fake input capture first: its emit() collides with Qt's keyword of that name.
#pragma push_macro("emit")
#undef emit
#include "platform/input/InputCapture.h"

namespace {
void send(qkal::platform::FakeInputCapture& capture, const qkal::platform::InputEvent& event) { capture.emit(event); }
}  // namespace
#pragma pop_macro("emit")

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "WindowRig.h"
#include "device/ButtonFunctions.h"
#include "macro/MacroLibrary.h"
#include "settings/KeyTables.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/KeyboardPopup.h"
#include "ui/LevelOsd.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MacroListPopup.h"
#include "ui/MacroListWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionPopup.h"
#include "ui/Text.h"
#include "ui/UpgradeDialog.h"

namespace qkal::ui::testing {
namespace {

// The window as the user sees it: pixels outside its shape are transparent.
QImage shotOf(QWidget* w) {
  QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QRegion mask = w->mask();
  if (!mask.isEmpty()) {
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (!mask.contains(QPoint(x, y))) row[x] = 0;
      }
    }
  }
  return image;
}

class Shots {
 public:
  explicit Shots(QString folder) : dir_(std::move(folder)) { QDir().mkpath(dir_.absolutePath()); }

  void save(const QString& name, const QImage& image) {
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QString path = dir_.filePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(image.save(path, "PNG", 9)) << path.toStdString();
    written_.push_back(path);
  }
  void save(const QString& name, QWidget* w) { save(name, shotOf(w)); }
  const std::vector<QString>& written() const { return written_; }

 private:
  QDir dir_;
  std::vector<QString> written_;
};

// Grabs the pop-up of that name once it is shown, then closes it as Cancel.
void grabPopup(Shots& shots, const QString& objectName, const QString& file) {
  whenShown(objectName, [&shots, file](QWidget* w) {
    QApplication::processEvents();
    shots.save(file, w);
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
  });
}

std::vector<macro::MacroListItem> sampleLibrary() {
  auto node = [](int32_t id, int32_t parent, const char16_t* name, macro::MacroNodeKind kind) {
    macro::MacroListItem item;
    item.id = id;
    item.parentId = parent;
    item.name = name;
    item.kind = kind;
    return item;
  };
  using K = macro::MacroNodeKind;
  return {node(1, 0, u"Favorite", K::Folder),       node(2, 1, u"Rapid fire", K::MacroFile),
          node(3, 1, u"Build order", K::MacroFile), node(4, 1, u"Reload + swap", K::MacroFile),
          node(5, 0, u"Shooter", K::Folder),        node(6, 5, u"Burst 3", K::MacroFile),
          node(7, 0, u"Office", K::Folder),         node(8, 7, u"Copy line", K::MacroFile),
          node(9, 0, u"Greeting", K::MacroFile)};
}

QString g_folder;  // from the command line

TEST(Screenshots, RenderMainWindowAndPopups) {
  Shots shots(g_folder);

  {
    WindowRig rig("");
    rig.window().show();
    shots.save(QStringLiteral("main-no-device"), &rig.window());
  }
  {
    WindowRig rig("short9");
    rig.window().show();
    shots.save(QStringLiteral("main-short9"), &rig.window());
  }
  {
    // Japanese texts, from the shipped language file.
    const settings::StringTable japanese =
        settings::StringTable::load(1041, std::filesystem::path(QKAL_RESOURCES) / "language.ini");
    WindowRig rig("long64", japanese);
    rig.window().show();
    shots.save(QStringLiteral("main-long64-ja"), &rig.window());
  }
  WindowRig rig("long64");
  MainWindow& w = rig.window();
  w.show();
  shots.save(QStringLiteral("main-long64"), &w);
  // Pointing at a button lights it in the picture and in the list.
  QTest::mouseMove(&w, w.buttonPoint(9));
  shots.save(QStringLiteral("main-long64-hover"), &w);
  QTest::mouseMove(&w, QPoint(5, 760));

  grabPopup(shots, QStringLiteral("ReportRatePopup"), QStringLiteral("popup-report-rate"));
  w.dispatchCommand(MainCommand::ReportRate);
  grabPopup(shots, QStringLiteral("ManagerPopup"), QStringLiteral("popup-mouse-manager"));
  w.dispatchCommand(MainCommand::MouseManager);
  grabPopup(shots, QStringLiteral("OtherPopup"), QStringLiteral("popup-other"));
  w.dispatchCommand(MainCommand::OtherOptions);
  // On a desktop that tells no application in front (a Wayland session) the pop-up says so.
  w.setAppSwitchingAvailable(false);
  grabPopup(shots, QStringLiteral("OtherPopup"), QStringLiteral("popup-other-no-app-switching"));
  w.dispatchCommand(MainCommand::OtherOptions);
  w.setAppSwitchingAvailable(true);
  grabPopup(shots, QStringLiteral("LiftPopup"), QStringLiteral("popup-lift-adjust"));
  w.dispatchCommand(MainCommand::LiftAdjust);

  const settings::StringTable& strings = settings::defaultStrings();
  {
    KeyboardPopup keyboard(strings, &w);
    keyboard.setObjectName(QStringLiteral("KeyboardPopup"));
    keyboard.setTitle(localText(strings, TextId::KeyboardTitle));
    keyboard.setLayout(settings::loadKeyboardLayout(std::filesystem::path(QKAL_RESOURCES) / "keyboard.ini", strings),
                       0x02, 0x17);
    keyboard.addCancelOk();
    grabPopup(shots, QStringLiteral("KeyboardPopup"), QStringLiteral("popup-keyboard"));
    keyboard.exec();
  }
  {
    MacroListPopup list(strings, &w);
    list.setObjectName(QStringLiteral("ListPopup"));
    list.setTitle(localText(strings, TextId::MacroList));
    list.setRows(sampleLibrary(), localText(strings, TextId::EndOfList));
    list.addCancelOk();
    whenShown(QStringLiteral("ListPopup"), [&shots](QWidget* popup) {
      auto* dlg = static_cast<MacroListPopup*>(popup);
      QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, dlg->rowRect(0).center().toPoint());
      QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, dlg->rowRect(2).center().toPoint());
      QApplication::processEvents();
      shots.save(QStringLiteral("popup-list"), popup);
      dlg->reject();
    });
    list.exec();
  }
  {
    OptionPopup message(strings, &w);
    message.setObjectName(QStringLiteral("MessagePopup"));
    message.setTitle(localText(strings, TextId::Reset));
    message.setMessage(localText(strings, TextId::ResetQuestion));
    message.addCancelOk();
    grabPopup(shots, QStringLiteral("MessagePopup"), QStringLiteral("popup-message"));
    message.exec();
  }

  struct Form {
    EntryDialog::Form form;
    const char* file;
    QString prompt;
  };
  const Form forms[] = {
      {EntryDialog::Text, "entry-name", localText(strings, TextId::EnterProfileName)},
      {EntryDialog::Coordinates, "entry-coordinates", localText(strings, TextId::RecordMouseMovement)},
      {EntryDialog::Number, "entry-number", localText(strings, TextId::ManualLiftAdjust)},
      {EntryDialog::Choice, "entry-choice", localText(strings, TextId::MacroType)},
      {EntryDialog::LiftGuide, "entry-lift-guide", localText(strings, TextId::LiftAdjustTitle)},
      {EntryDialog::Countdown, "entry-countdown", localText(strings, TextId::LiftTest)},
      {EntryDialog::YesNo, "entry-yes-no", localText(strings, TextId::ResetQuestion)},
  };
  for (const Form& f : forms) {
    EntryDialog dlg(strings, &w);
    dlg.setObjectName(QStringLiteral("EntryDialog"));
    dlg.setForm(f.form);
    dlg.setPrompt(f.prompt);
    dlg.setInitialText(f.form == EntryDialog::Number ? QStringLiteral("1280") : QStringLiteral("FPS sniper"));
    dlg.setMaxLength(13);
    dlg.setCoordinates(-120, 48, false);
    dlg.setChoices({localText(strings, TextId::OneTimeMode), localText(strings, TextId::LoopMode),
                    localText(strings, TextId::FirekeyMode)},
                   {8, 9, 10});
    grabPopup(shots, QStringLiteral("EntryDialog"), QString::fromLatin1(f.file));
    dlg.exec();
  }

  {
    LevelOsd osd(strings);
    osd.setRunning(false);
    LevelOsd::Shown values;
    values.level = 1;
    values.x = 32;
    values.y = 24;
    values.maxDpiStep = 64;
    values.profile = 2;
    values.profileName = QStringLiteral("Shooter");
    osd.showChange(LevelOsd::Change::Level | LevelOsd::Change::Profile | LevelOsd::Change::Hint, values);
    shots.save(QStringLiteral("level-popup"), osd.render());
  }
  {
    // The button settings dialog: a key function, the macro area, the DPI-firekey editor.
    ButtonSettingsDialog dlg(strings, &w);
    dlg.setKeyboardLayout(
        settings::loadKeyboardLayout(std::filesystem::path(QKAL_RESOURCES) / "keyboard.ini", strings));
    dlg.setMaxDpiStep(rig.settings().maxDpiStep);
    dlg.setMacroNameLookup([](const device::ButtonRecord&) { return QStringLiteral("Rapid reload"); });
    auto shoot = [&](const device::ButtonRecord& current, const QString& file,
                     std::function<void(ButtonSettingsDialog*)> steps) {
      whenShown(QStringLiteral("ButtonSettings"), [&shots, file, steps](QWidget* d) {
        auto* dialog = static_cast<ButtonSettingsDialog*>(d);
        if (steps) steps(dialog);
        QApplication::processEvents();
        shots.save(file, d);
        dialog->reject();
      });
      dlg.setButton(current, w.buttonName(9));
      dlg.exec();
    };
    shoot(device::Key(0x03, 0x04), QStringLiteral("button-settings"),
          [](ButtonSettingsDialog* d) { QTest::mouseMove(d, d->tiles()[3].rect.center().toPoint()); });
    shoot(device::Macro(device::MacroRunMode::Loop, 0x0123), QStringLiteral("button-settings-macro"), {});
    shoot(device::DpiFirekey(16, 24), QStringLiteral("button-settings-firekey"), [](ButtonSettingsDialog* d) {
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, d->item(btnitem::Set).rect.center().toPoint());
    });
  }

  EXPECT_EQ(shots.written().size(), 5u + 5u + 3u + 7u + 1u + 3u);
  for (const QString& path : shots.written()) {
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
  }
}

// The firmware upgrade: the notice, the model question of a mouse left in programming mode, the
// dialog while it works, and its two results.
TEST(Screenshots, RenderUpgrade) {
  Shots shots(g_folder);
  const settings::StringTable& strings = settings::defaultStrings();
  WindowRig rig("short9");
  MainWindow& w = rig.window();
  w.show();
  const QString title = localText(strings, TextId::UpgradeTitle);
  {
    OptionPopup notice(strings, &w);
    notice.setObjectName(QStringLiteral("UpgradeNotice"));
    notice.setTitle(title);
    notice.setMessage(localText(strings, TextId::UpgradeNotice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    notice.addButton(localText(strings, TextId::Ok));
    grabPopup(shots, QStringLiteral("UpgradeNotice"), QStringLiteral("upgrade-notice"));
    notice.exec();
  }
  {
    OptionPopup question(strings, &w);
    question.setObjectName(QStringLiteral("UpgradeModelQuestion"));
    question.setTitle(title);
    question.setMessage(QStringLiteral("The mouse is in programming mode and cannot tell its model. Which one is it?"));
    question.addButton(QStringLiteral("Q-KAL20WH"));
    question.addButton(QStringLiteral("Q-KAL21WH"));
    grabPopup(shots, QStringLiteral("UpgradeModelQuestion"), QStringLiteral("upgrade-model-question"));
    question.exec();
  }
  {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    UpgradeDialog dlg(strings, &w);
    dlg.setWork([released](const UpgradeDialog::Progress& progress) {
      progress(45);
      released.wait();
      return UpgradeOutcome{UpgradeOutcome::Result::Finished, {}};
    });
    whenShown(QStringLiteral("UpgradeDialog"), [&](QWidget* d) {
      auto* dialog = static_cast<UpgradeDialog*>(d);
      app::testing::waitUntil([dialog] { return dialog->progress() == 45; });
      shots.save(QStringLiteral("upgrade-progress"), d);
      release.set_value();
      app::testing::waitUntil([dialog] { return dialog->ended(); });
      QApplication::processEvents();
      shots.save(QStringLiteral("upgrade-finish"), d);
      QTest::keyClick(d, Qt::Key_Return);
    });
    dlg.exec();
  }
  {
    UpgradeDialog dlg(strings, &w);
    dlg.setSupportAvailable(true);
    dlg.setWork([](const UpgradeDialog::Progress& progress) {
      progress(62);
      return UpgradeOutcome{UpgradeOutcome::Result::Failed, {}};
    });
    whenShown(QStringLiteral("UpgradeDialog"), [&](QWidget* d) {
      auto* dialog = static_cast<UpgradeDialog*>(d);
      app::testing::waitUntil([dialog] { return dialog->ended(); });
      QApplication::processEvents();
      shots.save(QStringLiteral("upgrade-error"), d);
      QTest::keyClick(d, Qt::Key_Return);
    });
    dlg.exec();
  }
  EXPECT_EQ(shots.written().size(), 5u);
}

// The macro editor: empty, while it records (through the fake capture), and with a long macro
// scrolled to its middle, one wait at the cursor.
TEST(Screenshots, RenderMacroEditor) {
  Shots shots(g_folder);
  QTemporaryDir home;
  macro::MacroLibrary library({home.path().toStdString(), QStringLiteral(QKAL_RESOURCES).toStdString()});
  library.RebuildLibrary();
  platform::FakeInputCapture* capture = nullptr;
  MacroEditorWindow editor(settings::defaultStrings(), &library);
  editor.setCaptureFactory([&capture](std::string&) -> std::unique_ptr<platform::InputCapture> {
    auto fake = std::make_unique<platform::FakeInputCapture>();
    capture = fake.get();
    return fake;
  });
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  QApplication::processEvents();
  shots.save(QStringLiteral("macro-editor-empty"), &editor);

  editor.nameEdit()->setText(QStringLiteral("Rapid reload"));
  editor.model().setName(u"Rapid reload");
  editor.runCommand(MacroEditorWindow::Record);
  ASSERT_NE(capture, nullptr);
  auto key = [](uint16_t scan, bool down, int64_t t) {
    platform::InputEvent e;
    e.scanCode = scan;
    e.down = down;
    e.timeMs = t;
    return e;
  };
  auto button = [](bool down, int64_t t) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Button;
    e.down = down;
    e.timeMs = t;
    return e;
  };
  // F10 starts; R, a click, R again.
  for (const platform::InputEvent& e :
       {key(0x44, true, 0), key(0x44, false, 40), key(0x13, true, 100), key(0x13, false, 160), button(true, 300),
        button(false, 345), key(0x13, true, 420), key(0x13, false, 475)})
    send(*capture, e);
  QApplication::processEvents();
  shots.save(QStringLiteral("macro-editor-recording"), &editor);
  editor.runCommand(MacroEditorWindow::Stop);

  std::vector<macro::MacroItem> items;
  for (int i = 0; i < 1200; ++i) {
    const uint8_t usage = static_cast<uint8_t>(4 + i % 26);
    items.push_back(macro::MakeMacroItem({0x83, usage}));
    items.push_back(macro::WaitItem(static_cast<uint32_t>(20 + (i * 37) % 300)));
    items.push_back(macro::MakeMacroItem({0x84, usage}));
    if (i % 5 == 0) items.push_back(macro::MoveItem(false, static_cast<int16_t>(i % 40), static_cast<int16_t>(-12)));
  }
  editor.model().replaceMacro(u"Long combo", macro::MacroRunMode::Loop, std::move(items), {}, std::nullopt);
  editor.model().click(2401, false);
  editor.runCommand(MacroEditorWindow::Track200);  // the interval it has: refreshes the window from the model
  QApplication::processEvents();
  shots.save(QStringLiteral("macro-editor-long"), &editor);
  EXPECT_EQ(shots.written().size(), 3u);
}

// The macro list window over a small library (an open folder, a selected macro, two macros of the
// mouse) and the button settings dialog's macro page with a few instructions.
TEST(Screenshots, RenderMacroListAndDialogMacroPage) {
  Shots shots(g_folder);
  QTemporaryDir dir;
  const std::filesystem::path user = std::filesystem::path(dir.path().toStdString()) / "user";
  const std::filesystem::path favorite = user / "Favorite";
  const macro::MacroItem code[] = {macro::MakeMacroItem({0x83, 0x15}), macro::MakeMacroItem({0x88, 30}),
                                   macro::MakeMacroItem({0x84, 0x15})};
  std::filesystem::create_directories(favorite / "Shooter");
  const std::pair<std::filesystem::path, const char16_t*> files[] = {{favorite / "1.mf", u"Rapid fire"},
                                                                     {favorite / "2.mf", u"Build order"},
                                                                     {favorite / "Shooter" / "3.mf", u"Burst 3"},
                                                                     {favorite / "Shooter" / "4.mf", u"Reload + swap"},
                                                                     {favorite / "5.mf", u"Greeting"}};
  for (const auto& [file, name] : files)
    ASSERT_EQ(macro::SaveMacroFile(file, name, 8, code), macro::MacroFileStatus::Ok);
  macro::MacroLibrary library({user, std::filesystem::path(dir.path().toStdString()) / "app"});
  macro::DeviceMacroInfo a{0, u"Jump shot", 0x0400, 58, 9, 0x01};
  macro::DeviceMacroInfo b{1, u"Copy line", 0x0440, 46, 8, 0x06};
  library.setDeviceMacros({a, b});
  macro::MacroListItem shooter;
  shooter.path = favorite / "Shooter";
  library.setExpanded(macro::ExpandKey(shooter), true);
  library.RebuildLibrary();
  {
    MacroListWindow list(library);
    list.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int i = 0; i < 3; ++i) QTest::keyClick(&list, Qt::Key_Down);
    QApplication::processEvents();
    shots.save(QStringLiteral("macro-list"), &list);
  }
  {
    ButtonSettingsDialog dlg;
    dlg.setButton(device::Macro(device::MacroRunMode::OneTime, 0x0400), QStringLiteral("Button 4"));
    dlg.setMacroNameLookup([](const device::ButtonRecord&) { return QStringLiteral("Jump shot"); });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto click = [&dlg](int item) {
      QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, dlg.item(item).rect.center().toPoint());
    };
    click(btnitem::EditMacro);
    for (const quint32 key : {65u, 38u}) {  // space, A
      click(btnitem::InsertKey);
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key, 0, 0);
      QApplication::sendEvent(&dlg, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key, 0, 0);
      QApplication::sendEvent(&dlg, &release);
      click(btnitem::Delay50);
      click(btnitem::InsertDelay);
    }
    click(btnitem::InsertMouse);
    QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(700, 60));
    QTest::mouseMove(&dlg, dlg.item(btnitem::InsertKey).rect.center().toPoint());
    QApplication::processEvents();
    shots.save(QStringLiteral("button-settings-macro-page"), &dlg);
    dlg.reject();
  }
  EXPECT_EQ(shots.written().size(), 2u);
}

}  // namespace
}  // namespace qkal::ui::testing

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER  (renders the screenshots as PNG files into FOLDER)\n", argv[0]);
    return 2;
  }
  qkal::ui::testing::g_folder = QString::fromLocal8Bit(argv[1]);
  return RUN_ALL_TESTS();
}
