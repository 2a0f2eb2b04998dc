// The button settings dialog: what each way of choosing a function hands back (tiles, the
// on-screen keyboard, the macro area in its three run modes, the parameter editors, drag and
// drop), Cancel, and the assignment through the main window into the simulated mouse.
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "WindowRig.h"
#include "device/ButtonFunctions.h"
#include "device/MemoryMap.h"
#include "ui/ButtonSettingsDialog.h"
#include "ui/ButtonTiles.h"
#include "ui/KeyboardPopup.h"
#include "ui/MacroListPopup.h"
#include "ui/MainWindow.h"

namespace qkal::ui {
namespace {

using device::ButtonRecord;
using testing::whenShown;
using testing::WindowRig;

QPoint centre(const QRectF& r) { return r.center().toPoint(); }

settings::KeyboardLayout keyboardLayout() {
  return settings::loadKeyboardLayout(std::filesystem::path(QKAL_RESOURCES) / "keyboard.ini",
                                      settings::defaultStrings());
}

int tileOf(const ButtonSettingsDialog& d, const ButtonRecord& record) {
  for (size_t i = 0; i < d.tiles().size(); ++i) {
    if (d.tiles()[i].record == record) return static_cast<int>(i);
  }
  return -1;
}

void clickAt(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p); }

void clickTile(ButtonSettingsDialog* d, int tile) {
  ASSERT_GE(tile, 0);
  clickAt(d, centre(d->tiles()[static_cast<size_t>(tile)].rect));
}

void clickItem(ButtonSettingsDialog* d, int index) { clickAt(d, centre(d->item(index).rect)); }

// The first key of the layout that matches.
int layoutKey(const std::function<bool(const settings::KeyboardKey&)>& match) {
  const settings::KeyboardLayout layout = keyboardLayout();
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    if (match(layout.keys[i])) return static_cast<int>(i);
  }
  return -1;
}

// Opens the on-screen keyboard from the "Keyboard" tile, clicks the given keys and OK.
void chooseOnKeyboard(ButtonSettingsDialog* d, std::vector<int> keys) {
  whenShown(QStringLiteral("ButtonKeyboard"), [keys](QWidget* w) {
    auto* k = qobject_cast<KeyboardPopup*>(w);
    ASSERT_TRUE(k);
    for (int key : keys) {
      ASSERT_GE(key, 0);
      clickAt(k, centre(k->keyRect(key)));
    }
    clickAt(k, centre(k->buttonRect(2)));
  });
  clickTile(d, d->tileIndex(QStringLiteral("Keyboard")));
}

// Runs the dialog for a button holding `current`; `user` plays the user once it is shown.
struct Outcome {
  bool ok = false;
  ButtonDialogResult result;
};
Outcome runDialog(ButtonSettingsDialog& dlg, const ButtonRecord& current,
                  std::function<void(ButtonSettingsDialog*)> user) {
  whenShown(QStringLiteral("ButtonSettings"), [user](QWidget* w) { user(static_cast<ButtonSettingsDialog*>(w)); });
  Outcome o;
  dlg.setButton(current, QStringLiteral("Button 4"));
  o.ok = dlg.exec() == QDialog::Accepted;
  o.result = dlg.choice();
  return o;
}

std::vector<macro::MacroListItem> macroRows() {
  macro::MacroListItem stored;
  stored.kind = macro::MacroNodeKind::DeviceMacro;
  stored.id = 100001;
  stored.name = u"Reload";
  stored.op1 = 0x34;
  stored.op2 = 0x12;
  stored.slot = 3;
  macro::MacroListItem file;
  file.kind = macro::MacroNodeKind::MacroFile;
  file.id = 7;
  file.name = u"Combo";
  file.path = "/tmp/Favorite/combo.mf";
  return {stored, file};
}

TEST(ButtonSettingsDialog, EachWayOfChoosingGivesTheRecord) {
  struct Case {
    const char* what;
    ButtonRecord current;
    std::function<void(ButtonSettingsDialog*)> steps;
    ButtonRecord expected;
  };
  const Case cases[] = {
      {"right click tile",
       device::Key(0, 4),
       [](ButtonSettingsDialog* d) { clickTile(d, d->tileIndex(QStringLiteral("Right click"))); },
       {4, 0x02, 0, 0}},
      {"tilt right tile",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, d->tileIndex(QStringLiteral("Tilt right"))); },
       {8, 10, 0, 0xFF}},
      {"DPI loop tile",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, d->tileIndex(QStringLiteral("DPI loop"))); },
       {14, 0, 0, 0}},
      {"volume up (consumer)",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, tileOf(*d, device::ConsumerKey(0xE9))); },
       {6, 0xE9, 0, 0}},
      {"AC Home (consumer above 0xFF)",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, tileOf(*d, device::ConsumerKey(0x223))); },
       {6, 0x23, 0x02, 0}},
      {"profile 3 tile",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, tileOf(*d, device::SelectProfile(2))); },
       {36, 2, 0, 0}},
      {"launch setting",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, tileOf(*d, device::LaunchSetting())); },
       {3, 1, 0, 0}},
      {"Default button", device::Key(0, 4), [](ButtonSettingsDialog*) {}, {0, 0, 0, 0}},
      {"No function button", device::Key(0, 4), [](ButtonSettingsDialog*) {}, {1, 0, 0, 0}},
      {"key with Ctrl and Shift",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) {
         whenShown(QStringLiteral("ButtonKeyboard"), [](QWidget* w) {
           auto* k = qobject_cast<KeyboardPopup*>(w);
           ASSERT_TRUE(k);
           int ctrl = -1, shift = -1;
           // Left Ctrl and left Shift keys of the layout (modifier bits 0x01, 0x02).
           const settings::KeyboardLayout layout = keyboardLayout();
           for (size_t i = 0; i < layout.keys.size(); ++i) {
             if (layout.keys[i].modifiers == 0x01 && ctrl < 0) ctrl = static_cast<int>(i);
             if (layout.keys[i].modifiers == 0x02 && shift < 0) shift = static_cast<int>(i);
           }
           ASSERT_GE(ctrl, 0);
           ASSERT_GE(shift, 0);
           clickAt(k, centre(k->keyRect(k->keyIndexForUsage(0x04))));
           clickAt(k, centre(k->keyRect(ctrl)));
           clickAt(k, centre(k->keyRect(shift)));
           clickAt(k, centre(k->buttonRect(2)));
         });
         clickTile(d, d->tileIndex(QStringLiteral("Keyboard")));
         EXPECT_EQ(d->label(), QStringLiteral("Ctrl + Shift + A"));
       },
       {5, 0x03, 0x04, 0}},
      {"DPI firekey with X at the top and Y at the bottom",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) {
         clickTile(d, d->tileIndex(QStringLiteral("DPI firekey")));
         ASSERT_TRUE(d->editorOpen());
         EXPECT_EQ(d->record(), (ButtonRecord{15, 16, 16, 0}));  // 800 DPI on both axes to start
         clickAt(d, QPoint(static_cast<int>(d->editorRow(0).track.right()) + 4, centre(d->editorRow(0).track).y()));
         clickAt(d, QPoint(static_cast<int>(d->editorRow(1).track.left()) - 4, centre(d->editorRow(1).track).y()));
         clickItem(d, btnitem::EditorSelect);
         EXPECT_FALSE(d->editorOpen());
       },
       {15, 40, 1, 0}},
      {"fire button, 1 s interval, repeat while held",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) {
         clickTile(d, d->tileIndex(QStringLiteral("Fire button")));
         ASSERT_TRUE(d->editorOpen());
         clickAt(d, QPoint(static_cast<int>(d->editorRow(0).track.right()) + 4, centre(d->editorRow(0).track).y()));
         clickAt(d, QPoint(static_cast<int>(d->editorRow(1).track.left()) - 4, centre(d->editorRow(1).track).y()));
       },
       {27, 0x01, 100, 0}},
      {"firekey editor Cancel restores the steps",
       device::DpiFirekey(20, 30, 0x02),
       [](ButtonSettingsDialog* d) {
         ASSERT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("DPI firekey")));
         clickItem(d, btnitem::Set);
         ASSERT_TRUE(d->editorOpen());
         clickAt(d, QPoint(static_cast<int>(d->editorRow(0).track.right()) + 4, centre(d->editorRow(0).track).y()));
         EXPECT_EQ(d->record().p1, 40);
         clickItem(d, btnitem::EditorCancel);
       },
       {15, 20, 30, 0x02}},
      {"lone left Shift on the keyboard",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) {
         chooseOnKeyboard(d, {layoutKey([](const settings::KeyboardKey& k) { return k.modifiers == 0x02; })});
         EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Keyboard")));
       },
       {5, 0x02, 0, 0}},
      {"consumer key Stop on the keyboard (no tile of its own)",
       device::Key(0x01, 0x04),
       [](ButtonSettingsDialog* d) {
         // The modifier of the key function is dropped: a consumer key takes none.
         chooseOnKeyboard(d, {layoutKey([](const settings::KeyboardKey& k) { return k.consumerUsage == 0xB7; })});
         EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Keyboard")));
         EXPECT_EQ(d->label(), QStringLiteral("Stop"));
       },
       {6, 0xB7, 0, 0}},
      {"a key after a consumer key",
       device::ConsumerKey(0xB1),
       [](ButtonSettingsDialog* d) {
         EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Keyboard")));
         chooseOnKeyboard(d, {layoutKey([](const settings::KeyboardKey& k) {
                            return k.consumerUsage == 0 && k.modifiers == 0 && k.usage == 0x05;
                          })});
       },
       {5, 0, 0x05, 0}},
      {"Adjust lift tile",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, d->tileIndex(QStringLiteral("Adjust lift"))); },
       {18, 0, 0, 0}},
      {"Angle snapping tile",
       device::NoFunction(),
       [](ButtonSettingsDialog* d) { clickTile(d, d->tileIndex(QStringLiteral("Angle snapping ON/OFF"))); },
       {20, 0, 0, 0}},
  };
  ButtonSettingsDialog dlg;
  dlg.setKeyboardLayout(keyboardLayout());
  dlg.setMaxDpiStep(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    const Outcome o = runDialog(dlg, c.current, [&c, what](ButtonSettingsDialog* d) {
      c.steps(d);
      const int button = what == "Default button"       ? btnitem::Default
                         : what == "No function button" ? btnitem::NoFunction
                                                        : btnitem::Select;
      clickItem(d, button);
    });
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result.record, c.expected);
    EXPECT_TRUE(o.result.macroFile.empty());
  }
}

TEST(ButtonSettingsDialog, MacroAreaPicksAStoredMacroInEachRunMode) {
  ButtonSettingsDialog dlg;
  dlg.setMacroRows(macroRows());
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    const Outcome o = runDialog(dlg, device::NoFunction(), [mode](ButtonSettingsDialog* d) {
      whenShown(QStringLiteral("ButtonMacroList"), [](QWidget* w) {
        auto* list = qobject_cast<MacroListPopup*>(w);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->visibleRows(), 2);
        clickAt(list, centre(list->rowRect(0)));
        clickAt(list, centre(list->buttonRect(2)));
      });
      clickTile(d, d->tileIndex(QStringLiteral("Macro")));
      EXPECT_TRUE(d->item(btnitem::MacroName).visible);
      EXPECT_EQ(d->item(btnitem::MacroName).text, QStringLiteral("Reload"));
      clickItem(d, btnitem::OneTime + mode);
      clickItem(d, btnitem::Select);
    });
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result.record, (ButtonRecord{static_cast<uint8_t>(8 + mode), 0x34, 0x12, 0}));
    EXPECT_TRUE(o.result.macroFile.empty());
  }
}

TEST(ButtonSettingsDialog, RunModeFollowsEachClickBackToOneTime) {
  ButtonSettingsDialog dlg;
  dlg.setMacroRows(macroRows());
  const Outcome o = runDialog(dlg, device::Macro(device::MacroRunMode::OneTime, 0x1234), [](ButtonSettingsDialog* d) {
    struct Step {
      int item;
      uint8_t function;
    };
    for (const Step s : {Step{btnitem::Loop, 9}, Step{btnitem::Firekey, 10}, Step{btnitem::OneTime, 8},
                         Step{btnitem::Firekey, 10}, Step{btnitem::Loop, 9}}) {
      SCOPED_TRACE(s.item);
      clickItem(d, s.item);
      EXPECT_EQ(d->record().function, s.function);
      // Exactly the chosen mode is highlighted.
      for (int m = btnitem::OneTime; m <= btnitem::Firekey; ++m) EXPECT_EQ(d->item(m).on, m == s.item) << m;
    }
    clickItem(d, btnitem::Select);
  });
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.result.record, (ButtonRecord{9, 0x34, 0x12, 0}));
}

TEST(ButtonSettingsDialog, DeviceButtons14And15AreOfferedOnlyTheOneTimeMode) {
  struct Case {
    int deviceButton;
    bool allModes;
    uint8_t function;  // of the record handed back for a button that ran the macro in a loop
  } const cases[] = {{3, true, 9}, {13, true, 9}, {14, false, 8}, {15, false, 8}, {16, true, 9}};
  ButtonSettingsDialog dlg;
  dlg.setMacroRows(macroRows());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceButton);
    dlg.setDeviceButton(c.deviceButton);
    const Outcome o = runDialog(dlg, device::Macro(device::MacroRunMode::Loop, 0x0456), [&c](ButtonSettingsDialog* d) {
      ASSERT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Macro")));
      EXPECT_TRUE(d->item(btnitem::OneTime).visible);
      EXPECT_EQ(d->item(btnitem::Loop).visible, c.allModes);
      EXPECT_EQ(d->item(btnitem::Firekey).visible, c.allModes);
      EXPECT_EQ(d->item(btnitem::OneTime).on, !c.allModes);
      // A click where the firekey mode would be cannot choose it.
      clickItem(d, btnitem::Firekey);
      EXPECT_EQ(d->record().function == 10, c.allModes);
      if (c.allModes) clickItem(d, btnitem::Loop);
      clickItem(d, btnitem::Select);
    });
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result.record, (ButtonRecord{c.function, 0x56, 0x04, 0}));
  }
}

TEST(ButtonSettingsDialog, FromTheMainWindowTheMacroAreaKnowsTheButtonAndShowsTheEditor) {
  // Q-KAL10 picture buttons 4 and 5 are device buttons 14 and 3.
  struct Case {
    int uiButton;
    bool singleMode;
  } const cases[] = {{4, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uiButton);
    WindowRig rig("short9");
    MainWindow& w = rig.window();
    ASSERT_EQ(rig.settings().buttonMap[static_cast<size_t>(c.uiButton)], c.singleMode ? 14 : 3);
    QSignalSpy editor(&w, &MainWindow::macroEditRequested);
    bool shortcutShown = false, singleMode = !c.singleMode;
    whenShown(QStringLiteral("ButtonSettings"), [&](QWidget* widget) {
      auto* d = static_cast<ButtonSettingsDialog*>(widget);
      singleMode = d->singleModeOnly();
      // The macro area opens with the macro list; without a macro picked it stays open.
      whenShown(QStringLiteral("ButtonMacroList"),
                [](QWidget* list) { clickAt(list, centre(static_cast<MacroListPopup*>(list)->buttonRect(1))); });
      clickTile(d, d->tileIndex(QStringLiteral("Macro")));
      shortcutShown = d->item(btnitem::MacroEditor).visible;
      EXPECT_EQ(d->item(btnitem::MacroEditor).rect.size(), QSizeF(165, 147));
      clickItem(d, btnitem::MacroEditor);
      clickItem(d, btnitem::Cancel);
    });
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.buttonPoint(c.uiButton));
    EXPECT_TRUE(app::testing::waitUntil([&] { return shortcutShown; }, 3000));
    EXPECT_EQ(singleMode, c.singleMode);
    EXPECT_EQ(editor.count(), 1);
  }
}

// The main window hands the dialog the mouse's free macro memory: with a stored macro that
// leaves 45 bytes, an empty macro (34 bytes) may take a name of 5 characters.
TEST(ButtonSettingsDialog, MainWindowGivesTheMacroNameTheMouseFreeMemory) {
  WindowRig rig("short9");
  MainWindow& w = rig.window();
  device::MacroSlot& big = rig.settings().macroSlots[0];
  big.start = 0x400;  // the Q-KAL10's macro area starts at 0x400
  big.dataAddress = 0x400 + 33;
  big.totalLength = static_cast<uint16_t>(rig.settings().macroAreaEnd - 0x400 - 1 - 45);
  int limit = -1;
  whenShown(QStringLiteral("ButtonSettings"), [&](QWidget* d) {
    limit = static_cast<ButtonSettingsDialog*>(d)->macroNameLimit();
    static_cast<QDialog*>(d)->reject();
  });
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.buttonPoint(5));
  ASSERT_TRUE(app::testing::waitUntil([&] { return limit != -1; }, 3000));
  EXPECT_EQ(limit, 5);
}

TEST(ButtonSettingsDialog, MacroFromAFileIsHandedBackForTheCallerToStore) {
  ButtonSettingsDialog dlg;
  dlg.setMacroRows(macroRows());
  // The button ran a macro in loop mode: the loop item is on when the dialog opens.
  const Outcome o = runDialog(dlg, device::Macro(device::MacroRunMode::Loop, 0x0456), [](ButtonSettingsDialog* d) {
    EXPECT_TRUE(d->item(btnitem::Loop).on);
    EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Macro")));
    whenShown(QStringLiteral("ButtonMacroList"), [](QWidget* w) {
      auto* list = static_cast<MacroListPopup*>(w);
      clickAt(list, centre(list->rowRect(1)));
      clickAt(list, centre(list->buttonRect(2)));
    });
    clickItem(d, btnitem::MacroName);
    clickItem(d, btnitem::Select);
  });
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.result.record, (ButtonRecord{9, 0, 0, 0}));
  EXPECT_EQ(o.result.macroFile, std::filesystem::path("/tmp/Favorite/combo.mf"));
  EXPECT_EQ(o.result.macroName, u"Combo");
}

TEST(ButtonSettingsDialog, MacroTileWithoutAMacroCannotBeAccepted) {
  ButtonSettingsDialog dlg;
  dlg.setMacroRows(macroRows());
  bool stillOpen = false;
  const Outcome o = runDialog(dlg, device::NoFunction(), [&stillOpen](ButtonSettingsDialog* d) {
    // The list is cancelled twice (on the tile and again on Select): nothing to run.
    whenShown(QStringLiteral("ButtonMacroList"),
              [](QWidget* w) { clickAt(w, centre(static_cast<MacroListPopup*>(w)->buttonRect(1))); });
    clickTile(d, d->tileIndex(QStringLiteral("Macro")));
    whenShown(QStringLiteral("ButtonMacroList"),
              [](QWidget* w) { clickAt(w, centre(static_cast<MacroListPopup*>(w)->buttonRect(1))); });
    clickItem(d, btnitem::Select);
    stillOpen = d->isVisible();
    clickItem(d, btnitem::Cancel);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(o.ok);
}

TEST(ButtonSettingsDialog, CancelCloseAndEscapeHandNothingBack) {
  ButtonSettingsDialog dlg;
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    const Outcome o = runDialog(dlg, device::Key(0, 4), [way](ButtonSettingsDialog* d) {
      clickTile(d, d->tileIndex(QStringLiteral("DPI+")));
      EXPECT_EQ(d->record(), (ButtonRecord{12, 0, 0, 0}));
      if (way == 0) clickItem(d, btnitem::Cancel);
      if (way == 1) clickItem(d, btnitem::Close);
      if (way == 2) QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result.record, ButtonRecord{});
  }
}

TEST(ButtonSettingsDialog, OpensOnTheButtonsFunction) {
  ButtonSettingsDialog dlg;
  runDialog(dlg, device::Key(0x12, 0x04), [](ButtonSettingsDialog* d) {
    // Right Ctrl and left Shift: both words, in order.
    EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Keyboard")));
    EXPECT_EQ(d->label(), QStringLiteral("Ctrl + Shift + A"));
    clickItem(d, btnitem::Cancel);
  });
  runDialog(dlg, device::LockXAxis(), [](ButtonSettingsDialog* d) {
    EXPECT_EQ(d->selectedTile(), d->tileIndex(QStringLiteral("Lock X-axis")));
    EXPECT_TRUE(d->item(btnitem::OneTime).on);
    EXPECT_FALSE(d->item(btnitem::MacroName).visible);
    EXPECT_FALSE(d->item(btnitem::MacroEditor).visible);
    clickItem(d, btnitem::Cancel);
  });
}

TEST(ButtonSettingsDialog, TilesSitUnderTheirHeadingsWithoutOverlapping) {
  ButtonSettingsDialog dlg;
  runDialog(dlg, device::NoFunction(), [](ButtonSettingsDialog* d) {
    const auto& tiles = d->tiles();
    ASSERT_EQ(tiles.size(), 6u + 4u + 9u + 1u + 1u + 3u + 5u + 5u + 6u);
    ASSERT_EQ(d->headings().size(), 9u);
    for (size_t i = 0; i < tiles.size(); ++i) {
      const ButtonSettingsDialog::Tile& t = tiles[i];
      SCOPED_TRACE(t.text.toStdString());
      EXPECT_FALSE(t.text.isEmpty());
      const ButtonSettingsDialog::Heading& h = d->headings()[static_cast<size_t>(t.heading)];
      EXPECT_GT(t.rect.top(), h.at.y());
      // The left headings' tiles stay in the left half, the right ones in the right half,
      // and all of them above the panel of the edited button.
      EXPECT_EQ(t.rect.left() < 512, h.at.x() < 512);
      EXPECT_LT(t.rect.right(), h.at.x() < 512 ? 512 : 1000);
      EXPECT_LT(t.rect.bottom(), d->buttonPanel().top());
      for (size_t j = i + 1; j < tiles.size(); ++j)
        EXPECT_FALSE(t.rect.intersects(tiles[j].rect)) << "overlaps " << tiles[j].text.toStdString();
    }
    EXPECT_EQ(tiles[static_cast<size_t>(d->tileIndex(QStringLiteral("DPI+")))].rect.size(), QSizeF(120, 24));
    EXPECT_EQ(tiles[static_cast<size_t>(d->tileIndex(QStringLiteral("DPI loop")))].rect.size(), QSizeF(119, 24));
    EXPECT_EQ(tiles[static_cast<size_t>(d->tileIndex(QStringLiteral("Keyboard")))].rect.size(), QSizeF(124, 24));
    clickItem(d, btnitem::Cancel);
  });
}

TEST(ButtonSettingsDialog, TileDraggedOntoTheButtonIsChosenOnlyPastFivePixels) {
  ButtonSettingsDialog dlg;
  runDialog(dlg, device::NoFunction(), [](ButtonSettingsDialog* d) {
    const int up = d->tileIndex(QStringLiteral("Scroll up"));
    const int down = d->tileIndex(QStringLiteral("Scroll down"));
    const QPoint start = centre(d->tiles()[static_cast<size_t>(up)].rect);
    const QPoint onPanel = centre(d->buttonPanel());
    // 5 pixels and back: still a click on the tile.
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(d, start + QPoint(5, 0));
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, start + QPoint(5, 0));
    EXPECT_EQ(d->selectedTile(), up);
    // A drag of "Scroll down" dropped outside the panel does nothing ...
    const QPoint from = centre(d->tiles()[static_cast<size_t>(down)].rect);
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(d, from + QPoint(0, 6));
    QTest::mouseMove(d, QPoint(1000, 300));
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, QPoint(1000, 300));
    EXPECT_EQ(d->selectedTile(), up);
    // ... and 6 pixels make a drag that chooses the tile when dropped on the button.
    QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(d, from + QPoint(6, 0));
    QTest::mouseMove(d, onPanel);
    QTest::mouseRelease(d, Qt::LeftButton, Qt::NoModifier, onPanel);
    EXPECT_EQ(d->selectedTile(), down);
    EXPECT_EQ(d->record(), device::ScrollDown());
    clickItem(d, btnitem::Cancel);
  });
}

// The tile catalogue as a whole: every tile has a text, a tile with an editor or a picker holds
// a record of its own kind, and no two plain tiles assign the same record (the dialog finds the
// tile of a button's record by it).
TEST(ButtonTiles, EveryTileIsNamedOfItsRoleAndPlainRecordsAreDistinct) {
  using device::ButtonKind;
  const std::pair<TileRole, ButtonKind> roles[] = {{TileRole::Keyboard, ButtonKind::Key},
                                                   {TileRole::Macro, ButtonKind::Macro},
                                                   {TileRole::DpiFirekey, ButtonKind::DpiFirekey},
                                                   {TileRole::FireButton, ButtonKind::FireButton}};
  std::vector<ButtonRecord> plain;
  for (const TileGroup& group : buttonTileGroups()) {
    EXPECT_FALSE(localText(settings::defaultStrings(), group.heading).isEmpty());
    ASSERT_FALSE(group.tiles.empty());
    for (const TileSpec& tile : group.tiles) {
      const QString text = tileText(tile, settings::defaultStrings());
      SCOPED_TRACE(text.toStdString());
      EXPECT_FALSE(text.trimmed().isEmpty());
      const ButtonKind kind = device::DecodeButton(tile.record).kind;
      for (const auto& [role, roleKind] : roles) EXPECT_EQ(tile.role == role, kind == roleKind);
      if (tile.role != TileRole::Plain) continue;
      EXPECT_EQ(std::count(plain.begin(), plain.end(), tile.record), 0);
      plain.push_back(tile.record);
    }
  }
}

}  // namespace
}  // namespace qkal::ui
