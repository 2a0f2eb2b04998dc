// The key-code table's header first, with Qt's "emit" keyword switched off around it (the
// capture interface it includes has a member of that name).
#pragma push_macro("emit")
#undef emit
#include "platform/input/KeyCodes.h"
#pragma pop_macro("emit")

#include "ui/ButtonSettingsDialog.h"

#include <QtCore/QFileInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QFileDialog>

#include <algorithm>
#include <cmath>

#include "device/ButtonFunctions.h"
#include "labels/ButtonText.h"
#include "macro/MacroFile.h"
#include "macro/MacroText.h"
#include "macro/Recorder.h"
#include "ui/ButtonTiles.h"
#include "ui/EntryDialog.h"
#include "ui/KeyboardPopup.h"
#include "ui/MacroListPopup.h"
#include "ui/MacroOptionFlag.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

using device::ButtonRecord;
using settings::StringFamily;

const QColor Cyan(0x9E, 0xF6, 0xF6);
const QColor Red(0xB5, 0x1B, 0x1B);
const QColor BrightRed(0xFE, 0x21, 0x21);

// Layout: headings at x 52 and 534, the tiles of a heading in two columns below it.
constexpr qreal LeftHeadingX = 52, RightHeadingX = 534;
constexpr qreal LeftCol[2] = {122, 308};
constexpr qreal RightCol[2] = {606, 792};
constexpr qreal TileWidth = kTileWidth, TileHeight = 24;
constexpr qreal HeadingHeight = 22, RowPitch = 27, GroupGap = 4;
constexpr qreal TopY = 84;
// The bottom band: the edited button (drop target) on the left, the function's details right.
constexpr QRectF PanelRect(42, 516, 446, 180);
constexpr QRectF DetailRect(526, 516, 456, 180);
// The macro area: the name field and the run modes left, the macro editor shortcut right.
constexpr QSizeF EditorShortcutSize(165, 147);
constexpr qreal MacroAreaWidth = 456 - 18 - 165 - 8 - 10;

constexpr int MacroModeGroup = 1;

bool isMacroFunction(const ButtonRecord& r) {
  return r.function >= device::kFnMacroOneTime && r.function <= device::kFnMacroFirekey;
}
bool runsStoredMacro(const ButtonRecord& r) { return isMacroFunction(r) && r.p3 != device::kTiltMarker; }
// What the on-screen keyboard hands back: a key, modifiers alone, or a consumer key.
bool chosenOnKeyboard(const ButtonRecord& r) {
  return (r.function == device::kFnKeyboard && (r.p1 != 0 || r.p2 != 0)) ||
         (r.function == device::kFnConsumer && (r.p1 != 0 || r.p2 != 0));
}

}  // namespace

ButtonSettingsDialog::ButtonSettingsDialog(const settings::StringTable& strings, QWidget* owner)
    : SkinDialog(art::SettingsBackground, QSize(1024, 768), owner), strings_(strings) {
  setObjectName(QStringLiteral("ButtonSettings"));
  setWindowTitle(localText(strings_, TextId::ButtonSettingsTitle));
  setDeviceConnected(true);
  setCaptionCommand(commandId(ButtonCommand::Cancel));
  // Modal for its owner only: the macro editor, a window of its own, stays usable beside it.
  setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  keyboardPopup_ = new KeyboardPopup(strings_, this);
  keyboardPopup_->setObjectName(QStringLiteral("ButtonKeyboard"));
  macroList_ = new MacroListPopup(strings_, this);
  macroList_->setObjectName(QStringLiteral("ButtonMacroList"));
  buildItems();
  buildMacroItems();
  setAttribute(Qt::WA_AcceptTouchEvents);
  captureClock_.start();
  // The option flag the dialog shares with the macro editor: every change, its own included,
  // is copied here.
  optionFlag_ = MacroOptionFlag::instance().value();
  item(btnitem::RecordIntervals).on = optionFlag_;
  connect(&MacroOptionFlag::instance(), &MacroOptionFlag::changed, this, [this](bool on) {
    optionFlag_ = on;
    item(btnitem::RecordIntervals).on = on;
    update();
  });
}

ButtonSettingsDialog::~ButtonSettingsDialog() = default;

QString ButtonSettingsDialog::text(StringFamily family, int index) const {
  return localText(strings_, family, static_cast<size_t>(index));
}

// ---- set-up --------------------------------------------------------------------------------

void ButtonSettingsDialog::buildItems() {
  items().assign(btnitem::Count, SkinItem{});
  for (SkinItem& it : items()) it.visible = false;
  // A text button: its pictures (normal, pressed, hover), place and font size.
  auto textButton = [this](int index, ButtonCommand command, const QString& label, int normal, int on, int hover,
                           QRectF rect, int font) -> SkinItem& {
    SkinItem& it = item(index);
    it = SkinItem{};
    it.command = commandId(command);
    it.text = label;
    it.imageNormal = normal;
    it.imageOn = on;
    it.imageHover = hover;
    it.rect = rect;
    it.font = font;
    it.textColour = colours::LightText;
    return it;
  };
  auto dialogButton = [&textButton](int index, ButtonCommand command, const QString& label, qreal x) {
    textButton(index, command, label, art::DialogButton, art::DialogButtonOn, art::DialogButtonHover,
               QRectF(x, 710, 170, 45), 16);
  };
  dialogButton(btnitem::Select, ButtonCommand::Accept, localText(strings_, TextId::Select), 824);
  dialogButton(btnitem::Cancel, ButtonCommand::Cancel, localText(strings_, TextId::Cancel), 648);
  dialogButton(btnitem::Default, ButtonCommand::Default, localText(strings_, TextId::Default), 471);
  dialogButton(btnitem::NoFunction, ButtonCommand::NoFunction, localText(strings_, TextId::NoFunction), 295);

  SkinItem& close = item(btnitem::Close);
  close = SkinItem{};
  close.command = commandId(ButtonCommand::Cancel);
  close.imageNormal = art::CloseNormal;
  close.imageHover = art::CloseHover;
  close.rect = QRectF(977, 8, 42, 42);
  close.alwaysShown = true;
  SkinItem& minimise = item(btnitem::Minimise);
  minimise = SkinItem{};
  minimise.command = commandId(ButtonCommand::Minimise);
  minimise.param1 = 12;
  minimise.imageNormal = art::MinimiseNormal;
  minimise.imageHover = art::MinimiseHover;
  minimise.rect = QRectF(930, 8, 42, 42);
  minimise.alwaysShown = true;

  // Macro run modes: a radio group of three small buttons in the detail area.
  const int modes[3] = {device::kFnMacroOneTime, device::kFnMacroLoop, device::kFnMacroFirekey};
  // Each button as wide as its label needs, sharing the width of the macro area.
  const QFontMetricsF metrics(uiFonts()[11]);
  qreal need[3], total = 0;
  for (int m = 0; m < 3; ++m) total += need[m] = metrics.horizontalAdvance(runModeText(strings_, m)) + 14;
  qreal x = DetailRect.x() + 18;
  for (int m = 0; m < 3; ++m) {
    SkinItem& it = item(btnitem::OneTime + m);
    it = SkinItem{};
    it.command = commandId(ButtonCommand::MacroMode);
    it.param1 = modes[m];
    it.radioGroup = MacroModeGroup;
    it.text = runModeText(strings_, m);
    it.imageNormal = art::SmallButton;
    it.imageOn = art::SmallButtonOn;
    it.imageHover = art::SmallButtonOn;
    const qreal w = std::floor(need[m] * (MacroAreaWidth - 8) / total);
    it.rect = QRectF(x, DetailRect.y() + 104, w, 34);
    x += w + 4;
    it.font = 11;
    it.textColour = colours::LightText;
    it.visible = false;
  }
  SkinItem& name = item(btnitem::MacroName);
  name = SkinItem{};
  name.command = commandId(ButtonCommand::PickMacro);
  name.imageNormal = art::SmallButton;
  name.imageOn = art::SmallButtonOn;
  name.imageHover = art::SmallButtonOn;
  name.rect = QRectF(DetailRect.x() + 18, DetailRect.y() + 56, MacroAreaWidth, 34);
  name.alignH = SkinItem::Near;
  name.textOffsetX = 12;
  name.font = 16;
  name.textColour = colours::LightText;
  name.visible = false;

  SkinItem& set = item(btnitem::Set);
  set = SkinItem{};
  set.command = commandId(ButtonCommand::OpenEditor);
  set.text = localText(strings_, TextId::Set);
  set.imageNormal = art::SmallButton;
  set.imageOn = art::SmallButtonOn;
  set.imageHover = art::SmallButtonOn;
  set.rounded = true;
  set.rect = QRectF(DetailRect.right() - 78, DetailRect.y() + 14, 60, 27);
  set.font = 12;
  set.textColour = colours::LightText;
  set.visible = false;

  // The macro editor shortcut: shows the macro editor window.
  SkinItem& editor = item(btnitem::MacroEditor);
  editor = SkinItem{};
  editor.command = commandId(ButtonCommand::ShowMacroEditor);
  editor.imageNormal = art::MacroEditorShortcut;
  editor.imageHover = art::MacroEditorShortcutHover;
  editor.rect =
      QRectF(QPointF(DetailRect.right() - 10 - EditorShortcutSize.width(), DetailRect.y() + 16), EditorShortcutSize);
  editor.visible = false;

  auto editorButton = [&textButton](int index, ButtonCommand command, const QString& label, qreal x) {
    textButton(index, command, label, art::SmallButton, art::SmallButtonOn, art::SmallButtonOn, QRectF(x, 668, 130, 27),
               12)
        .visible = false;
  };
  editorButton(btnitem::EditorSelect, ButtonCommand::EditorKeep, localText(strings_, TextId::Select), 864);
  editorButton(btnitem::EditorCancel, ButtonCommand::EditorRestore, localText(strings_, TextId::Cancel), 724);
}

void ButtonSettingsDialog::buildTiles() {
  tiles_.clear();
  headings_.clear();
  // Places a heading and its tiles (two per row; the narrow DPI tiles three per row).
  auto place = [this](const TileGroup& group, qreal& y) {
    const int headingIndex = static_cast<int>(headings_.size());
    const bool right = group.rightColumn;
    headings_.push_back({localText(strings_, group.heading), QPointF(right ? RightHeadingX : LeftHeadingX, y)});
    y += HeadingHeight;
    const qreal* cols = right ? RightCol : LeftCol;
    qreal x = cols[0];
    int column = 0;  // tiles placed in the current row
    bool lastNarrow = false;
    for (const TileSpec& s : group.tiles) {
      const bool narrow = s.width < kTileWidth;
      if (!narrow) {
        if (column == 2 || lastNarrow) {
          column = 0;
          y += RowPitch;
        }
        x = cols[column];
      } else if (!lastNarrow) {
        if (column > 0) y += RowPitch;
        x = cols[0];
      } else if (x + s.width > cols[1] + TileWidth) {
        x = cols[0];
        y += RowPitch;
      }
      Tile t;
      t.picture = s.picture;
      t.record = s.record;
      t.text = tileText(s, strings_);
      t.role = s.role;
      t.displayClass = s.displayClass;
      t.heading = headingIndex;
      t.rect = QRectF(x, y, s.width, TileHeight);
      tiles_.push_back(t);
      if (narrow) x += s.width + 4;
      column = narrow ? 1 : column + 1;
      lastNarrow = narrow;
    }
    y += RowPitch + GroupGap;
  };
  qreal left = TopY, right = TopY;
  for (const TileGroup& group : buttonTileGroups()) place(group, group.rightColumn ? right : left);
}

void ButtonSettingsDialog::reset(const ButtonRecord& current) {
  buildTiles();
  setCurrentPage(0);
  original_ = current;
  record_ = current;
  result_ = {};
  chosenMacro_.clear();
  chosenMacroFile_.clear();
  selected_ = hoverTile_ = pressTile_ = dragRow_ = -1;
  dragging_ = false;
  editorOpen_ = false;
  macro_.newMacro();
  macroEdited_ = false;
  listTop_ = 0;
  pressRow_ = dropRow_ = -1;
  rowDragging_ = false;
  capture_ = 0;
  macroMessage_.clear();
  showMacroPage(false);
  if (runsStoredMacro(current) && macroName_) chosenMacro_ = macroName_(current);
  preselect();
  // The run mode item that matches the record: loop for 9, firekey for 10, else one time (and
  // always one time on a button that offers no other mode).
  for (int m = 0; m < 3; ++m) item(btnitem::OneTime + m).on = false;
  const int mode = singleModeOnly_                               ? 0
                   : current.function == device::kFnMacroLoop    ? 1
                   : current.function == device::kFnMacroFirekey ? 2
                                                                 : 0;
  item(btnitem::OneTime + mode).on = true;
  syncAreas();
}

void ButtonSettingsDialog::preselect() {
  const device::ButtonFunction f = device::DecodeButton(record_);
  auto byRole = [this](TileRole role) {
    for (size_t i = 0; i < tiles_.size(); ++i) {
      if (tiles_[i].role == role) return static_cast<int>(i);
    }
    return -1;
  };
  switch (f.kind) {
    case device::ButtonKind::Key:
      selected_ = byRole(TileRole::Keyboard);
      return;
    case device::ButtonKind::Macro:
      selected_ = byRole(TileRole::Macro);
      return;
    case device::ButtonKind::DpiFirekey:
      selected_ = byRole(TileRole::DpiFirekey);
      return;
    case device::ButtonKind::FireButton:
      selected_ = byRole(TileRole::FireButton);
      return;
    default:
      break;
  }
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i].role == TileRole::Plain && tiles_[i].record == record_) {
      selected_ = static_cast<int>(i);
      return;
    }
  }
  // Axis locks with a mouse-button mask are still the lock tiles.
  if (f.kind == device::ButtonKind::LockXAxis || f.kind == device::ButtonKind::LockYAxis) {
    const ButtonRecord plain = f.kind == device::ButtonKind::LockXAxis ? device::LockXAxis() : device::LockYAxis();
    for (size_t i = 0; i < tiles_.size(); ++i) {
      if (tiles_[i].record == plain) selected_ = static_cast<int>(i);
    }
  }
  // A consumer key without a tile of its own was chosen on the on-screen keyboard.
  if (selected_ < 0 && record_.function == device::kFnConsumer) selected_ = byRole(TileRole::Keyboard);
}

// The items of the detail area follow the selected tile: the macro area for a macro, the Set
// button for a function with parameters, the editor's buttons while the editor is open.
void ButtonSettingsDialog::syncAreas() {
  const TileRole role = selected_ >= 0 ? tiles_[static_cast<size_t>(selected_)].role : TileRole::Plain;
  const bool macroArea = role == TileRole::Macro;
  for (int m = 0; m < 3; ++m) item(btnitem::OneTime + m).visible = macroArea && (m == 0 || !singleModeOnly_);
  item(btnitem::MacroEditor).visible = macroArea;
  item(btnitem::EditMacro).visible = macroArea && currentPage() != kMacroPage;
  SkinItem& name = item(btnitem::MacroName);
  name.visible = macroArea;
  name.text = chosenMacro_.isEmpty() ? localText(strings_, TextId::EnterNameTip) : chosenMacro_;
  const bool parameters = role == TileRole::DpiFirekey || role == TileRole::FireButton;
  item(btnitem::Set).visible = parameters && !editorOpen_;
  item(btnitem::EditorSelect).visible = editorOpen_;
  item(btnitem::EditorCancel).visible = editorOpen_;
  for (SkinItem& it : items()) it.invalidateRegion();
  update();
}

// ---- choosing ------------------------------------------------------------------------------

void ButtonSettingsDialog::chooseTile(int index) {
  if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
  const Tile& tile = tiles_[static_cast<size_t>(index)];
  if (editorOpen_) closeEditor(true);
  switch (tile.role) {
    case TileRole::Plain:
      record_ = tile.record;
      selected_ = index;
      chosenMacroFile_.clear();
      break;
    case TileRole::Keyboard:
      // The key is taken only when the keyboard closes with OK on a key.
      openKeyboard();
      if (chosenOnKeyboard(record_)) selected_ = index;
      break;
    case TileRole::Macro:
      selected_ = index;
      if (!runsStoredMacro(record_) || (record_.p1 == 0 && record_.p2 == 0 && chosenMacroFile_.empty())) {
        int mode = device::kFnMacroOneTime;
        for (int m = 0; m < 3; ++m) {
          if (item(btnitem::OneTime + m).on) mode = item(btnitem::OneTime + m).param1;
        }
        record_ = {static_cast<uint8_t>(mode), 0, 0, 0};
        chosenMacro_.clear();
        syncAreas();
        pickMacro();
      }
      break;
    case TileRole::DpiFirekey: {
      const device::ButtonFunction f = device::DecodeButton(original_);
      record_ = f.kind == device::ButtonKind::DpiFirekey ? original_ : tile.record;
      selected_ = index;
      chosenMacroFile_.clear();
      syncAreas();
      openEditor();
      break;
    }
    case TileRole::FireButton:
      record_ = original_.function == device::kFnFireButton ? original_ : tile.record;
      selected_ = index;
      chosenMacroFile_.clear();
      syncAreas();
      openEditor();
      break;
  }
  syncAreas();
}

void ButtonSettingsDialog::openKeyboard() {
  const bool isKey = record_.function == device::kFnKeyboard;
  const bool isConsumer = record_.function == device::kFnConsumer;
  KeyboardPopup& keys = *keyboardPopup_;
  keys.setTitle(localText(strings_, TextId::KeyboardTitle));
  keys.setLayout(keyboard_, isKey ? record_.p1 : 0, isKey ? record_.p2 : 0,
                 isConsumer ? static_cast<uint16_t>(record_.p1 | (record_.p2 << 8)) : 0);
  keys.addCancelOk();
  if (keys.exec() != Accepted || keys.clickedButton() != 2) return;
  if (keys.keyConsumer() != 0) {
    // A key of the consumer row: a consumer-control function.
    record_ = device::ConsumerKey(keys.keyConsumer());
  } else if (keys.keyCode() != 0 || keys.keyModifiers() != 0) {
    // The key and its modifiers, or modifiers alone (a lone Shift is a key function too).
    record_ = device::Key(keys.keyModifiers(), keys.keyCode());
  } else {
    return;
  }
  chosenMacroFile_.clear();
}

void ButtonSettingsDialog::pickMacro() {
  MacroListPopup& list = *macroList_;
  list.setTitle(localText(strings_, TextId::MacroListTitle));
  list.setRows(macroRows_, localText(strings_, TextId::EndOfList));
  list.addCancelOk();
  if (list.exec() != Accepted || list.clickedButton() != 2 || list.selection() < 0) return;
  const int32_t id = list.selection();
  const auto row =
      std::find_if(macroRows_.begin(), macroRows_.end(), [id](const macro::MacroListItem& r) { return r.id == id; });
  if (row == macroRows_.end()) return;
  const uint8_t mode =
      isMacroFunction(record_) && !singleModeOnly_ ? record_.function : static_cast<uint8_t>(device::kFnMacroOneTime);
  if (row->kind == macro::MacroNodeKind::DeviceMacro) {
    record_ = {mode, row->op1, row->op2, 0};
    chosenMacroFile_.clear();
  } else if (row->kind == macro::MacroNodeKind::MacroFile && !row->path.empty()) {
    record_ = {mode, 0, 0, 0};
    chosenMacroFile_ = row->path;
  } else {
    return;
  }
  chosenMacro_ = toQString(row->name);
  syncAreas();
}

void ButtonSettingsDialog::openEditor() {
  const bool fire = record_.function == device::kFnFireButton;
  const bool firekey = record_.function == device::kFnDpiFirekey;
  if (!fire && !firekey) return;
  for (int i = 0; i < 2; ++i) {
    SliderRow& row = rows_[static_cast<size_t>(i)];
    row = SliderRow{};
    row.type = SliderRow::Number;
    row.track = QRectF(DetailRect.x() + 130, DetailRect.y() + 64 + i * 44, 230, 11);
    row.labelRect = QRectF(DetailRect.x() + 18, DetailRect.y() + 54 + i * 44, 110, 30);
    row.font = 12;
  }
  savedA_ = fire ? record_.p2 : record_.p1;
  savedB_ = fire ? record_.p3 : record_.p2;
  if (firekey) {
    // Steps of 50 DPI; a locked axis (0xFF) starts the slider at the lowest step.
    for (int i = 0; i < 2; ++i) {
      SliderRow& row = rows_[static_cast<size_t>(i)];
      row.label = i == 0 ? QStringLiteral("X") : QStringLiteral("Y");
      row.minimum = 1;
      row.maximum = maxDpiStep_;
      row.step = 50;
      const int v = i == 0 ? savedA_ : savedB_;
      row.value = std::clamp(v, 1, maxDpiStep_);
    }
  } else {
    rows_[0].label = text(StringFamily::Type, device::kFnFireButton);
    rows_[0].minimum = 1;
    rows_[0].maximum = 100;
    rows_[0].step = 10;
    rows_[0].value = std::clamp(savedA_, 1, 100);
    rows_[1].label = QStringLiteral("x");
    rows_[1].minimum = 0;
    rows_[1].maximum = 50;
    rows_[1].value = std::clamp(savedB_, 0, 50);
  }
  editorOpen_ = true;
  applyEditorRows();
  syncAreas();
}

void ButtonSettingsDialog::applyEditorRows() {
  if (!editorOpen_) return;
  const auto a = static_cast<uint8_t>(rows_[0].value), b = static_cast<uint8_t>(rows_[1].value);
  if (record_.function == device::kFnDpiFirekey) {
    record_.p1 = a;
    record_.p2 = b;
  } else if (record_.function == device::kFnFireButton) {
    record_.p2 = a;
    record_.p3 = b;
  }
  update();
}

void ButtonSettingsDialog::closeEditor(bool keep) {
  if (!editorOpen_) return;
  if (!keep) {
    rows_[0].value = savedA_;
    rows_[1].value = savedB_;
    applyEditorRows();
  }
  editorOpen_ = false;
  dragRow_ = -1;
  syncAreas();
}

// ---- items ---------------------------------------------------------------------------------

void ButtonSettingsDialog::onItemClicked(int index) {
  if (index < 0) return;
  // A radio item turns on and the others of its group off before its command runs (the dialog
  // has no check boxes).
  applyClickState(items(), index);
  const SkinItem& it = item(index);
  switch (static_cast<ButtonCommand>(it.command)) {
    case ButtonCommand::Accept:
      if (editorOpen_) closeEditor(true);
      // A macro tile without a chosen macro has nothing to run: it stays open.
      if (runsStoredMacro(record_) && record_.p1 == 0 && record_.p2 == 0 && chosenMacroFile_.empty()) {
        pickMacro();
        return;
      }
      finish(true);
      break;
    case ButtonCommand::Cancel:
      finish(false);
      break;
    case ButtonCommand::Default:
      record_ = device::DefaultFunction();
      chosenMacroFile_.clear();
      finish(true);
      break;
    case ButtonCommand::NoFunction:
      record_ = device::NoFunction();
      chosenMacroFile_.clear();
      finish(true);
      break;
    case ButtonCommand::Minimise:
      if (it.param1 == 12) showMinimized();
      break;
    case ButtonCommand::MacroMode:
      if (runsStoredMacro(record_) && (!singleModeOnly_ || it.param1 == device::kFnMacroOneTime))
        record_.function = static_cast<uint8_t>(it.param1);
      update();
      break;
    case ButtonCommand::ShowMacroEditor:
      emit macroEditorRequested();
      break;
    case ButtonCommand::OpenEditor:
      openEditor();
      break;
    case ButtonCommand::PickMacro:
      pickMacro();
      break;
    case ButtonCommand::EditorKeep:
      closeEditor(true);
      break;
    case ButtonCommand::EditorRestore:
      closeEditor(false);
      break;
    case ButtonCommand::MacroPage:
      showMacroPage(true);
      break;
    case ButtonCommand::TilePage:
      showMacroPage(false);
      break;
    case ButtonCommand::ClearMacro:
      capture_ = 0;
      if (macro_.count() > 0) {
        macro_.clear();
        macroEdited_ = true;
      }
      listTop_ = 0;
      update();
      break;
    case ButtonCommand::ShareOption:
      MacroOptionFlag::instance().publish(optionFlag_);
      break;
    case ButtonCommand::RenameMacro:
      renameMacro();
      break;
    case ButtonCommand::OpenMacroFile:
      openMacroFile();
      break;
    case ButtonCommand::SaveMacroFile:
      saveMacroFile();
      break;
    case ButtonCommand::InsertInstruction:
      insertInstruction(it.param1);
      break;
    case ButtonCommand::OptionFlag:
      // The box was toggled by the click: the dialog's flag follows it and goes to the editor.
      optionFlag_ = it.on;
      MacroOptionFlag::instance().publish(optionFlag_);
      break;
    case ButtonCommand::ChooseOption:
      delayMs_ = it.param1;
      update();
      break;
    default:
      break;
  }
}

// ---- show and close ------------------------------------------------------------------------

void ButtonSettingsDialog::setButton(const ButtonRecord& current, const QString& buttonName) {
  current_ = current;
  buttonName_ = buttonName;
}

void ButtonSettingsDialog::prepareToShow() {
  reset(current_);
  if (QWidget* owner = parentWidget()) move(owner->window()->frameGeometry().topLeft());
}

void ButtonSettingsDialog::finish(bool ok) { done(ok ? Accepted : Rejected); }

void ButtonSettingsDialog::done(int result) {
  if (!isVisible()) return;
  // An open keyboard or macro list closes first, as Cancel.
  keyboardPopup_->reject();
  macroList_->reject();
  const bool ok = result == Accepted;
  capture_ = 0;
  // A macro made or changed on the macro page is handed back as a file, which the caller stores
  // in a free slot of the mouse like a macro file picked from the library.
  const bool macroTile = selected_ >= 0 && tiles_[static_cast<size_t>(selected_)].role == TileRole::Macro;
  if (ok && macroTile && macroEdited_ && macro_.count() > 0 && runsStoredMacro(record_)) {
    macroDir_ = std::make_unique<QTemporaryDir>();
    const std::filesystem::path file = std::filesystem::path(macroDir_->path().toStdString()) / "macro.mf";
    const std::u16string name = macro_.name().empty() ? std::u16string(u"Macro") : macro_.name();
    if (macroDir_->isValid() &&
        macro::SaveMacroFile(file, name, record_.function, macro_.items()) == macro::MacroFileStatus::Ok) {
      chosenMacroFile_ = file;
      chosenMacro_ = toQString(name);
      record_.p1 = record_.p2 = record_.p3 = 0;
    }
  }
  if (ok) {
    if (singleModeOnly_ && runsStoredMacro(record_)) record_.function = device::kFnMacroOneTime;
    result_.record = record_;
    result_.macroFile = chosenMacroFile_;
    result_.macroName = chosenMacroFile_.empty() ? std::u16string() : toU16(chosenMacro_);
  } else {
    result_ = {};
  }
  editorOpen_ = false;
  pressTile_ = -1;
  dragging_ = false;
  SkinDialog::done(result);
}

void ButtonSettingsDialog::keyPressEvent(QKeyEvent* event) {
  if (currentPage() == kMacroPage) {
    if (capture_ == 1 && !event->isAutoRepeat()) {
      keyDownMs_ = captureClock_.elapsed();
      return;  // the key goes in when it is released
    }
    switch (event->key()) {
      case Qt::Key_Delete:
        if (macro_.deleteSelection()) macroEdited_ = true;
        update();
        return;
      case Qt::Key_Up:
      case Qt::Key_Down:
        macro_.moveCursor(event->key() == Qt::Key_Up ? -1 : 1);
        if (macro_.cursor() < listTop_) scrollMacroList(macro_.cursor());
        if (macro_.cursor() >= listTop_ + static_cast<int>(macroListRect().height()) / kMacroRowHeight)
          scrollMacroList(macro_.cursor() - static_cast<int>(macroListRect().height()) / kMacroRowHeight + 1);
        update();
        return;
      default:
        break;
    }
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      finish(false);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      onItemClicked(btnitem::Select);
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Left: {
      // The arrows walk through the tiles without parameters (the others open their editors).
      const int step = event->key() == Qt::Key_Down || event->key() == Qt::Key_Right ? 1 : -1;
      const int n = static_cast<int>(tiles_.size());
      for (int i = 1; i <= n; ++i) {
        const int next = ((selected_ < 0 ? (step > 0 ? -1 : 0) : selected_) + step * i + n) % n;
        if (tiles_[static_cast<size_t>(next)].role == TileRole::Plain) {
          chooseTile(next);
          break;
        }
      }
      return;
    }
    default:
      break;
  }
  SkinDialog::keyPressEvent(event);
}

// ---- pointer -------------------------------------------------------------------------------

int ButtonSettingsDialog::tileIndex(const QString& name) const {
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i].text == name) return static_cast<int>(i);
  }
  return -1;
}

int ButtonSettingsDialog::tileAt(QPointF point) const {
  if (currentPage() == kMacroPage) return -1;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i].rect.contains(point)) return static_cast<int>(i);
  }
  return -1;
}

QRectF ButtonSettingsDialog::buttonPanel() const { return PanelRect; }

bool ButtonSettingsDialog::pressOnEmpty(QMouseEvent* event) {
  const QPointF p = event->position();
  if (currentPage() == kMacroPage && macroListPress(p, event->modifiers() & Qt::ShiftModifier)) return true;
  if (editorOpen_) {
    for (int i = 0; i < 2; ++i) {
      if (rows_[static_cast<size_t>(i)].grabs(p)) {
        dragRow_ = i;
        rows_[static_cast<size_t>(i)].value = rows_[static_cast<size_t>(i)].valueAt(p.x());
        applyEditorRows();
        return true;
      }
    }
  }
  const int tile = tileAt(p);
  if (tile >= 0) {
    pressTile_ = tile;
    pressAt_ = dragAt_ = p;
    dragging_ = false;
    return true;
  }
  // Only the title band drags the window.
  if (p.y() < 56) return SkinDialog::pressOnEmpty(event);
  return true;
}

void ButtonSettingsDialog::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (pressRow_ >= 0) {
    // An entry becomes a drag only past the threshold; the drop row follows the pointer.
    if (!rowDragging_ &&
        (std::abs(p.x() - rowPressAt_.x()) > kDragThreshold || std::abs(p.y() - rowPressAt_.y()) > kDragThreshold))
      rowDragging_ = true;
    if (rowDragging_) {
      dropRow_ = macroListRect().contains(p) ? std::min(macroRowAt(p), macro_.count()) : -1;
      update();
    }
    return;
  }
  if (dragRow_ >= 0) {
    rows_[static_cast<size_t>(dragRow_)].value = rows_[static_cast<size_t>(dragRow_)].valueAt(p.x());
    applyEditorRows();
    return;
  }
  if (pressTile_ >= 0) {
    if (!dragging_ &&
        (std::abs(p.x() - pressAt_.x()) > kDragThreshold || std::abs(p.y() - pressAt_.y()) > kDragThreshold))
      dragging_ = true;
    dragAt_ = p;
    if (dragging_) update();
    return;
  }
  const int tile = tileAt(p);
  if (tile != hoverTile_) {
    hoverTile_ = tile;
    update();
  }
  SkinDialog::mouseMoveEvent(event);
}

void ButtonSettingsDialog::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (event->button() == Qt::LeftButton && pressRow_ >= 0) {
    const int from = pressRow_;
    const int drop = dropRow_;
    const bool dragged = rowDragging_;
    pressRow_ = dropRow_ = -1;
    rowDragging_ = false;
    // Dropped outside the list: nothing moves.
    if (dragged && drop >= 0 && macro_.dragMove(from, drop)) macroEdited_ = true;
    update();
    return;
  }
  if (event->button() == Qt::LeftButton && dragRow_ >= 0) {
    dragRow_ = -1;
    return;
  }
  if (event->button() == Qt::LeftButton && pressTile_ >= 0) {
    const int tile = pressTile_;
    const bool dragged = dragging_;
    pressTile_ = -1;
    dragging_ = false;
    update();
    // A click chooses the tile; a drag chooses it only when dropped on the button's panel.
    if (dragged ? PanelRect.contains(p) : tileAt(p) == tile) chooseTile(tile);
    return;
  }
  SkinDialog::mouseReleaseEvent(event);
}

// ---- painting ------------------------------------------------------------------------------

QString ButtonSettingsDialog::label() const {
  QString shown = toQString(labels::ButtonText(record_, strings_));
  if (runsStoredMacro(record_) && !chosenMacro_.isEmpty()) shown = shown.trimmed() + QLatin1Char(' ') + chosenMacro_;
  return shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

void ButtonSettingsDialog::paintTile(QPainter& painter, const Tile& tile, bool selected, bool hovered,
                                     QPointF offset) const {
  const QRectF r = tile.rect.translated(offset);
  QPainterPath path;
  addRoundedRectPath(path, r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1, 5);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  if (selected) {
    fill.setColorAt(0, QColor(0xD6, 0x2A, 0x2A));
    fill.setColorAt(1, QColor(0x8E, 0x15, 0x15));
  } else {
    fill.setColorAt(0, hovered ? QColor(0x3B, 0x40, 0x46) : QColor(0x2A, 0x2E, 0x33));
    fill.setColorAt(1, hovered ? QColor(0x2A, 0x2E, 0x33) : QColor(0x17, 0x19, 0x1C));
  }
  painter.fillPath(path, fill);
  painter.setPen(QPen(selected ? BrightRed : hovered ? Cyan : colours::argb(colours::OutlineNormal), 1));
  painter.drawPath(path);
  // The function's picture as a small icon at the left end.
  const QImage picture = skinImage(tile.picture);
  const QRectF icon(r.x() + 3, r.y() + 2, r.height() - 4, r.height() - 4);
  if (!picture.isNull()) painter.drawImage(icon, picture);
  painter.setFont(uiFonts()[12]);
  painter.setPen(selected ? QColor(Qt::white) : colours::argb(colours::LightText));
  const QRectF textBox(icon.right() + 6, r.y(), r.right() - icon.right() - 10, r.height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(tile.text, Qt::ElideRight, static_cast<int>(textBox.width())));
}

void ButtonSettingsDialog::paintFixedArt(QPainter& painter) {
  painter.save();
  painter.setFont(uiFonts()[15]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(QRectF(52, 12, 600, 36), Qt::AlignLeft | Qt::AlignVCenter,
                   localText(strings_, TextId::ButtonSettingsTitle));
  painter.setPen(QPen(BrightRed, 2));
  painter.drawLine(QPointF(52, 50), QPointF(112, 50));

  if (currentPage() == kMacroPage) {
    paintMacroPage(painter);
    paintButtonPanel(painter);
    paintDetail(painter);
    painter.restore();
    return;
  }
  painter.setFont(uiFonts()[9]);
  for (const Heading& h : headings_) {
    painter.setPen(Cyan);
    painter.drawText(QRectF(h.at.x(), h.at.y(), 400, HeadingHeight - 2), Qt::AlignLeft | Qt::AlignVCenter, h.text);
  }
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const int index = static_cast<int>(i);
    paintTile(painter, tiles_[i], index == selected_, index == hoverTile_ || index == pressTile_);
  }
  paintButtonPanel(painter);
  paintDetail(painter);
  painter.restore();
}

void ButtonSettingsDialog::paintButtonPanel(QPainter& painter) {
  const bool target = dragging_ && PanelRect.contains(dragAt_);
  QPainterPath frame;
  addRoundedRectPath(frame, PanelRect.x(), PanelRect.y(), PanelRect.width(), PanelRect.height(), 10);
  painter.fillPath(frame, QColor(0, 0, 0, 120));
  painter.setPen(QPen(target ? Cyan : QColor(255, 255, 255, 50), target ? 2 : 1));
  painter.drawPath(frame);
  const QRectF picture(PanelRect.x() + 18, PanelRect.y() + 46, 120, 120);
  const int pictureNo = selected_ >= 0                              ? tiles_[static_cast<size_t>(selected_)].picture
                        : record_.function == device::kFnNoFunction ? art::NoFunction
                                                                    : 0;
  if (pictureNo != 0) {
    const QImage image = skinImage(pictureNo);
    if (!image.isNull()) painter.drawImage(picture, image);
  }
  painter.setFont(uiFonts()[16]);
  painter.setPen(Cyan);
  painter.drawText(QRectF(PanelRect.x() + 18, PanelRect.y() + 10, PanelRect.width() - 36, 28),
                   Qt::AlignLeft | Qt::AlignVCenter, buttonName_);
  painter.setFont(uiFonts()[4]);
  painter.setPen(colours::argb(colours::LightText));
  const QRectF labelBox(picture.right() + 18, picture.y(), PanelRect.right() - picture.right() - 36, 120);
  painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, label());
}

void ButtonSettingsDialog::paintDetail(QPainter& painter) {
  QPainterPath frame;
  addRoundedRectPath(frame, DetailRect.x(), DetailRect.y(), DetailRect.width(), DetailRect.height(), 10);
  painter.fillPath(frame, QColor(0, 0, 0, 120));
  painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
  painter.drawPath(frame);
  if (selected_ < 0) return;
  const Tile& tile = tiles_[static_cast<size_t>(selected_)];
  painter.setFont(uiFonts()[9]);
  painter.setPen(Cyan);
  painter.drawText(QRectF(DetailRect.x() + 18, DetailRect.y() + 12, 300, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   tile.text);
  painter.setFont(uiFonts()[12]);
  painter.setPen(colours::argb(colours::LightText));
  const QRectF body(DetailRect.x() + 18, DetailRect.y() + 52, DetailRect.width() - 36, 40);
  if (tile.role == TileRole::Keyboard) {
    painter.setFont(uiFonts()[4]);
    painter.drawText(body, Qt::AlignLeft | Qt::AlignVCenter, label());
  } else if (tile.role != TileRole::Macro && !editorOpen_) {
    painter.drawText(body, Qt::AlignLeft | Qt::AlignVCenter, label());
  }
  if (editorOpen_) {
    for (const SliderRow& row : rows_) paintSliderRow(painter, row, false);
  }
}

void ButtonSettingsDialog::paintContent(QPainter& painter) {
  if (!dragging_ || pressTile_ < 0) return;
  painter.save();
  painter.setOpacity(0.8);
  const Tile& tile = tiles_[static_cast<size_t>(pressTile_)];
  paintTile(painter, tile, true, false, dragAt_ - pressAt_);
  painter.restore();
}

// A tile's tip: its function and how it is chosen.
QString ButtonSettingsDialog::toolTipAt(QPointF point) const {
  if (QString own = SkinDialog::toolTipAt(point); !own.isEmpty()) return own;
  const int tile = tileAt(point);
  if (tile < 0) return {};
  const Tile& t = tiles_[static_cast<size_t>(tile)];
  const QString name = QString(t.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
  switch (t.role) {
    case TileRole::Keyboard:
      return name + QStringLiteral("\nClick to pick a key on the on-screen keyboard");
    case TileRole::Macro:
      return name + QStringLiteral("\nClick to pick a macro");
    case TileRole::DpiFirekey:
    case TileRole::FireButton:
      return name + QStringLiteral("\nClick to set its values");
    case TileRole::Plain:
      break;
  }
  return name + QStringLiteral("\nClick, or drag it onto the button, to choose it; Select assigns it");
}

// ---- the macro page -----------------------------------------------------------------------

namespace {
// The page's list on the left of the tile area, its tools on the right.
constexpr QRectF MacroListArea(52, 92, 560, 400);
constexpr qreal ToolX = 640, ToolW = 166, ToolH = 34, ToolGap = 8;
}  // namespace

QRectF ButtonSettingsDialog::macroListRect() const { return MacroListArea; }

QRectF ButtonSettingsDialog::macroRowRect(int row) const {
  return QRectF(MacroListArea.left(), MacroListArea.top() + (row - listTop_) * kMacroRowHeight, MacroListArea.width(),
                kMacroRowHeight);
}

int ButtonSettingsDialog::macroRowAt(QPointF p) const {
  if (p.y() < MacroListArea.top()) return listTop_;
  return listTop_ + static_cast<int>((p.y() - MacroListArea.top()) / kMacroRowHeight);
}

void ButtonSettingsDialog::scrollMacroList(int firstRow) {
  // The rows are the items and "-- End --"; the last row may come up to the top.
  listTop_ = std::clamp(firstRow, 0, std::max(0, macro_.count()));
  update();
}

void ButtonSettingsDialog::buildMacroItems() {
  auto tool = [this](int index, ButtonCommand command, int param, const QString& label, int column, int row) {
    SkinItem& it = item(index);
    it = SkinItem{};
    it.command = commandId(command);
    it.param1 = param;
    it.text = label;
    it.imageNormal = art::SmallButton;
    it.imageOn = art::SmallButtonOn;
    it.imageHover = art::SmallButtonOn;
    it.rect = QRectF(ToolX + column * (ToolW + ToolGap), MacroListArea.top() + row * (ToolH + ToolGap), ToolW, ToolH);
    it.font = 12;
    it.textColour = colours::LightText;
    it.page = kMacroPage;
    return &it;
  };
  const auto msg = [this](int i) { return text(StringFamily::Msg, i); };
  const auto button = [this](int i) { return text(StringFamily::Button, i); };
  tool(btnitem::InsertDelay, ButtonCommand::InsertInstruction, 0, QStringLiteral("Insert delay"), 0, 0)->toolTip =
      msg(5);
  tool(btnitem::InsertKey, ButtonCommand::InsertInstruction, 1, QStringLiteral("Insert key"), 1, 0)->toolTip =
      msg(3) + QStringLiteral(": press the key next");
  tool(btnitem::InsertMouse, ButtonCommand::InsertInstruction, 2, QStringLiteral("Insert mouse"), 0, 1)->toolTip =
      msg(3) + QStringLiteral(": click a mouse button in this window next");
  tool(btnitem::InsertMove, ButtonCommand::InsertInstruction, 3, QStringLiteral("Insert move"), 1, 1)->toolTip = msg(4);
  tool(btnitem::ClearList, ButtonCommand::ClearMacro, 0, button(20), 0, 3);
  tool(btnitem::Rename, ButtonCommand::RenameMacro, 0, button(14), 1, 3)->toolTip = msg(23);
  tool(btnitem::OpenFile, ButtonCommand::OpenMacroFile, 0, button(12), 0, 4)->toolTip =
      text(StringFamily::ButtonTip, 35);
  tool(btnitem::SaveFile, ButtonCommand::SaveMacroFile, 0, button(13), 1, 4)->toolTip =
      text(StringFamily::ButtonTip, 36);
  tool(btnitem::Back, ButtonCommand::TilePage, 0, QStringLiteral("Functions"), 1, 8)->toolTip =
      QStringLiteral("Back to the function tiles (the macro stays)");
  // The wait "Insert delay" puts in: a radio group of three.
  const int delays[3] = {10, 50, 100};
  for (int d = 0; d < 3; ++d) {
    SkinItem* it = tool(btnitem::Delay10 + d, ButtonCommand::ChooseOption, delays[d],
                        QStringLiteral("%1 ms").arg(delays[d]), 0, 2);
    it->rect = QRectF(ToolX + d * ((2 * ToolW + ToolGap - 2 * ToolGap) / 3 + ToolGap), it->rect.y(),
                      (2 * ToolW + ToolGap - 2 * ToolGap) / 3, ToolH);
    it->radioGroup = 2;
    it->on = d == 0;
  }
  SkinItem& box = item(btnitem::RecordIntervals);
  box = SkinItem{};
  box.kind = SkinItem::CheckBox;
  box.command = commandId(ButtonCommand::OptionFlag);
  box.imageNormal = art::CheckUnticked;
  box.imageOn = art::CheckTicked;
  box.rect = QRectF(ToolX, MacroListArea.top() + 5 * (ToolH + ToolGap) + 6, 24, 24);
  box.text = button(21);
  box.textColour = colours::LightText;
  box.page = kMacroPage;
  box.toolTip = QStringLiteral("A captured key keeps the time it was held as a wait (shared with the macro editor)");
  // The macro area's way to the page.
  SkinItem& edit = item(btnitem::EditMacro);
  edit = SkinItem{};
  edit.command = commandId(ButtonCommand::MacroPage);
  edit.text = QStringLiteral("Edit");
  edit.imageNormal = art::SmallButton;
  edit.imageOn = art::SmallButtonOn;
  edit.imageHover = art::SmallButtonOn;
  edit.rect = QRectF(DetailRect.x() + 18, DetailRect.y() + 142, 90, 30);
  edit.font = 12;
  edit.textColour = colours::LightText;
  edit.visible = false;
  edit.toolTip = QStringLiteral("Edit the macro here: its instructions, name and files");
}

void ButtonSettingsDialog::showMacroPage(bool show) {
  capture_ = 0;
  if (show && !macroEdited_ && macro_.count() == 0 && !chosenMacroFile_.empty()) {
    // The macro file chosen from the library is the starting point.
    if (macro_.loadFile(chosenMacroFile_) != macro::MacroFileStatus::Ok) macro_.newMacro();
  }
  setCurrentPage(show ? kMacroPage : 0);
  syncAreas();
}

void ButtonSettingsDialog::insertInstruction(int kind) {
  capture_ = 0;
  switch (kind) {
    case 0:
      if (macro_.insertAtCursor(macro::WaitItem(static_cast<uint32_t>(delayMs_)))) macroEdited_ = true;
      break;
    case 1:
    case 2:
      // The next key, or the next mouse button pressed in this window, is the instruction.
      capture_ = kind;
      setFocus();
      macroMessage_ = kind == 1 ? QStringLiteral("Press a key...") : QStringLiteral("Click a mouse button...");
      break;
    case 3: {
      EntryDialog dlg(strings_, this);
      dlg.setObjectName(QStringLiteral("MoveEntry"));
      dlg.setForm(EntryDialog::Coordinates);
      dlg.setPrompt(text(StringFamily::Msg, 4));
      dlg.setCoordinates(0, 0, false);
      if (dlg.exec() == Accepted &&
          macro_.insertMove({dlg.absolute(), static_cast<int16_t>(std::clamp(dlg.x(), -32768, 32767)),
                             static_cast<int16_t>(std::clamp(dlg.y(), -32768, 32767))}))
        macroEdited_ = true;
      break;
    }
    default:
      break;
  }
  update();
}

void ButtonSettingsDialog::keyReleaseEvent(QKeyEvent* event) {
  if (currentPage() != kMacroPage || capture_ != 1 || event->isAutoRepeat()) {
    SkinDialog::keyReleaseEvent(event);
    return;
  }
  // The key's scan code (the X11 and Wayland key code is the Linux one + 8) through the key
  // tables to its usage: a press, the time it was held when "Record intervals" is on, a release.
  const auto scan = platform::scanCodeFromX11Keycode(event->nativeScanCode());
  macro::KeyEvent key;
  if (scan) {
    key.scanCode = scan->scanCode;
    key.prefix = static_cast<macro::ScanPrefix>(scan->prefix);
    key.virtualKey = scan->virtualKey;
  }
  const uint8_t usage = scan ? macro::KeyUsageOf(key) : 0;
  capture_ = 0;
  if (usage == 0) {
    macroMessage_ = QStringLiteral("That key cannot be stored in a macro");
    update();
    return;
  }
  std::vector<macro::MacroItem> items{macro::MakeMacroItem({macro::kOpKeyPress, usage})};
  if (optionFlag_) {
    const auto held = static_cast<uint32_t>(std::clamp<int64_t>(captureClock_.elapsed() - keyDownMs_, 1, 0xFFFF));
    items.push_back(macro::WaitItem(held));
  }
  items.push_back(macro::MakeMacroItem({macro::kOpKeyRelease, usage}));
  if (macro_.insertAtCursor(items)) macroEdited_ = true;
  macroMessage_.clear();
  update();
}

bool ButtonSettingsDialog::macroListPress(QPointF p, bool shift) {
  if (capture_ == 2) return false;  // handled by the capture
  if (!MacroListArea.contains(p)) return false;
  const int row = std::min(macroRowAt(p), macro_.count());
  macro_.click(row, shift);
  setFocus();
  pressRow_ = row < macro_.count() ? row : -1;
  rowPressAt_ = p;
  rowDragging_ = false;
  dropRow_ = -1;
  update();
  return true;
}

void ButtonSettingsDialog::wheelEvent(QWheelEvent* event) {
  if (currentPage() == kMacroPage && MacroListArea.contains(event->position())) {
    const int rows = listWheel_.rows(event->angleDelta().y(), macro_.count() + 1);
    scrollMacroList(listTop_ - rows);
    event->accept();
    return;
  }
  SkinDialog::wheelEvent(event);
}

bool ButtonSettingsDialog::event(QEvent* e) {
  // A mouse button pressed while "Insert mouse" waits for one becomes the instruction.
  if (e->type() == QEvent::MouseButtonPress && currentPage() == kMacroPage && capture_ == 2) {
    const auto* m = static_cast<QMouseEvent*>(e);
    uint8_t bit = 0;
    switch (m->button()) {
      case Qt::LeftButton:
        bit = macro::kMacroButtonLeft;
        break;
      case Qt::RightButton:
        bit = macro::kMacroButtonRight;
        break;
      case Qt::MiddleButton:
        bit = macro::kMacroButtonMiddle;
        break;
      case Qt::BackButton:
        bit = macro::kMacroButtonB4;
        break;
      case Qt::ForwardButton:
        bit = macro::kMacroButtonB5;
        break;
      default:
        break;
    }
    if (bit != 0) {
      capture_ = 0;
      const macro::MacroItem items[] = {macro::MakeMacroItem({static_cast<uint8_t>(macro::kOpButtonPress | bit)}),
                                        macro::MakeMacroItem({static_cast<uint8_t>(macro::kOpButtonRelease | bit)})};
      if (macro_.insertAtCursor(items)) macroEdited_ = true;
      macroMessage_.clear();
      update();
      return true;
    }
  }
  // A finger on the list drags it: the first row follows the finger's vertical movement.
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* t = static_cast<QTouchEvent*>(e);
      if (currentPage() != kMacroPage || t->points().isEmpty() || macro_.count() < 1) break;
      const QPointF at = t->points().first().position();
      if (e->type() == QEvent::TouchBegin) {
        touching_ = MacroListArea.contains(at);
        touchStartY_ = at.y();
        touchStartTop_ = listTop_;
      } else if (touching_) {
        scrollMacroList(touchStartTop_ - static_cast<int>((at.y() - touchStartY_) / kMacroRowHeight));
      }
      if (e->type() == QEvent::TouchEnd) touching_ = false;
      e->accept();
      return true;
    }
    default:
      break;
  }
  return SkinDialog::event(e);
}

int ButtonSettingsDialog::macroNameLimit() const {
  if (!macroMemoryFree_) return static_cast<int>(macro::kMaxTypedMacroName);
  const int64_t free = *macroMemoryFree_ - static_cast<int64_t>(macro_.macroSize());
  return macro::MacroNameLimit(macro_.name().size(), free);
}

void ButtonSettingsDialog::renameMacro() {
  capture_ = 0;
  const int limit = macroNameLimit();
  if (limit <= 0) return;
  EntryDialog dlg(strings_, this);
  dlg.setObjectName(QStringLiteral("MacroNameEntry"));
  dlg.setForm(EntryDialog::Text);
  dlg.setPrompt(text(StringFamily::Msg, 24));
  dlg.setInitialText(toQString(macro_.name()));
  dlg.setMaxLength(limit);
  if (dlg.exec() != Accepted) return;
  macro_.setName(toU16(dlg.text()).substr(0, static_cast<size_t>(limit)));
  macroEdited_ = true;
  update();
}

QString ButtonSettingsDialog::chooseFile(bool save, const QString& proposed) {
  if (fileChooser_) return fileChooser_(save, proposed);
  const QString filter = QStringLiteral("Macro File (*.mf)");
  if (!save) return QFileDialog::getOpenFileName(this, text(StringFamily::ButtonTip, 35), QString(), filter);
  QFileDialog dlg(this, text(StringFamily::ButtonTip, 36), proposed, filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QStringLiteral("mf"));
  dlg.selectFile(proposed);
  return dlg.exec() == Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

void ButtonSettingsDialog::openMacroFile() {
  capture_ = 0;
  const QString path = chooseFile(false, {});
  if (path.isEmpty()) return;
  // The dialog's own files carry the run mode in one byte; the other files of the program in
  // four. Either opens.
  macro::MacroFileData data;
  const std::filesystem::path file = path.toStdString();
  macro::MacroFileStatus st = macro::LoadMacroFile(file, data, macro::ModeField::Dword);
  if (st == macro::MacroFileStatus::Truncated || st == macro::MacroFileStatus::InvalidFormat) {
    macro::MacroFileData byteForm;
    if (macro::LoadMacroFile(file, byteForm, macro::ModeField::Byte) == macro::MacroFileStatus::Ok) {
      data = std::move(byteForm);
      st = macro::MacroFileStatus::Ok;
    }
  }
  if (st != macro::MacroFileStatus::Ok) {
    const std::u16string message = macro::MacroFileMessage(st, strings_);
    macroMessage_ = message.empty() ? QString::fromLatin1(macro::describe(st).data()) : toQString(message);
    update();
    return;
  }
  macro_.replaceMacro(data.header.name, data.header.runMode(), std::move(data.items), file, std::nullopt);
  macroEdited_ = true;
  listTop_ = 0;
  // The file's run mode becomes the button's, where the button offers it.
  const int mode = static_cast<int>(data.header.mode);
  if (runsStoredMacro(record_) && mode >= device::kFnMacroOneTime && mode <= device::kFnMacroFirekey &&
      (!singleModeOnly_ || mode == device::kFnMacroOneTime)) {
    record_.function = static_cast<uint8_t>(mode);
    for (int m = 0; m < 3; ++m) item(btnitem::OneTime + m).on = item(btnitem::OneTime + m).param1 == mode;
  }
  macroMessage_ = QFileInfo(path).fileName();
  update();
}

void ButtonSettingsDialog::saveMacroFile() {
  capture_ = 0;
  const QString proposed = toQString(macro::ButtonDialogFileName(macro::Today())) + QStringLiteral(".mf");
  QString path = chooseFile(true, proposed);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".mf"), Qt::CaseInsensitive)) path += QStringLiteral(".mf");
  // Written as every macro file of the program, so the library and the editor read it too.
  const int mode = runsStoredMacro(record_) ? static_cast<int>(record_.function) : int{device::kFnMacroOneTime};
  const macro::MacroFileStatus st = macro::SaveMacroFile(path.toStdString(), macro_.name(), mode, macro_.items());
  macroMessage_ =
      st == macro::MacroFileStatus::Ok ? QFileInfo(path).fileName() : QString::fromLatin1(macro::describe(st).data());
  update();
}

void ButtonSettingsDialog::paintMacroPage(QPainter& painter) {
  painter.setFont(uiFonts()[9]);
  painter.setPen(Cyan);
  const QString name = macro_.name().empty() ? text(StringFamily::ButtonTip, 14) : toQString(macro_.name());
  painter.drawText(QRectF(LeftHeadingX, 60, 560, 28), Qt::AlignLeft | Qt::AlignVCenter, name);
  painter.setFont(uiFonts()[12]);
  painter.setPen(colours::argb(colours::MissingNormal));
  painter.drawText(QRectF(MacroListArea.right() - 260, 60, 260, 28), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 bytes").arg(macro_.macroSize()));
  QPainterPath frame;
  addRoundedRectPath(frame, MacroListArea.x() - 2, MacroListArea.y() - 2, MacroListArea.width() + 4,
                     MacroListArea.height() + 4, 8);
  painter.fillPath(frame, QColor(0x10, 0x12, 0x15, 230));
  painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
  painter.drawPath(frame);
  painter.save();
  painter.setClipRect(MacroListArea);
  const int visible = static_cast<int>(MacroListArea.height()) / kMacroRowHeight + 1;
  const auto items = macro_.items();
  const auto sel = macro_.selectedItems();
  for (int row = listTop_; row <= std::min(macro_.count(), listTop_ + visible); ++row) {
    const QRectF r = macroRowRect(row);
    const bool selected = sel && row >= sel->first && row <= sel->second;
    if (selected) {
      painter.fillRect(r.adjusted(2, 1, -2, -1), QColor(0xB5, 0x1B, 0x1B, 200));
    } else if (row == macro_.cursor()) {
      painter.fillRect(r.adjusted(2, 1, -2, -1), QColor(255, 255, 255, 30));
    }
    painter.setFont(uiFonts()[12]);
    if (row == macro_.count()) {
      painter.setPen(colours::argb(colours::MissingNormal));
      painter.drawText(r, Qt::AlignCenter, QStringLiteral("-- End --"));
      continue;
    }
    painter.setPen(colours::argb(colours::MissingNormal));
    painter.drawText(QRectF(r.x() + 6, r.y(), 44, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(row + 1));
    painter.setPen(selected ? QColor(Qt::white) : colours::argb(colours::LightText));
    painter.drawText(QRectF(r.x() + 64, r.y(), r.width() - 70, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     toQString(macro::MacroItemText(items[static_cast<size_t>(row)], strings_)));
  }
  if (rowDragging_ && dropRow_ >= 0) {
    const qreal y = macroRowRect(dropRow_).top();
    painter.setPen(QPen(BrightRed, 2));
    painter.drawLine(QPointF(MacroListArea.left() + 4, y), QPointF(MacroListArea.right() - 4, y));
  }
  painter.restore();
  // Under the list: what a capture waits for, or the last file's name or failure.
  painter.setFont(uiFonts()[12]);
  painter.setPen(capture_ != 0 ? Cyan : colours::argb(colours::MissingNormal));
  painter.drawText(QRectF(MacroListArea.left(), MacroListArea.bottom() + 4, MacroListArea.width(), 22),
                   Qt::AlignLeft | Qt::AlignVCenter, macroMessage_);
}

}  // namespace qkal::ui
