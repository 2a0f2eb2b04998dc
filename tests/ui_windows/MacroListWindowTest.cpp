// The macro list window over a real library in a temporary folder: keys, selection, folders,
// wheel, deleting (asked first, only macro files of the Favorite tree), and a macro dropped from
// it onto a picture button of the main window, followed to the simulated mouse.
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "WindowRig.h"
#include "device/MemoryMap.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "tests/app/WaitUntil.h"
#include "ui/MacroListWindow.h"
#include "ui/MainWindow.h"

namespace qkal::ui {
namespace {

namespace fs = std::filesystem;
using app::testing::waitUntil;
using macro::MacroNodeKind;

const macro::MacroItem kItems[] = {macro::MakeMacroItem({0x83, 0x04}), macro::MakeMacroItem({0x88, 10}),
                                   macro::MakeMacroItem({0x03, 0x04})};

fs::path writeMacro(const fs::path& file, std::u16string_view name, int mode = 8) {
  fs::create_directories(file.parent_path());
  EXPECT_EQ(macro::SaveMacroFile(file, name, mode, kItems), macro::MacroFileStatus::Ok);
  return file;
}

int rowNamed(const MacroListWindow& w, std::u16string_view name) {
  const auto& list = w.model().list();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

struct Library {
  QTemporaryDir dir;
  fs::path user = fs::path(dir.path().toStdString()) / "user";
  fs::path favorite = user / "Favorite";
  macro::MacroLibrary library{{user, fs::path(dir.path().toStdString()) / "app"}};
  Library() {
    writeMacro(favorite / "1.mf", u"Alpha");
    writeMacro(favorite / "2.mf", u"Beta");
    writeMacro(favorite / "Sub" / "3.mf", u"Gamma");
    macro::DeviceMacroInfo stored;
    stored.slot = 0;
    stored.name = u"Stored";
    stored.dataAddress = 0x1234;
    stored.total = 40;
    library.setDeviceMacros({stored});
    library.RebuildLibrary();
  }
};

TEST(MacroListWindow, KeysFoldersAndDeletingOnlyMacroFilesOfTheFavoriteTreeAfterAsking) {
  Library lib;
  MacroListWindow w(lib.library);
  int asked = 0;
  bool answer = false;
  w.setConfirm([&](const QString& question) {
    ++asked;
    EXPECT_EQ(question, QStringLiteral("Delete macro 'Alpha' ?"));
    return answer;
  });
  w.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // "Macro list (PC)", Alpha, Beta, Sub, "Mouse memory", Stored.
  ASSERT_EQ(w.model().count(), 6);

  // Up on the first row stays there; Down walks; Down on the last row stays there.
  QTest::keyClick(&w, Qt::Key_Down);
  QTest::keyClick(&w, Qt::Key_Up);
  EXPECT_EQ(w.model().selected(), 0);
  for (int i = 0; i < 8; ++i) QTest::keyClick(&w, Qt::Key_Down);
  EXPECT_EQ(w.model().selected(), 5);

  // Delete on a macro of the mouse or on a folder asks nothing and deletes nothing.
  QTest::keyClick(&w, Qt::Key_Delete);
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.rowRect(rowNamed(w, u"Sub")).center().toPoint());
  // The click opened the folder: Gamma is listed below it.
  EXPECT_EQ(rowNamed(w, u"Gamma"), rowNamed(w, u"Sub") + 1);
  QTest::keyClick(&w, Qt::Key_Delete);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(fs::exists(lib.favorite / "Sub" / "3.mf"));

  // A macro file: asked first; "no" keeps it, "yes" deletes it and the selection stays on the row.
  const int alpha = rowNamed(w, u"Alpha");
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.rowRect(alpha).center().toPoint());
  QTest::keyClick(&w, Qt::Key_Delete);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(lib.favorite / "1.mf"));
  answer = true;
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier,
                    w.buttonRect(macro::MacroListButton::Delete).center().toPoint());
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(fs::exists(lib.favorite / "1.mf"));
  EXPECT_EQ(rowNamed(w, u"Alpha"), -1);
  EXPECT_EQ(w.model().selected(), alpha);
  EXPECT_EQ(w.model().list()[static_cast<size_t>(alpha)].name, u"Beta");

  // A macro file outside the Favorite tree (say a catalogue's) is never deleted, even when the
  // user says yes.
  const fs::path outside = writeMacro(fs::path(lib.dir.path().toStdString()) / "app" / "library" / "x.mf", u"Alpha");
  macro::MacroListItem foreign;
  foreign.kind = MacroNodeKind::MacroFile;
  foreign.name = u"Alpha";
  foreign.path = outside;
  foreign.mode = 8;
  foreign.id = 7;
  w.setRowSource([&] { return std::vector<macro::MacroListItem>{foreign}; });
  QTest::keyClick(&w, Qt::Key_Down);
  ASSERT_EQ(w.model().selected(), 0);
  QTest::keyClick(&w, Qt::Key_Delete);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(w.model().count(), 1);
}

TEST(MacroListWindow, QuickWheelNotchesScrollFurtherAndStopAtTheEnd) {
  Library lib;
  MacroListWindow w(lib.library);
  std::vector<macro::MacroListItem> rows;
  for (int i = 0; i < 40; ++i) {
    macro::MacroListItem r;
    r.kind = MacroNodeKind::MacroFile;
    r.name = u"M" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    r.id = i + 1;
    r.mode = 8;
    rows.push_back(r);
  }
  w.setRowSource([&] { return rows; });
  w.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QPointF at = w.listArea().center();
  auto notch = [&](int delta) {
    QWheelEvent e(at, w.mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
  };
  // Five notches in a quick series: 1, 1, 1, 2 and 3 rows.
  for (int i = 0; i < 5; ++i) notch(-120);
  EXPECT_EQ(w.model().scrollOffset(), 8 * macro::kMacroListRowHeight);
  // A long burst stops at the last row.
  for (int i = 0; i < 20; ++i) notch(-120);
  EXPECT_EQ(w.model().scrollOffset(), w.model().maxScrollOffset());
  EXPECT_EQ(w.model().maxScrollOffset(), (40 - MacroListWindow::kVisibleRows) * macro::kMacroListRowHeight);
}

std::array<uint8_t, 4> buttonBytes(testing::WindowRig& rig, int profile, int button) {
  const auto& map = device::memoryMap(rig.model().generation());
  std::array<uint8_t, 4> bytes{};
  for (int plane = 0; plane < 4; ++plane)
    bytes[static_cast<size_t>(plane)] = rig.mouse(0).peek(device::buttonAddress(map, profile, button, plane));
  return bytes;
}

TEST(MacroListWindow, AMacroFileDroppedOnAPictureButtonIsStoredInTheMouseAndRunByThatButton) {
  testing::WindowRig rig("long64");
  rig.startController();
  Library lib;
  MacroListWindow list(lib.library);
  const int alpha = rowNamed(list, u"Alpha");
  ASSERT_GE(alpha, 0);
  macro::MacroListItem node = list.model().list()[static_cast<size_t>(alpha)];
  node.mode = 9;  // a loop macro
  // Nothing but macros can be dragged.
  EXPECT_EQ(MacroListWindow::dragData(list.model().list()[0]), nullptr);
  const std::unique_ptr<QMimeData> data = MacroListWindow::dragData(node);
  ASSERT_NE(data, nullptr);

  const int ui = 3;
  const int profile = rig.model().currentProfile;
  const int button = rig.model().buttonMap[ui];
  int freeSlot = -1;
  for (int i = 0; i < device::kMacroSlotCount && freeSlot < 0; ++i)
    if (rig.model().macroSlots[static_cast<size_t>(i)].start == 0) freeSlot = i;
  ASSERT_GE(freeSlot, 0);
  MainWindow& w = rig.window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QPointF at = w.buttonPoint(ui);
  // (Qt delivers drop events only during a drag of its own; the test hands the data over as the
  // window's drop handler does.)
  EXPECT_FALSE(w.dropData(QPointF(2, 2), *data));
  EXPECT_TRUE(w.dropData(at, *data));
  ASSERT_TRUE(waitUntil(
      [&] { return rig.controller().settle(50) && rig.model().macroSlots[static_cast<size_t>(freeSlot)].start != 0; }));
  const device::MacroSlot& slot = rig.model().macroSlots[static_cast<size_t>(freeSlot)];
  EXPECT_EQ(slot.name, u"Alpha");
  const std::array<uint8_t, 4> expected{9, static_cast<uint8_t>(slot.dataAddress & 0xFF),
                                        static_cast<uint8_t>(slot.dataAddress >> 8), 0};
  EXPECT_EQ(buttonBytes(rig, profile, button), expected);
  EXPECT_EQ(rig.mouse(0).peek(slot.dataAddress), 0x83);

  // A macro stored in the mouse is dropped as the record that runs it.
  macro::MacroListItem stored;
  stored.kind = MacroNodeKind::DeviceMacro;
  stored.mode = 10;
  stored.op1 = static_cast<uint8_t>(slot.dataAddress & 0xFF);
  stored.op2 = static_cast<uint8_t>(slot.dataAddress >> 8);
  stored.name = u"Alpha";
  const std::unique_ptr<QMimeData> storedData = MacroListWindow::dragData(stored);
  const int other = 2;
  EXPECT_TRUE(w.dropData(w.buttonPoint(other), *storedData));
  const int otherButton = rig.model().buttonMap[other];
  const std::array<uint8_t, 4> expected2{10, stored.op1, stored.op2, 0};
  ASSERT_TRUE(
      waitUntil([&] { return rig.controller().settle(50) && buttonBytes(rig, profile, otherButton) == expected2; }));
}

}  // namespace
}  // namespace qkal::ui
