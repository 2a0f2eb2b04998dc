// The macro editor window on the offscreen platform with the fake input capture: recording
// through the hotkey, editing with the list's mouse and keys, undo and redo, saving and reopening
// a macro file, writing into a slot of the simulated mouse; the window-only capture; the list's
// partial repaints.
#pragma push_macro("emit")
#undef emit
#include "platform/input/InputCapture.h"

namespace {
// FakeInputCapture's emit() collides with Qt's keyword of that name once Qt is included.
void send(qkal::platform::FakeInputCapture& capture, const qkal::platform::InputEvent& event) { capture.emit(event); }
}  // namespace
#pragma pop_macro("emit")

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "WindowRig.h"
#include "macro/DeviceMacroStore.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "ui/MacroEditorWindow.h"
#include "ui/MacroInstructionList.h"
#include "ui/MacroOptionFlag.h"

namespace qkal::ui::testing {
namespace {

using platform::InputEvent;
using Bytes = std::vector<uint8_t>;

InputEvent key(uint16_t scan, bool down, int64_t t) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.scanCode = scan;
  e.down = down;
  e.timeMs = t;
  return e;
}

InputEvent leftButton(bool down, int64_t t) {
  InputEvent e;
  e.kind = InputEvent::Kind::Button;
  e.button = platform::MouseButton::Left;
  e.down = down;
  e.x = 5;
  e.y = 5;
  e.timeMs = t;
  return e;
}

// The list as bytes, one item after the other.
Bytes listBytes(const macro::MacroEditorModel& m) {
  Bytes out;
  for (const macro::MacroItem& item : m.items())
    out.insert(out.end(), item.code.begin(), item.code.begin() + item.length);
  return out;
}

Bytes fileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

constexpr uint16_t kF10 = 0x44, kA = 0x1E;

class MacroEditorWindowTest : public ::testing::Test {
 protected:
  MacroEditorWindowTest()
      : rig_("long64"), library_({dir_.path().toStdString(), QStringLiteral(QKAL_RESOURCES).toStdString()}) {
    library_.RebuildLibrary();
  }
  ~MacroEditorWindowTest() override {
    if (worker_.joinable()) worker_.join();
  }

  // An editor over the rig's mouse: the fake capture, the store on a thread of its own.
  std::unique_ptr<MacroEditorWindow> makeEditor(bool captureWorks = true) {
    auto editor = std::make_unique<MacroEditorWindow>(settings::defaultStrings(), &library_);
    editor->setCaptureFactory([this, captureWorks](std::string& error) -> std::unique_ptr<platform::InputCapture> {
      if (!captureWorks) {
        error = "no capture in this test";
        return nullptr;
      }
      auto fake = std::make_unique<platform::FakeInputCapture>();
      fake->failure = captureFailure_;
      capture_ = fake.get();
      return fake;
    });
    editor->setStoreRunner([this](MacroEditorWindow::StoreJob job) {
      if (worker_.joinable()) worker_.join();
      worker_ = std::thread([this, job = std::move(job)] {
        macro::DeviceMacroStore store(rig_.sync());
        job(store);
      });
      return true;
    });
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor;
  }

  void feed(std::initializer_list<InputEvent> events) {
    ASSERT_NE(capture_, nullptr);
    for (const InputEvent& e : events) send(*capture_, e);
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir_;
  WindowRig rig_;
  macro::MacroLibrary library_;
  platform::FakeInputCapture* capture_ = nullptr;
  std::string captureFailure_;
  std::thread worker_;
};

TEST_F(MacroEditorWindowTest, RecordEditUndoSaveReopenAndWriteToTheMouse) {
  auto editor = makeEditor();
  macro::MacroEditorModel& m = editor->model();
  editor->runCommand(MacroEditorWindow::Record);
  EXPECT_EQ(editor->statusLine(), QStringLiteral("Press F10 to start recording."));
  EXPECT_TRUE(editor->captureGlobal());

  // F10 starts; A pressed for 100 ms, a click 100 ms later; F10 ends without being recorded.
  feed({key(kF10, true, 900), key(kF10, false, 950), key(kA, true, 1000), key(kA, false, 1100), leftButton(true, 1200),
        leftButton(false, 1250), key(kF10, true, 1300)});
  editor->runCommand(MacroEditorWindow::Stop);
  const Bytes recorded = {0x83, 0x04, 0x88, 100, 0x84, 0x04, 0x88, 100, 0x21, 0x88, 50, 0x41};
  ASSERT_EQ(listBytes(m), recorded);
  EXPECT_EQ(m.macroSize(), recorded.size() + 34);

  // A click on the first wait and one press of its up arrow: 101 ms.
  MacroInstructionList* list = editor->list();
  QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
  ASSERT_EQ(m.cursor(), 1);
  ASSERT_TRUE(list->spinShown());
  QTest::mousePress(list, Qt::LeftButton, {}, list->spinUpRect().center());
  QTest::mouseRelease(list, Qt::LeftButton, {}, list->spinUpRect().center());
  Bytes edited = recorded;
  edited[3] = 101;
  EXPECT_EQ(listBytes(m), edited);

  // Delete the first item with the key, undo and redo it.
  QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
  QTest::keyClick(editor.get(), Qt::Key_Delete);
  const Bytes deleted(edited.begin() + 2, edited.end());
  EXPECT_EQ(listBytes(m), deleted);
  QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(listBytes(m), edited);
  QTest::keyClick(editor.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(listBytes(m), deleted);
  editor->runCommand(MacroEditorWindow::Undo);
  EXPECT_EQ(listBytes(m), edited);

  // Name and mode, then save and reopen.
  editor->nameEdit()->setFocus();
  QTest::keyClicks(editor->nameEdit(), QStringLiteral("Reload"));
  editor->runCommand(MacroEditorWindow::Mode);
  const QString path = dir_.filePath(QStringLiteral("reload.mf"));
  ASSERT_TRUE(editor->saveAs(path));
  EXPECT_FALSE(m.modified());
  // The file: the 6.2 magic, its time, the name, mode 9 and the instruction bytes.
  const Bytes written = fileBytes(path);
  macro::MacroFileHeader header;
  ASSERT_EQ(macro::ParseMacroHeader(written, header), macro::MacroFileStatus::Ok);
  Bytes expectedFile;
  ASSERT_EQ(macro::SerializeMacroFile(u"Reload", 9, std::span<const uint8_t>(edited), header.savedTime, expectedFile),
            macro::MacroFileStatus::Ok);
  EXPECT_EQ(written, expectedFile);
  EXPECT_EQ(Bytes(written.end() - static_cast<ptrdiff_t>(edited.size()), written.end()), edited);

  editor->runCommand(MacroEditorWindow::New);
  EXPECT_EQ(m.count(), 0);
  ASSERT_TRUE(editor->openMacro(path));
  EXPECT_EQ(listBytes(m), edited);
  EXPECT_EQ(m.name(), u"Reload");
  EXPECT_EQ(m.mode(), macro::MacroRunMode::Loop);
  EXPECT_EQ(editor->nameEdit()->text(), QStringLiteral("Reload"));

  // Into slot 3 of the mouse: the image is the size byte, the name, the instructions, the end.
  QSignalSpy done(editor.get(), &MacroEditorWindow::storeFinished);
  ASSERT_TRUE(editor->writeToSlot(3));
  ASSERT_TRUE(done.wait(5000));
  EXPECT_TRUE(done.takeFirst().at(0).toBool());
  EXPECT_EQ(m.sourceSlot(), 3);
  EXPECT_TRUE(m.freeMemory().has_value());
  ASSERT_TRUE(rig_.sync().RunLoader().ok());
  const device::MacroSlot& slot = rig_.sync().settings().macroSlots[3];
  EXPECT_EQ(slot.name, u"Reload");
  EXPECT_EQ(slot.mode, 9);
  Bytes image = {0x20};
  for (char16_t c : std::u16string(u"Reload")) image.insert(image.end(), {static_cast<uint8_t>(c), 0});
  image.resize(33, 0);
  image.insert(image.end(), edited.begin(), edited.end());
  image.push_back(0x00);
  ASSERT_EQ(slot.totalLength, image.size());
  const Bytes memory = rig_.image();
  EXPECT_EQ(Bytes(memory.begin() + slot.start, memory.begin() + slot.start + slot.totalLength), image);

  // Read back from the slot into a fresh editor state.
  editor->runCommand(MacroEditorWindow::New);
  ASSERT_TRUE(editor->readFromSlot(3));
  ASSERT_TRUE(done.wait(5000));
  EXPECT_EQ(listBytes(m), edited);
  EXPECT_EQ(m.sourceSlot(), 3);

  // A row of the macro list opened here (its Load, a double click, or a drop on the editor): a
  // macro file is read from its path, a macro of the mouse from its slot, a folder is nothing.
  macro::MacroListItem fileRow;
  fileRow.kind = macro::MacroNodeKind::MacroFile;
  fileRow.path = path.toStdString();
  editor->runCommand(MacroEditorWindow::New);
  ASSERT_TRUE(editor->loadFromLibrary(fileRow));
  EXPECT_EQ(listBytes(m), edited);
  EXPECT_EQ(m.filePath(), fileRow.path);
  macro::MacroListItem storedRow;
  storedRow.kind = macro::MacroNodeKind::DeviceMacro;
  storedRow.slot = 3;
  editor->runCommand(MacroEditorWindow::New);
  ASSERT_TRUE(editor->loadFromLibrary(storedRow));
  ASSERT_TRUE(done.wait(5000));
  EXPECT_EQ(listBytes(m), edited);
  EXPECT_EQ(m.sourceSlot(), 3);
  macro::MacroListItem folderRow;
  folderRow.kind = macro::MacroNodeKind::Folder;
  EXPECT_FALSE(editor->loadFromLibrary(folderRow));
  EXPECT_EQ(listBytes(m), edited);
}

TEST_F(MacroEditorWindowTest, WithoutGlobalCaptureTheEditorsOwnKeysRecord) {
  auto editor = makeEditor(false);
  macro::MacroEditorModel& m = editor->model();
  editor->runCommand(MacroEditorWindow::RecordIntervals);  // no waits: the test's timing does not matter
  editor->runCommand(MacroEditorWindow::Record);
  EXPECT_TRUE(editor->windowOnlyCapture());
  EXPECT_FALSE(editor->captureGlobal());
  QTest::keyClick(editor.get(), Qt::Key_F10);  // press and release: recording starts
  QTest::keyClick(editor.get(), Qt::Key_B);
  QTest::keyPress(editor.get(), Qt::Key_F10);  // ends the recording
  QTest::keyRelease(editor.get(), Qt::Key_F10);
  editor->runCommand(MacroEditorWindow::Stop);
  EXPECT_EQ(listBytes(m), (Bytes{0x83, 0x05, 0x84, 0x05}));

  // "Record intervals" is the button settings dialog's option too.
  EXPECT_FALSE(MacroOptionFlag::instance().value());
  MacroOptionFlag::instance().publish(true);
  EXPECT_TRUE(m.recorder().options().recordDelays);
  MacroOptionFlag::instance().publish(false);
  EXPECT_FALSE(m.recorder().options().recordDelays);
}

TEST_F(MacroEditorWindowTest, ACaptureThatCannotStartShowsError) {
  captureFailure_ = "permission denied";
  auto editor = makeEditor();
  editor->runCommand(MacroEditorWindow::Record);
  EXPECT_EQ(editor->statusLine(), QStringLiteral("error"));
  EXPECT_TRUE(editor->windowOnlyCapture());  // the editor's own input still records
}

// Dragging a row of the list with the mouse: the row goes to the row boundary under the pointer,
// as one undo step.
TEST_F(MacroEditorWindowTest, ARowDraggedWithTheMouseMovesThere) {
  auto editor = makeEditor();
  std::vector<macro::MacroItem> items;
  for (uint32_t i = 0; i < 5; ++i) items.push_back(macro::WaitItem(10 + i));
  editor->model().replaceMacro(u"drag", macro::MacroRunMode::OneTime, items, {}, std::nullopt);
  MacroInstructionList* list = editor->list();
  list->sync();
  const Bytes before = listBytes(editor->model());
  const QPoint first = list->rowRect(0).center();
  // Row 0 dropped on the boundary above row 3: it lands between the old rows 2 and 3.
  QTest::mousePress(list, Qt::LeftButton, {}, first);
  QTest::mouseMove(list, first + QPoint(0, 8));
  const QPoint boundary(first.x(), list->rowRect(3).top() + 2);
  QTest::mouseMove(list, boundary);
  QTest::mouseRelease(list, Qt::LeftButton, {}, boundary);
  EXPECT_EQ(listBytes(editor->model()), (Bytes{0x88, 11, 0x88, 12, 0x88, 10, 0x88, 13, 0x88, 14}));
  EXPECT_EQ(editor->model().cursor(), 2);
  editor->runCommand(MacroEditorWindow::Undo);
  EXPECT_EQ(listBytes(editor->model()), before);
}

TEST_F(MacroEditorWindowTest, TheListRepaintsOnlyTheRowsThatChanged) {
  auto editor = makeEditor();
  std::vector<macro::MacroItem> items;
  for (uint32_t i = 0; i < 5000; ++i) items.push_back(macro::WaitItem(i));
  editor->model().replaceMacro(u"long", macro::MacroRunMode::OneTime, items, {}, std::nullopt);
  MacroInstructionList* list = editor->list();
  list->sync();
  editor->model().click(4, false);
  list->sync();
  QCoreApplication::processEvents();
  (void)list->takeRepaintedRegion();

  editor->model().moveCursor(1);
  list->sync();
  const QRect touched = list->takeRepaintedRegion().boundingRect();
  // Rows 4 and 5 (with the drop marker's two pixels either side), not the list.
  EXPECT_LE(touched.height(), 2 * MacroInstructionList::kRowHeight + 4);
  EXPECT_TRUE(touched.intersects(list->rowRect(4)));
  EXPECT_TRUE(touched.intersects(list->rowRect(5)));

  // An insert above the rows in view changes every row below it.
  editor->model().moveCursor(-5);
  list->sync();
  (void)list->takeRepaintedRegion();
  editor->model().insertDelay();
  list->sync();
  EXPECT_GE(list->takeRepaintedRegion().boundingRect().height(), list->height() - MacroInstructionList::kRowHeight);
}

// In the program: the controller runs the editor's slot writes on its device thread, the library
// panel then lists the new macro, and a new recording hotkey goes into set.ini.
TEST(MacroEditorWithController, WritesThroughTheDeviceThreadAndStoresTheHotkey) {
  WindowRig rig("long64");
  QTemporaryDir dir;
  macro::MacroLibrary library({dir.path().toStdString(), QStringLiteral(QKAL_RESOURCES).toStdString()});
  library.RebuildLibrary();
  MacroEditorWindow editor(settings::defaultStrings(), &library);
  platform::FakeInputCapture* capture = nullptr;
  editor.setCaptureFactory([&capture](std::string&) -> std::unique_ptr<platform::InputCapture> {
    auto fake = std::make_unique<platform::FakeInputCapture>();
    capture = fake.get();
    return fake;
  });
  rig.startController(&editor, &library);
  editor.show();
  ASSERT_TRUE(app::testing::waitUntil([&] { return editor.model().freeMemory().has_value(); }));
  const int64_t freeBefore = *editor.model().freeMemory();

  editor.model().setName(u"Burst");
  editor.model().insertAtCursor(std::vector<macro::MacroItem>{macro::MakeMacroItem({0x83, 0x2C}), macro::WaitItem(30),
                                                              macro::MakeMacroItem({0x84, 0x2C})});
  QSignalSpy done(&editor, &MacroEditorWindow::storeFinished);
  ASSERT_TRUE(editor.writeToSlot(5));
  ASSERT_TRUE(done.wait(10000));
  EXPECT_TRUE(done.takeFirst().at(0).toBool());
  EXPECT_EQ(*editor.model().freeMemory(), freeBefore - (33 + 6 + 1));
  EXPECT_TRUE(app::testing::waitUntil([&] {
    for (const macro::MacroListItem& row : editor.libraryRows())
      if (row.kind == macro::MacroNodeKind::DeviceMacro && row.slot == 5 && row.name == u"Burst") return true;
    return false;
  }));
  ASSERT_TRUE(rig.controller().settle(5000));
  ASSERT_TRUE(rig.sync().RunLoader().ok());
  EXPECT_EQ(rig.sync().settings().macroSlots[5].name, u"Burst");

  editor.runCommand(MacroEditorWindow::Hotkey);
  ASSERT_NE(capture, nullptr);
  send(*capture, key(0x43, true, 10));  // F9
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.model().recorder().options().hotkey, 0x43u);
  std::ifstream ini(QDir(rig.homePath()).filePath(QStringLiteral("set.ini")).toStdString(), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(ini), {});
  EXPECT_NE(text.find("hotkey=67"), std::string::npos) << text;
  rig.stopController();
}

}  // namespace
}  // namespace qkal::ui::testing
