// The macro page of the button settings dialog: instructions inserted by the tools and by a
// captured key and mouse button, moved by dragging past the threshold, written to a ".mf" file
// and opened again (both file forms, and a broken file), the option flag shared with the macro
// editor, and the edited macro handed back on Select.
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPointingDevice>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "macro/MacroFile.h"
#include "tests/app/WaitUntil.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/EntryDialog.h"
#include "ui/MacroOptionFlag.h"

namespace qkal::ui {
namespace {

using app::testing::whenShown;
using macro::MacroItem;
using macro::MakeMacroItem;

std::vector<uint8_t> fileBytes(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::vector<MacroItem> itemsOf(const ButtonSettingsDialog& d) {
  const auto items = d.macro().items();
  std::vector<MacroItem> out(items.begin(), items.end());
  for (MacroItem& i : out) i.stamp = 0;
  return out;
}

void click(ButtonSettingsDialog& d, int item) {
  QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, d.item(item).rect.center().toPoint());
}

void typeKey(ButtonSettingsDialog& d, quint32 x11Keycode) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, x11Keycode, 0, 0);
  QApplication::sendEvent(&d, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, x11Keycode, 0, 0);
  QApplication::sendEvent(&d, &release);
}

struct Page {
  // "Record intervals" starts off here, so that captured keys build bare press/release pairs
  // (the flag is shared by the whole process and is on by default).
  bool intervalsOff = (MacroOptionFlag::instance().publish(false), true);
  ButtonSettingsDialog dlg;
  QTemporaryDir dir;
  QString chosen;
  Page() {
    dlg.setFileChooser([this](bool, const QString&) { return chosen; });
    // A button that runs a stored macro once: the macro area is shown.
    dlg.setButton(device::ButtonRecord{8, 0x34, 0x12, 0}, QStringLiteral("Button 4"));
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    click(dlg, btnitem::EditMacro);
    EXPECT_EQ(dlg.currentPage(), ButtonSettingsDialog::kMacroPage);
  }
  ~Page() { dlg.reject(); }
};

TEST(ButtonMacroPage, ToolsCapturedInputAndDraggingBuildTheMacro) {
  Page page;
  ButtonSettingsDialog& d = page.dlg;
  // A 50 ms wait, the key A (X11 key code 38) pressed and released, the right button clicked.
  click(d, btnitem::Delay50);
  click(d, btnitem::InsertDelay);
  click(d, btnitem::InsertKey);
  EXPECT_EQ(d.captureArmed(), 1);
  typeKey(d, 38);
  click(d, btnitem::InsertMouse);
  QTest::mouseClick(&d, Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(d.captureArmed(), 0);
  const std::vector<MacroItem> built{macro::WaitItem(50), MakeMacroItem({0x83, 0x04}), MakeMacroItem({0x84, 0x04}),
                                     MakeMacroItem({0x22}), MakeMacroItem({0x42})};
  EXPECT_EQ(itemsOf(d), built);

  // A press that moves 5 pixels is no drag; one dragged to "-- End --" moves the wait there.
  const QPoint first = d.macroRowRect(0).center().toPoint();
  QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, first);
  QTest::mouseMove(&d, first + QPoint(0, 5));
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, first + QPoint(0, 5));
  EXPECT_EQ(itemsOf(d), built);
  QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, first);
  QTest::mouseMove(&d, first + QPoint(0, 6));
  const QPoint end = d.macroRowRect(d.macro().count()).center().toPoint();
  QTest::mouseMove(&d, end);
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, end);
  const std::vector<MacroItem> moved{built[1], built[2], built[3], built[4], built[0]};
  EXPECT_EQ(itemsOf(d), moved);

  // With "Record intervals" ticked a captured key keeps the time it was held; the tick is
  // published to the macro editor's side.
  QSignalSpy shared(&MacroOptionFlag::instance(), &MacroOptionFlag::changed);
  click(d, btnitem::RecordIntervals);
  EXPECT_TRUE(d.optionFlag());
  ASSERT_EQ(shared.count(), 1);
  EXPECT_TRUE(shared.at(0).at(0).toBool());
  QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, d.macroRowRect(d.macro().count()).center().toPoint());
  click(d, btnitem::InsertKey);
  typeKey(d, 38);
  const auto items = d.macro().items();
  ASSERT_EQ(items.size(), moved.size() + 3);
  EXPECT_EQ(items[5].code[0], 0x83);
  EXPECT_TRUE(macro::WaitValue(items[6]).has_value());
  EXPECT_EQ(items[7].code[0], 0x84);
  // A change made by the editor comes back to the dialog.
  MacroOptionFlag::instance().publish(false);
  EXPECT_FALSE(d.optionFlag());
  EXPECT_FALSE(d.item(btnitem::RecordIntervals).on);

  // Select hands the edited macro back as a file that holds it, run by the button's mode.
  d.accept();
  const ButtonDialogResult& result = d.choice();
  ASSERT_FALSE(result.macroFile.empty());
  EXPECT_EQ(result.record, (device::ButtonRecord{8, 0, 0, 0}));
  macro::MacroFileData data;
  ASSERT_EQ(macro::LoadMacroFile(result.macroFile, data), macro::MacroFileStatus::Ok);
  EXPECT_EQ(data.items.size(), items.size());
  EXPECT_EQ(data.items[0], moved[0]);
}

TEST(ButtonMacroPage, SaveWritesAMacroFileAndOpenReadsBothFormsAndRefusesABrokenOne) {
  Page page;
  ButtonSettingsDialog& d = page.dlg;
  click(d, btnitem::InsertDelay);
  click(d, btnitem::InsertKey);
  typeKey(d, 38);
  const std::vector<MacroItem> made = itemsOf(d);

  // Save: the standard 6.2 file of the macro (run mode 8 in four bytes).
  page.chosen = page.dir.filePath(QStringLiteral("saved"));
  click(d, btnitem::SaveFile);
  const QString saved = page.chosen + QStringLiteral(".mf");
  const std::vector<uint8_t> bytes = fileBytes(saved);
  macro::MacroFileHeader header;
  ASSERT_EQ(macro::ParseMacroHeader(bytes, header), macro::MacroFileStatus::Ok);
  std::vector<uint8_t> expected;
  ASSERT_EQ(macro::SerializeMacroFile(u"", 8, made, header.savedTime, expected), macro::MacroFileStatus::Ok);
  EXPECT_EQ(bytes, expected);

  // Clear, then open the file again.
  click(d, btnitem::ClearList);
  EXPECT_EQ(d.macro().count(), 0);
  page.chosen = saved;
  click(d, btnitem::OpenFile);
  EXPECT_EQ(itemsOf(d), made);

  // The dialog's one-byte-mode form opens too, and its loop mode becomes the button's.
  std::vector<uint8_t> byteForm;
  const MacroItem one[] = {MakeMacroItem({0x20 | 0x01}), MakeMacroItem({0x40 | 0x01})};
  ASSERT_EQ(macro::SerializeMacroFile(u"Click", 9, one, 0, byteForm, macro::ModeField::Byte),
            macro::MacroFileStatus::Ok);
  page.chosen = page.dir.filePath(QStringLiteral("byte.mf"));
  QFile f(page.chosen);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(byteForm.data()), static_cast<qint64>(byteForm.size()));
  f.close();
  click(d, btnitem::OpenFile);
  EXPECT_EQ(itemsOf(d), std::vector<MacroItem>(std::begin(one), std::end(one)));
  EXPECT_EQ(d.macro().name(), u"Click");
  EXPECT_EQ(d.record().function, 9);
  EXPECT_TRUE(d.item(btnitem::Loop).on);

  // A file that is no macro file: "invalid format !!", the macro stays.
  page.chosen = page.dir.filePath(QStringLiteral("broken.mf"));
  QFile b(page.chosen);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write("this is not a macro file");
  b.close();
  click(d, btnitem::OpenFile);
  EXPECT_EQ(d.macroMessage(), QStringLiteral("invalid format !!"));
  EXPECT_EQ(d.macro().count(), 2);
}

TEST(ButtonMacroPage, WheelAcceleratesAndAFingerDragsTheList) {
  Page page;
  ButtonSettingsDialog& d = page.dlg;
  for (int i = 0; i < 30; ++i) d.clickItem(btnitem::InsertDelay);
  ASSERT_EQ(d.macro().count(), 30);
  const QPointF at = d.macroListRect().center();
  auto notch = [&](int delta) {
    QWheelEvent e(at, d.mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&d, &e);
  };
  // Five notches in a quick series scroll 1, 1, 1, 2 and 3 rows; a long burst stops at the end.
  for (int i = 0; i < 5; ++i) notch(-120);
  EXPECT_EQ(d.macroListTop(), 8);
  for (int i = 0; i < 20; ++i) notch(-120);
  EXPECT_EQ(d.macroListTop(), 30);
  notch(120);
  EXPECT_LT(d.macroListTop(), 30);

  // A finger moved up by three rows shows three rows further down.
  // The test owns the simulated touch screen (Qt leaves it to the caller to delete).
  const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
  const int top = 2;
  for (int i = 0; i < 40; ++i) notch(120);
  for (int i = 0; i < top; ++i) {
    QTest::qWait(70);
    notch(-120);
  }
  ASSERT_EQ(d.macroListTop(), top);
  const QPoint start = at.toPoint();
  QTest::touchEvent(&d, touch.get()).press(0, start, &d);
  QTest::touchEvent(&d, touch.get()).move(0, start - QPoint(0, 3 * ButtonSettingsDialog::kMacroRowHeight), &d);
  QTest::touchEvent(&d, touch.get()).release(0, start - QPoint(0, 3 * ButtonSettingsDialog::kMacroRowHeight), &d);
  EXPECT_EQ(d.macroListTop(), top + 3);
}

// The rename takes as many characters as the mouse's memory leaves once the macro is stored, two
// bytes each and at most 15; with no room it does not open.
TEST(ButtonMacroPage, RenameIsLimitedByTheMouseFreeMemory) {
  struct Case {
    std::optional<int64_t> free;  // the mouse's free macro memory; the empty macro takes 34 bytes
    bool opens;
    QString name;  // after typing "ABCDEFGHIJKLMNOPQR"
  } const cases[] = {
      {std::nullopt, true, QStringLiteral("ABCDEFGHIJKLMNO")},  // unknown: the 15 characters
      {34 + 500, true, QStringLiteral("ABCDEFGHIJKLMNO")},
      {34 + 11, true, QStringLiteral("ABCDE")},
      {34 + 3, true, QStringLiteral("A")},
      {34 + 1, false, QString()},
      {20, false, QString()},  // the macro alone does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free.value_or(-1));
    Page page;
    ButtonSettingsDialog& d = page.dlg;
    d.setMacroMemoryFree(c.free);
    bool opened = false;
    int maxLength = -1;
    const auto answer = [&](QWidget* w) {
      opened = true;
      auto* entry = static_cast<EntryDialog*>(w);
      maxLength = entry->lineEdit()->maxLength();
      entry->lineEdit()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQR"));
      static_cast<QDialog*>(entry)->accept();
    };
    if (c.opens) {
      whenShown(QStringLiteral("MacroNameEntry"), answer);
      click(d, btnitem::Rename);
    } else {
      // A name entry that opened anyway is answered the same way, so that the click returns.
      QTimer::singleShot(50, [&] {
        if (QWidget* w = app::testing::shownWindow(QStringLiteral("MacroNameEntry"))) answer(w);
      });
      click(d, btnitem::Rename);
      QTest::qWait(100);
    }
    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
      EXPECT_EQ(maxLength, c.name.size());
    }
    EXPECT_EQ(QString::fromStdU16String(d.macro().name()), c.name);
  }
}

}  // namespace
}  // namespace qkal::ui
