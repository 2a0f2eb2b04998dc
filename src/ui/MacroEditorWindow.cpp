// The capture's headers first, with Qt's "emit" keyword switched off around them.
#pragma push_macro("emit")
#undef emit
#include "macro/CaptureInput.h"
#include "platform/input/CaptureChoice.h"
#include "platform/input/InputCapture.h"
#include "platform/input/KeyCodes.h"
#pragma pop_macro("emit")

#include "ui/MacroEditorWindow.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "device/DeviceSettings.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroText.h"
#include "settings/Format.h"
#include "ui/EntryDialog.h"
#include "ui/MacroInstructionList.h"
#include "ui/MacroOptionFlag.h"
#include "ui/OptionPopup.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/PillLabel.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

using settings::StringFamily;

// Layout of the 1024 x 768 editor over background 233: the library panel left, the editor panel
// right, the file buttons in the bottom bar.
constexpr QRect kLibraryRows(34, 124, 292, 462);
constexpr int kLibraryRowHeight = 22;
constexpr QRect kListRect(372, 126, 330, 528);
constexpr int kToolX = 716, kToolWidth = 270, kHalfWidth = 132;
constexpr QRectF kStatusRect(716, 196, 270, 40);
constexpr QRectF kSizeRect(716, 630, 270, 18);
constexpr QRectF kFreeRect(716, 650, 270, 18);
constexpr QRectF kProgressRect(34, 724, 230, 14);
const QColor kCyan(32, 255, 255);
const QColor kBrightRed(239, 35, 35);
const QColor kAmber(255, 190, 70);

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Linux key codes of the keys Qt names, for the window-only capture on a platform that gives no
// native scan code (letters in keyboard order, digits, function keys, a few others).
std::optional<uint16_t> linuxKeyOfQtKey(int key) {
  static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint16_t kRowStart[] = {16, 30, 44};
  for (size_t r = 0; r < 3; ++r) {
    for (const char* c = kRows[r]; *c; ++c)
      if (key == *c) return static_cast<uint16_t>(kRowStart[r] + (c - kRows[r]));
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return static_cast<uint16_t>(2 + key - Qt::Key_1);
  if (key == Qt::Key_0) return 11;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return static_cast<uint16_t>(59 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_F11:
      return 87;
    case Qt::Key_F12:
      return 88;
    case Qt::Key_Escape:
      return 1;
    case Qt::Key_Backspace:
      return 14;
    case Qt::Key_Tab:
      return 15;
    case Qt::Key_Return:
      return 28;
    case Qt::Key_Control:
      return 29;
    case Qt::Key_Shift:
      return 42;
    case Qt::Key_Alt:
      return 56;
    case Qt::Key_Space:
      return 57;
    case Qt::Key_Up:
      return 103;
    case Qt::Key_Left:
      return 105;
    case Qt::Key_Right:
      return 106;
    case Qt::Key_Down:
      return 108;
    case Qt::Key_Delete:
      return 111;
    default:
      return std::nullopt;
  }
}

}  // namespace

MacroEditorWindow::MacroEditorWindow(const settings::StringTable& strings, macro::MacroLibrary* library,
                                     const platform::Clock& clock, QWidget* parent)
    : SkinWindow(art::EditorBackground, QSize(1024, 768), parent),
      strings_(strings),
      library_(library),
      clock_(clock),
      model_(clock),
      list_(new MacroInstructionList(model_, strings, this)),
      nameEdit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("MacroEditor"));
  setWindowFlag(Qt::Window);
  setWindowTitle(text(StringFamily::MacroEditorCap));
  setFocusPolicy(Qt::StrongFocus);
  setCaptionCommand(-1);
  setDeviceConnected(true);  // the editor works on files without a mouse as well

  list_->setGeometry(kListRect);
  connect(list_, &MacroInstructionList::changed, this, [this] { refresh(false); });
  connect(list_, &MacroInstructionList::editRequested, this, &MacroEditorWindow::editItem);

  nameEdit_->setObjectName(QStringLiteral("MacroNameEdit"));
  nameEdit_->setGeometry(536, 82, 230, 28);
  nameEdit_->setMaxLength(static_cast<int>(macro::kMaxTypedMacroName));
  nameEdit_->setPlaceholderText(text(StringFamily::Msg, 24));
  nameEdit_->setToolTip(text(StringFamily::Msg, 23));
  nameEdit_->setStyleSheet(
      QStringLiteral("QLineEdit { background: #0E0F11; color: #FEFEFE; border: 1px solid #4A4F57; border-radius: 6px;"
                     " padding: 0 8px; }"
                     "QLineEdit:focus { border-color: #20FFFF; }"));
  connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString& name) {
    model_.setName(toU16(name));
    refresh(false);
  });

  statusTimer_.setSingleShot(true);
  progressTimer_.setInterval(60);
  connect(&progressTimer_, &QTimer::timeout, this,
          [this] { update(kProgressRect.toAlignedRect().adjusted(-2, -2, 2, 2)); });

  captureFactory_ = [](std::string& error) { return platform::openGlobalInputCapture(platform::systemClock(), error); };

  // "Record intervals" as the button settings dialog sets it.
  connect(&MacroOptionFlag::instance(), &MacroOptionFlag::changed, this, [this](bool on) {
    model_.recorder().options().recordDelays = on;
    refresh(false);
  });

  buildItems();
  installEventFilter(this);
  list_->installEventFilter(this);
  refreshLibrary();
  refresh();
}

MacroEditorWindow::~MacroEditorWindow() { stopCapture(); }

QString MacroEditorWindow::text(StringFamily family, size_t index) const { return localText(strings_, family, index); }

void MacroEditorWindow::buildItems() {
  items().resize(ItemCount);
  auto button = [this](Item index, const QString& label, QRectF rect, int font = 12) -> SkinItem& {
    SkinItem& it = item(index);
    it = SkinItem{};
    it.command = index;
    it.text = label;
    it.imageNormal = art::SmallButton;
    it.imageOn = art::SmallButtonOn;
    it.imageHover = art::SmallButtonOn;
    it.rect = rect;
    it.font = font;
    it.textColour = colours::LightText;
    it.alwaysShown = true;
    return it;
  };
  auto check = [this](Item index, const QString& label, QPointF at) -> SkinItem& {
    SkinItem& it = item(index);
    it = SkinItem{};
    it.kind = SkinItem::CheckBox;
    it.command = index;
    it.text = label;
    it.imageNormal = art::CheckUnticked;
    it.imageOn = art::CheckTicked;
    it.rect = QRectF(at, QSizeF(250, 24));
    it.font = 16;
    it.textColour = colours::LightText;
    it.alwaysShown = true;
    return it;
  };
  auto dialogButton = [this](Item index, const QString& label, qreal x) {
    SkinItem& it = item(index);
    it = SkinItem{};
    it.command = index;
    it.text = label;
    it.imageNormal = art::DialogButton;
    it.imageOn = art::DialogButtonOn;
    it.imageHover = art::DialogButtonHover;
    it.rect = QRectF(x, 710, 170, 45);
    it.font = 16;
    it.textColour = colours::LightText;
    it.alwaysShown = true;
  };

  SkinItem& close = item(Close);
  close = SkinItem{};
  close.command = Close;
  close.imageNormal = art::CloseNormal;
  close.imageHover = art::CloseHover;
  close.rect = QRectF(977, 8, 42, 42);
  close.alwaysShown = true;
  SkinItem& minimise = item(Minimise);
  minimise = SkinItem{};
  minimise.command = Minimise;
  minimise.imageNormal = art::MinimiseNormal;
  minimise.imageHover = art::MinimiseHover;
  minimise.rect = QRectF(930, 8, 42, 42);
  minimise.alwaysShown = true;

  button(Record, text(StringFamily::Button, 18), QRectF(kToolX, 126, kHalfWidth, 30), 16);
  button(Stop, text(StringFamily::Button, 19), QRectF(kToolX + 138, 126, kHalfWidth, 30), 16);
  button(Hotkey, {}, QRectF(kToolX, 162, kToolWidth, 28)).toolTip = text(StringFamily::HotkeyTip);
  button(Mode, {}, QRectF(776, 82, 210, 28), 16).toolTip = localText(strings_, TextId::MacroType);
  button(InsertEvent, text(StringFamily::Msg, 3), QRectF(kToolX, 240, kToolWidth, 28), 3);
  button(InsertDelay, text(StringFamily::Msg, 5), QRectF(kToolX, 272, kToolWidth, 28));
  button(InsertMove, text(StringFamily::Msg, 4), QRectF(kToolX, 304, kToolWidth, 28));
  const qreal right = kToolX + 138;
  button(Delete, text(StringFamily::Button, 25), QRectF(kToolX, 340, kHalfWidth, 28));
  button(Cut, QStringLiteral("Cut"), QRectF(right, 340, kHalfWidth, 28)).toolTip = QStringLiteral("Ctrl+X");
  button(Copy, QStringLiteral("Copy"), QRectF(kToolX, 372, kHalfWidth, 28)).toolTip = QStringLiteral("Ctrl+C");
  button(Paste, QStringLiteral("Paste"), QRectF(right, 372, kHalfWidth, 28)).toolTip = QStringLiteral("Ctrl+V");
  button(Undo, QStringLiteral("Undo"), QRectF(kToolX, 404, kHalfWidth, 28)).toolTip = QStringLiteral("Ctrl+Z");
  button(Redo, QStringLiteral("Redo"), QRectF(right, 404, kHalfWidth, 28)).toolTip = QStringLiteral("Ctrl+Y");
  button(SelectAll, QStringLiteral("Select all"), QRectF(kToolX, 436, kHalfWidth, 28)).toolTip =
      QStringLiteral("Ctrl+A");
  button(Clear, text(StringFamily::Button, 20), QRectF(right, 436, kHalfWidth, 28));

  check(RecordIntervals, text(StringFamily::Button, 21), QPointF(kToolX + 4, 496));
  check(ClickPositions, text(StringFamily::Button, 28), QPointF(kToolX + 4, 524));
  check(CursorTrack, text(StringFamily::Button, 29), QPointF(kToolX + 4, 552));
  check(Track50, text(StringFamily::RecordMove, 0), QPointF(kToolX + 24, 596)).rect.setWidth(110);
  check(Track200, text(StringFamily::RecordMove, 1), QPointF(kToolX + 144, 596)).rect.setWidth(110);

  dialogButton(New, text(StringFamily::Button, 37), 295);
  dialogButton(Load, text(StringFamily::Button, 35), 471);
  dialogButton(Save, text(StringFamily::Button, 36), 648);
  dialogButton(SaveAs, QStringLiteral("Save as"), 824);
  item(New).toolTip = text(StringFamily::ButtonTip, 37);
  item(Load).toolTip = text(StringFamily::ButtonTip, 35);
  item(Save).toolTip = text(StringFamily::ButtonTip, 36);

  button(SaveToLibrary, text(StringFamily::Msg, 2), QRectF(36, 600, 288, 32), 16);
  button(WriteToMouse, QStringLiteral("Write to mouse memory"), QRectF(36, 638, 288, 32), 16);
}

// ---- state to the screen -------------------------------------------------------------------

void MacroEditorWindow::refresh(bool followCursor) {
  const macro::Recorder& rec = model_.recorder();
  const bool idle = rec.idle();
  const auto& opts = rec.options();
  auto set = [this](Item index, auto&& change) {
    SkinItem before = item(index);
    change(item(index));
    const SkinItem& after = item(index);
    if (before.text != after.text || before.on != after.on || before.disabled != after.disabled) repaintItem(index);
    // A button that turns disabled under the pointer loses its hover look.
    if (after.disabled && hoverIndex() == index) setHoverIndex(-1);
  };
  const bool recording = rec.state() == macro::RecorderState::Armed || rec.state() == macro::RecorderState::Recording;
  set(Record, [&](SkinItem& it) { it.on = recording; });
  set(Stop, [&](SkinItem& it) { it.disabled = idle; });
  set(Hotkey, [&](SkinItem& it) {
    it.text = text(StringFamily::Hotkey) + QStringLiteral(": ") + toQString(macro::HotkeyName(opts.hotkey));
    it.disabled = !idle;
  });
  set(Mode, [&](SkinItem& it) {
    it.text = runModeText(strings_, static_cast<int>(model_.mode()) - static_cast<int>(macro::MacroRunMode::OneTime));
    it.disabled = !idle;
  });
  const bool hasItems = model_.count() > 0;
  for (Item i : {InsertEvent, InsertDelay, InsertMove, Paste, Clear, New, Load})
    set(i, [&](SkinItem& it) { it.disabled = !idle; });
  set(Paste, [&](SkinItem& it) { it.disabled = !idle || model_.clipboard().empty(); });
  for (Item i : {Delete, Cut, Copy, SelectAll}) set(i, [&](SkinItem& it) { it.disabled = !idle || !hasItems; });
  set(Undo, [&](SkinItem& it) { it.disabled = !idle || !model_.canUndo(); });
  set(Redo, [&](SkinItem& it) { it.disabled = !idle || !model_.canRedo(); });
  set(Save, [&](SkinItem& it) { it.disabled = !idle || !model_.modified() || storeBusy_; });
  set(SaveAs, [&](SkinItem& it) { it.disabled = !idle; });
  set(SaveToLibrary, [&](SkinItem& it) { it.disabled = !idle || !library_; });
  set(WriteToMouse, [&](SkinItem& it) { it.disabled = !idle || storeBusy_ || !storeRunner_; });
  set(RecordIntervals, [&](SkinItem& it) { it.on = opts.recordDelays; });
  set(ClickPositions, [&](SkinItem& it) { it.on = opts.recordClickPositions; });
  set(CursorTrack, [&](SkinItem& it) { it.on = opts.recordCursorTrack; });
  set(Track50, [&](SkinItem& it) { it.on = opts.trackIntervalMs == macro::kTrackInterval50; });
  set(Track200, [&](SkinItem& it) { it.on = opts.trackIntervalMs != macro::kTrackInterval50; });

  const QString name = toQString(model_.name());
  if (nameEdit_->text() != name) nameEdit_->setText(name);
  nameEdit_->setEnabled(idle);

  QString status = toQString(rec.statusText(strings_));
  if (captureFailed_) status = QStringLiteral("error");
  if (status != statusLine_) {
    statusLine_ = status;
    update(kStatusRect.toAlignedRect());
  }
  listening_->store(!idle);
  update(kSizeRect.toAlignedRect().united(kFreeRect.toAlignedRect()));
  list_->sync(followCursor);
}

void MacroEditorWindow::setHotkey(uint32_t keyCode) {
  model_.recorder().options().hotkey = keyCode;
  refresh(false);
}

void MacroEditorWindow::applyRecorder(const macro::RecorderOutput& out) {
  if (out.newHotkey) emit hotkeyChanged(*out.newHotkey);
  if (out.restartStatusTimer) statusTimer_.start(macro::kStatusTimerMs);
  refresh(true);
}

// ---- painting ------------------------------------------------------------------------------

void MacroEditorWindow::paintFixedArt(QPainter& painter) {
  painter.save();
  painter.setFont(uiFonts()[15]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(QRectF(52, 12, 600, 36), Qt::AlignLeft | Qt::AlignVCenter, text(StringFamily::MacroEditorCap));
  painter.setPen(QPen(kBrightRed, 2));
  painter.drawLine(QPointF(52, 50), QPointF(112, 50));

  painter.setFont(uiFonts()[9]);
  painter.setPen(kCyan);
  painter.drawText(QRectF(42, 84, 280, 22), Qt::AlignLeft | Qt::AlignVCenter, localText(strings_, TextId::MacroList));
  painter.drawText(QRectF(376, 84, 150, 22), Qt::AlignLeft | Qt::AlignVCenter, text(StringFamily::Title, 2));
  painter.drawText(QRectF(kToolX, 470, kToolWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   text(StringFamily::RecordOption));
  painter.setFont(uiFonts()[16]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(QRectF(kToolX + 4, 576, kToolWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   localText(strings_, TextId::RecordMouseMovement));

  paintStatus(painter);
  paintLibrary(painter);

  // Size and free memory.
  painter.setFont(uiFonts()[16]);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(kSizeRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Size: %1 bytes").arg(static_cast<qulonglong>(model_.macroSize())));
  const QString free = toQString(model_.freeMemoryText(strings_));
  painter.setPen(model_.freeMemory() && *model_.freeMemory() < static_cast<int64_t>(model_.macroSize()) ? kBrightRed
                                                                                                        : kCyan);
  painter.drawText(kFreeRect, Qt::AlignLeft | Qt::AlignVCenter,
                   free.isEmpty() ? localText(strings_, TextId::NoDevice) : free);

  // Progress of a device operation.
  if (progress_->active.load() || storeBusy_) {
    QPainterPath frame;
    frame.addRoundedRect(kProgressRect, 6, 6);
    painter.fillPath(frame, QColor(0, 0, 0, 160));
    const double f = std::clamp(progress_->fraction.load(), 0.0, 1.0);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(kProgressRect.topLeft(), QSizeF(kProgressRect.width() * f, kProgressRect.height())), 6,
                       6);
    painter.fillPath(bar, kBrightRed);
  }
  painter.restore();
}

void MacroEditorWindow::paintStatus(QPainter& painter) {
  painter.setFont(uiFonts()[16]);
  QRectF r = kStatusRect;
  if (!statusLine_.isEmpty()) {
    painter.setPen(captureFailed_ ? kBrightRed : kCyan);
    painter.drawText(QRectF(r.x(), r.y(), r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, statusLine_);
    r.setTop(r.top() + 20);
  }
  if (windowOnly_) {
    painter.setFont(uiFonts()[3]);
    painter.setPen(kAmber);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Recording only sees input into the editor on this desktop."));
  }
}

QRect MacroEditorWindow::libraryRect() const { return kLibraryRows; }

int MacroEditorWindow::libraryRowAt(QPoint point) const {
  if (!kLibraryRows.contains(point)) return -1;
  const int row = libraryFirst_ + (point.y() - kLibraryRows.top()) / kLibraryRowHeight;
  return row < static_cast<int>(libraryRows_.size()) ? row : -1;
}

void MacroEditorWindow::paintLibrary(QPainter& painter) {
  painter.save();
  painter.setClipRect(kLibraryRows);
  const int visible = kLibraryRows.height() / kLibraryRowHeight;
  // Depth of each row from its parent chain (the rows come parent first).
  std::map<int32_t, int> depth;
  for (const macro::MacroListItem& node : libraryRows_) {
    const auto parent = depth.find(node.parentId);
    depth[node.id] = parent == depth.end() ? 0 : parent->second + 1;
  }
  for (int i = 0; i < visible && libraryFirst_ + i < static_cast<int>(libraryRows_.size()); ++i) {
    const int row = libraryFirst_ + i;
    const macro::MacroListItem& node = libraryRows_[static_cast<size_t>(row)];
    const QRect r(kLibraryRows.left(), kLibraryRows.top() + i * kLibraryRowHeight, kLibraryRows.width(),
                  kLibraryRowHeight);
    if (row == librarySelected_) painter.fillRect(r, QColor(150, 24, 24));
    const int indent = 8 + 16 * depth[node.id];
    const bool group = node.kind == macro::MacroNodeKind::Group || node.kind == macro::MacroNodeKind::Folder;
    painter.setFont(uiFonts()[group ? 16 : 13]);
    painter.setPen(group ? kCyan : colours::argb(colours::LightText));
    QString label = toQString(node.name.empty() ? node.description : node.name);
    if (node.kind == macro::MacroNodeKind::Folder)
      label = (library_ && library_->isExpanded(macro::ExpandKey(node)) ? QStringLiteral("- ") : QStringLiteral("+ ")) +
              label;
    painter.drawText(r.adjusted(indent, 0, -60, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (node.kind == macro::MacroNodeKind::MacroFile || node.kind == macro::MacroNodeKind::DeviceMacro) {
      painter.setFont(uiFonts()[3]);
      painter.setPen(QColor(150, 156, 164));
      painter.drawText(r.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%1 B").arg(node.size));
    }
  }
  painter.restore();
}

// ---- commands ------------------------------------------------------------------------------

void MacroEditorWindow::onItemClicked(int index) { runCommand(static_cast<Item>(index)); }

void MacroEditorWindow::runCommand(Item index) {
  macro::Recorder& rec = model_.recorder();
  auto& opts = rec.options();
  switch (index) {
    case Close:
      hide();
      return;
    case Minimise:
      showMinimized();
      return;
    case Record:
      startCapture();
      applyRecorder(model_.apply(rec.arm()));
      return;
    case Stop:
      applyRecorder(model_.apply(rec.stop()));
      return;
    case Hotkey:
      startCapture();
      applyRecorder(model_.apply(rec.startHotkeyCapture()));
      return;
    case InsertEvent:
      startCapture();
      applyRecorder(model_.apply(rec.startEventCapture()));
      return;
    case RecordIntervals:
      opts.recordDelays = !opts.recordDelays;
      // The button settings dialog's capture shares the option.
      MacroOptionFlag::instance().publish(opts.recordDelays);
      break;
    case ClickPositions:
      opts.recordClickPositions = !opts.recordClickPositions;
      break;
    case CursorTrack:
      opts.recordCursorTrack = !opts.recordCursorTrack;
      break;
    case Track50:
      opts.trackIntervalMs = macro::kTrackInterval50;
      break;
    case Track200:
      opts.trackIntervalMs = macro::kTrackInterval200;
      break;
    default:
      break;
  }
  if (!rec.idle() && index != RecordIntervals && index != ClickPositions && index != CursorTrack && index != Track50 &&
      index != Track200) {
    refresh(false);
    return;
  }
  switch (index) {
    case Mode:
      model_.cycleMode();
      break;
    case InsertDelay:
      model_.insertDelay();
      break;
    case InsertMove:
      insertMoveDialog();
      break;
    case Delete:
      model_.deleteSelection();
      break;
    case Cut:
      model_.cut();
      break;
    case Copy:
      model_.copy();
      break;
    case Paste:
      model_.paste();
      break;
    case Undo:
      model_.undo();
      break;
    case Redo:
      model_.redo();
      break;
    case SelectAll:
      model_.selectAll();
      break;
    case Clear:
      model_.clear();
      break;
    case New:
      if (offerToSave()) model_.newMacro();
      break;
    case Load:
      if (offerToSave()) openFileDialog();
      break;
    case Save:
      save();
      break;
    case SaveAs:
      saveAsDialog();
      break;
    case SaveToLibrary: {
      const QString name =
          askName(text(StringFamily::Msg, 24), toQString(model_.name()), static_cast<int>(macro::kMaxTypedMacroName));
      if (!name.isNull()) saveToLibrary(name);
      break;
    }
    case WriteToMouse:
      writeToSelectedSlot();
      break;
    default:
      break;
  }
  refresh(true);
}

void MacroEditorWindow::save() {
  const macro::SaveOutcome out = model_.save();
  switch (out.status) {
    case macro::EditorSaveStatus::Saved:
      emit macroFileSaved(QString::fromStdString(model_.filePath().string()));
      if (library_) library_->RefreshMacroEntry(model_.filePath());
      refreshLibrary();
      break;
    case macro::EditorSaveStatus::NotModified:
      break;
    case macro::EditorSaveStatus::NoTarget: {
      const QString name =
          askName(text(StringFamily::Msg, 24), toQString(model_.name()), static_cast<int>(macro::kMaxTypedMacroName));
      if (!name.isNull()) saveToLibrary(name);
      break;
    }
    case macro::EditorSaveStatus::FileFailed:
      showMessage(toQString(macro::MacroFileMessage(out.fileStatus, strings_)));
      break;
    case macro::EditorSaveStatus::SlotWriteDue:
      writeToSlot(out.slotJob->slot);
      break;
  }
  refresh(false);
}

bool MacroEditorWindow::saveAs(const QString& path) {
  const macro::MacroFileStatus status = model_.saveAs(path.toStdString());
  if (status != macro::MacroFileStatus::Ok) {
    showMessage(toQString(macro::MacroFileMessage(status, strings_)));
    return false;
  }
  emit macroFileSaved(path);
  refresh(false);
  return true;
}

bool MacroEditorWindow::saveToLibrary(const QString& name) {
  if (!library_) return false;
  std::filesystem::path written;
  const macro::MacroFileStatus status =
      model_.saveToLibrary(library_->FolderPath(macro::kRootFolderId), toU16(name), macro::CurrentFileTime(), &written);
  if (status != macro::MacroFileStatus::Ok) {
    showMessage(toQString(macro::MacroFileMessage(status, strings_)));
    return false;
  }
  library_->RebuildLibrary();
  refreshLibrary();
  emit macroFileSaved(QString::fromStdString(written.string()));
  refresh(false);
  return true;
}

void MacroEditorWindow::startStoreJob(StoreJob job) {
  if (!storeRunner_ || storeBusy_) return;
  storeBusy_ = true;
  progress_->fraction.store(0.0);
  if (!storeRunner_(std::move(job))) {
    storeBusy_ = false;
    showMessage(localText(strings_, TextId::NoDevice));
  } else {
    progressTimer_.start();
  }
  refresh(false);
}

bool MacroEditorWindow::writeToSlot(int slot) {
  if (!storeRunner_ || storeBusy_) return false;
  macro::SlotWriteJob job = model_.prepareSlotWrite(slot);
  QPointer<MacroEditorWindow> self(this);
  startStoreJob([self, job, progress = progress_](macro::MacroStore& store) {
    const macro::SlotWriteResult result = macro::RunSlotWrite(job, store, *progress);
    QMetaObject::invokeMethod(
        self.data(),
        [self, job, result] {
          if (!self) return;
          self->storeBusy_ = false;
          self->progressTimer_.stop();
          self->model_.finishSlotWrite(job, result);
          self->refresh(false);
          self->update();
          emit self->storeFinished(result.status == macro::StoreStatus::Ok);
          if (result.status != macro::StoreStatus::Ok)
            self->showMessage(toQString(macro::StoreStatusMessage(result.status, self->strings_)));
        },
        Qt::QueuedConnection);
  });
  return storeBusy_;
}

bool MacroEditorWindow::readFromSlot(int slot) {
  if (!storeRunner_ || storeBusy_) return false;
  QPointer<MacroEditorWindow> self(this);
  startStoreJob([self, slot, progress = progress_](macro::MacroStore& store) {
    macro::SlotReadResult result = macro::RunSlotRead(slot, store, *progress);
    const int64_t free = store.freeMemory();
    QMetaObject::invokeMethod(
        self.data(),
        [self, result = std::move(result), free]() mutable {
          if (!self) return;
          self->storeBusy_ = false;
          self->progressTimer_.stop();
          const bool ok = self->model_.finishSlotRead(std::move(result));
          self->model_.setFreeMemory(free);
          self->list_->invalidateAll();
          self->refresh(true);
          self->update();
          emit self->storeFinished(ok);
          if (!ok) self->showMessage(QStringLiteral("error"));
        },
        Qt::QueuedConnection);
  });
  return storeBusy_;
}

void MacroEditorWindow::refreshFreeMemory() {
  if (!storeRunner_) return;
  QPointer<MacroEditorWindow> self(this);
  const bool ran = storeRunner_([self](macro::MacroStore& store) {
    const int64_t free = store.freeMemory();
    QMetaObject::invokeMethod(
        self.data(),
        [self, free] {
          if (!self) return;
          self->model_.setFreeMemory(free);
          self->refresh(false);
        },
        Qt::QueuedConnection);
  });
  if (!ran) {
    model_.setFreeMemory(std::nullopt);
    refresh(false);
  }
}

void MacroEditorWindow::writeToSelectedSlot() {
  if (!library_) return;
  int slot = -1;
  QString slotName;
  if (librarySelected_ >= 0 && librarySelected_ < static_cast<int>(libraryRows_.size())) {
    const macro::MacroListItem& node = libraryRows_[static_cast<size_t>(librarySelected_)];
    if (node.kind == macro::MacroNodeKind::DeviceMacro) {
      slot = node.slot;
      slotName = toQString(node.name);
    }
  }
  if (slot < 0) {
    // A new slot: the first that holds no macro.
    std::set<int> used;
    for (const macro::MacroListItem& node : library_->memoryList())
      if (node.kind == macro::MacroNodeKind::DeviceMacro) used.insert(node.slot);
    for (int s = 0; s < device::kMacroSlotCount && slot < 0; ++s)
      if (!used.count(s)) slot = s;
    if (slot < 0) {
      showMessage(text(StringFamily::Msg, 19));
      return;
    }
  } else if (!askYesNo(toQString(macro::OverwritePrompt(toU16(slotName), strings_)))) {
    return;
  }
  writeToSlot(slot);
}

// ---- opening -------------------------------------------------------------------------------

void MacroEditorWindow::showEditor() {
  show();
  raise();
  activateWindow();
}

bool MacroEditorWindow::openMacro(const QString& path) {
  const macro::MacroFileStatus status = model_.loadFile(path.toStdString());
  if (status != macro::MacroFileStatus::Ok) {
    showMessage(toQString(macro::MacroFileMessage(status, strings_)));
    return false;
  }
  list_->invalidateAll();
  refresh(true);
  showEditor();
  return true;
}

bool MacroEditorWindow::loadFromLibrary(const macro::MacroListItem& node) {
  switch (node.kind) {
    case macro::MacroNodeKind::MacroFile:
      return openMacro(QString::fromStdString(node.path.string()));
    case macro::MacroNodeKind::DeviceMacro:
      showEditor();
      return readFromSlot(node.slot);
    default:
      return false;
  }
}

void MacroEditorWindow::refreshLibrary() {
  libraryRows_ = library_ ? library_->memoryList() : std::vector<macro::MacroListItem>{};
  if (librarySelected_ >= static_cast<int>(libraryRows_.size())) librarySelected_ = -1;
  update(kLibraryRows);
}

void MacroEditorWindow::openFileDialog() {
  const QString start =
      library_ ? QString::fromStdString(library_->FolderPath(macro::kRootFolderId).string()) : QString();
  const QString path =
      QFileDialog::getOpenFileName(this, text(StringFamily::Button, 35), start, QStringLiteral("Macro files (*.mf)"));
  if (!path.isEmpty()) openMacro(path);
}

void MacroEditorWindow::saveAsDialog() {
  QString start = QString::fromStdString(model_.filePath().string());
  if (start.isEmpty() && library_) start = QString::fromStdString(library_->FolderPath(macro::kRootFolderId).string());
  QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save as"), start, QStringLiteral("Macro files (*.mf)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".mf"), Qt::CaseInsensitive)) path += QStringLiteral(".mf");
  saveAs(path);
}

// ---- dialogs -------------------------------------------------------------------------------

bool MacroEditorWindow::offerToSave() {
  if (!model_.modified() || model_.count() == 0) return true;
  const QString question = toQString(settings::formatTemplate(strings_.text(StringFamily::Msg, 22), model_.name()));
  if (askYesNo(question)) save();
  return true;
}

void MacroEditorWindow::showMessage(const QString& message) {
  OptionPopup dlg(strings_, this);
  dlg.setObjectName(QStringLiteral("MessagePopup"));
  dlg.setMessage(message);
  dlg.addButton(localText(strings_, TextId::Ok));
  dlg.exec();
}

bool MacroEditorWindow::askYesNo(const QString& question) {
  EntryDialog dlg(strings_, this);
  dlg.setObjectName(QStringLiteral("QuestionDialog"));
  dlg.setForm(EntryDialog::YesNo);
  dlg.setPrompt(question);
  return dlg.exec() == QDialog::Accepted;
}

QString MacroEditorWindow::askName(const QString& prompt, const QString& initial, int maxLength) {
  EntryDialog dlg(strings_, this);
  dlg.setObjectName(QStringLiteral("NameDialog"));
  dlg.setPrompt(prompt);
  dlg.setInitialText(initial);
  dlg.setMaxLength(maxLength);
  if (dlg.exec() != QDialog::Accepted) return QString();
  return dlg.text().isNull() ? QStringLiteral("") : dlg.text();
}

void MacroEditorWindow::editItem(int row) {
  if (row < 0 || row >= model_.count()) return;
  const macro::MacroItem& item = model_.items()[static_cast<size_t>(row)];
  if (const auto wait = macro::WaitValue(item)) {
    EntryDialog dlg(strings_, this);
    dlg.setObjectName(QStringLiteral("EditWaitDialog"));
    dlg.setForm(EntryDialog::Number);
    dlg.setPrompt(text(StringFamily::CapInput, 3));
    dlg.setInitialText(QString::number(*wait));
    dlg.setMaxLength(5);
    if (dlg.exec() == QDialog::Accepted && dlg.number() >= 0) model_.editWait(row, static_cast<uint32_t>(dlg.number()));
  } else if (const auto move = macro::MoveValueOf(item)) {
    EntryDialog dlg(strings_, this);
    dlg.setObjectName(QStringLiteral("EditMoveDialog"));
    dlg.setForm(EntryDialog::Coordinates);
    dlg.setPrompt(text(StringFamily::CapInput, 3));
    dlg.setCoordinates(move->x, move->y, move->absolute);
    if (dlg.exec() == QDialog::Accepted)
      model_.editMove(row, {dlg.absolute(), static_cast<int16_t>(std::clamp(dlg.x(), -32768, 32767)),
                            static_cast<int16_t>(std::clamp(dlg.y(), -32768, 32767))});
  }
  refresh(false);
}

void MacroEditorWindow::insertMoveDialog() {
  EntryDialog dlg(strings_, this);
  dlg.setObjectName(QStringLiteral("InsertMoveDialog"));
  dlg.setForm(EntryDialog::Coordinates);
  dlg.setPrompt(text(StringFamily::Msg, 4));
  dlg.setCoordinates(0, 0, false);
  if (dlg.exec() == QDialog::Accepted)
    model_.insertMove({dlg.absolute(), static_cast<int16_t>(std::clamp(dlg.x(), -32768, 32767)),
                       static_cast<int16_t>(std::clamp(dlg.y(), -32768, 32767))});
}

// ---- input ---------------------------------------------------------------------------------

void MacroEditorWindow::startCapture() {
  if (capture_ || windowOnly_) return;
  std::string error;
  capture_ = captureFactory_ ? captureFactory_(error) : nullptr;
  if (!capture_) {
    qWarning().noquote() << "macro editor: no global input capture, recording sees only the editor's input:"
                         << QString::fromStdString(error);
    windowOnly_ = true;
    update(kStatusRect.toAlignedRect());
    return;
  }
  QPointer<MacroEditorWindow> self(this);
  auto listening = listening_;
  const bool started = capture_->start([self, listening](const platform::InputEvent& event) {
    if (!listening->load()) return;
    const int64_t arrived = steadyNs();
    QMetaObject::invokeMethod(
        self.data(),
        [self, event, arrived] {
          if (self) self->onCaptured(event, arrived);
        },
        Qt::QueuedConnection);
  });
  if (!started) {
    qWarning().noquote() << "macro editor: the" << QString::fromStdString(capture_->backendName())
                         << "input capture cannot start:" << QString::fromStdString(capture_->error());
    capture_.reset();
    captureFailed_ = true;
    windowOnly_ = true;
    update(kStatusRect.toAlignedRect());
    return;
  }
  windowOnly_ = !capture_->global();
}

void MacroEditorWindow::stopCapture() {
  if (capture_) capture_->stop();
  capture_.reset();
  windowOnly_ = false;
  captureFailed_ = false;
}

bool MacroEditorWindow::captureGlobal() const { return capture_ && capture_->global(); }

bool MacroEditorWindow::overRecordControls(QPoint global) const {
  const QPoint local = mapFromGlobal(global);
  return isVisible() && (items().at(Record).rect.contains(local) || items().at(Stop).rect.contains(local));
}

void MacroEditorWindow::onCaptured(const platform::InputEvent& event, int64_t arrivedNs) {
  if (model_.recorder().idle()) return;
  const bool overControls = event.positionKnown && overRecordControls(QPoint(event.x, event.y));
  const macro::RecorderOutput out = model_.apply(macro::FeedRecorder(model_.recorder(), event, overControls));
  applyRecorder(out);
  lastCaptureToListNs_ = steadyNs() - arrivedNs;
}

bool MacroEditorWindow::feedOwnEvent(QEvent* event) {
  platform::InputEvent e;
  e.timeMs = clock_.nowMs();
  const QPoint cursor = QCursor::pos();
  e.x = cursor.x();
  e.y = cursor.y();
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) return true;
      // The native scan code is the X server's keycode (evdev keymap) on X11 and Wayland.
      std::optional<uint16_t> linuxKey;
      if (key->nativeScanCode() >= platform::kX11KeycodeOffset)
        linuxKey = static_cast<uint16_t>(key->nativeScanCode() - platform::kX11KeycodeOffset);
      else
        linuxKey = linuxKeyOfQtKey(key->key());
      if (!linuxKey) return true;
      const auto made = platform::keyEventFromLinuxKey(*linuxKey, event->type() == QEvent::KeyPress);
      if (!made) return true;
      const int64_t t = e.timeMs;
      e = *made;
      e.timeMs = t;
      e.x = cursor.x();
      e.y = cursor.y();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      e.kind = platform::InputEvent::Kind::Button;
      e.down = event->type() == QEvent::MouseButtonPress;
      switch (mouse->button()) {
        case Qt::LeftButton:
          e.button = platform::MouseButton::Left;
          break;
        case Qt::RightButton:
          e.button = platform::MouseButton::Right;
          break;
        case Qt::MiddleButton:
          e.button = platform::MouseButton::Middle;
          break;
        case Qt::BackButton:
          e.button = platform::MouseButton::Back;
          break;
        case Qt::ForwardButton:
          e.button = platform::MouseButton::Forward;
          break;
        default:
          return false;
      }
      e.x = static_cast<int32_t>(mouse->globalPosition().x());
      e.y = static_cast<int32_t>(mouse->globalPosition().y());
      break;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      e.kind = platform::InputEvent::Kind::Wheel;
      e.wheelDelta = wheel->angleDelta().y();
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      e.kind = platform::InputEvent::Kind::Motion;
      e.x = static_cast<int32_t>(mouse->globalPosition().x());
      e.y = static_cast<int32_t>(mouse->globalPosition().y());
      break;
    }
    default:
      return false;
  }
  const bool controls = e.kind == platform::InputEvent::Kind::Button && overRecordControls(QPoint(e.x, e.y));
  const macro::RecorderOutput out = model_.apply(macro::FeedRecorder(model_.recorder(), e, controls));
  applyRecorder(out);
  // Keys belong to the recording; clicks still operate the editor (Stop, the options).
  return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease || event->type() == QEvent::Wheel;
}

bool MacroEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (windowOnly_ && !model_.recorder().idle()) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::Wheel:
      case QEvent::MouseMove:
        if (feedOwnEvent(event)) return true;
        break;
      default:
        break;
    }
  }
  return SkinWindow::eventFilter(watched, event);
}

void MacroEditorWindow::keyPressEvent(QKeyEvent* event) {
  using macro::EditorKey;
  std::optional<EditorKey> key;
  switch (event->key()) {
    case Qt::Key_Delete:
      key = EditorKey::Delete;
      break;
    case Qt::Key_Up:
      key = EditorKey::Up;
      break;
    case Qt::Key_Down:
      key = EditorKey::Down;
      break;
    case Qt::Key_A:
      key = EditorKey::A;
      break;
    case Qt::Key_C:
      key = EditorKey::C;
      break;
    case Qt::Key_X:
      key = EditorKey::X;
      break;
    case Qt::Key_V:
      key = EditorKey::V;
      break;
    case Qt::Key_Z:
      key = EditorKey::Z;
      break;
    case Qt::Key_Y:
      key = EditorKey::Y;
      break;
    default:
      break;
  }
  if (!key) return SkinWindow::keyPressEvent(event);
  uint8_t mods = 0;
  if (event->modifiers() & Qt::ShiftModifier) mods |= macro::kModShift;
  if (event->modifiers() & Qt::ControlModifier) mods |= macro::kModCtrl;
  if (event->modifiers() & Qt::AltModifier) mods |= macro::kModAlt;
  if (event->modifiers() & Qt::MetaModifier) mods |= macro::kModWin;
  model_.handleKey(*key, mods);
  refresh(true);
}

void MacroEditorWindow::keyReleaseEvent(QKeyEvent* event) { SkinWindow::keyReleaseEvent(event); }

bool MacroEditorWindow::pressOnEmpty(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!kLibraryRows.contains(at)) return SkinWindow::pressOnEmpty(event);
  const int row = libraryRowAt(at);
  if (row < 0) return true;
  librarySelected_ = row;
  update(kLibraryRows);
  const macro::MacroListItem node = libraryRows_[static_cast<size_t>(row)];
  if (node.kind == macro::MacroNodeKind::Folder && library_) {
    library_->toggleExpanded(node);
    refreshLibrary();
  } else if (model_.recorder().idle() && !storeBusy_) {
    loadFromLibrary(node);
  }
  return true;
}

void MacroEditorWindow::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  if (kLibraryRows.contains(at)) {
    const int visible = kLibraryRows.height() / kLibraryRowHeight;
    const int maxFirst = std::max(0, static_cast<int>(libraryRows_.size()) - visible);
    libraryFirst_ = std::clamp(libraryFirst_ - 3 * event->angleDelta().y() / 120, 0, maxFirst);
    update(kLibraryRows);
  }
  event->accept();
}

void MacroEditorWindow::showEvent(QShowEvent* event) {
  SkinWindow::showEvent(event);
  refreshLibrary();
  refreshFreeMemory();
  refresh(false);
}

void MacroEditorWindow::hideEvent(QHideEvent* event) {
  macro::Recorder& rec = model_.recorder();
  if (!rec.idle()) model_.apply(rec.stop());
  stopCapture();
  refresh(false);
  SkinWindow::hideEvent(event);
}

}  // namespace qkal::ui
