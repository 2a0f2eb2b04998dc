#include "ui/MacroListWindow.h"

#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <unordered_map>

#include "macro/MacroLibrary.h"
#include "ui/EntryDialog.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/skin/ArtCatalog.h"
#include "ui/skin/PillLabel.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

using macro::MacroListButton;
using macro::MacroListItem;
using macro::MacroNodeKind;

constexpr int RowH = macro::kMacroListRowHeight;
constexpr QRectF ListRect(20, 64, MacroListWindow::kWidth - 40, MacroListWindow::kVisibleRows* RowH);
constexpr qreal ButtonsY = MacroListWindow::kHeight - 62;
constexpr qreal ButtonW = 136, ButtonH = 42;
constexpr int BarWidth = 8;

const QColor Cyan(0x9E, 0xF6, 0xF6);
const QColor BrightRed(0xFE, 0x21, 0x21);

// Items: the close button and the three text buttons.
enum Item : int { CloseItem, LoadItem, CancelItem, DeleteItem, ItemCount };
enum Command : int { CloseCommand = 1, ButtonCommand };

bool dragRunning = false;

}  // namespace

MacroListWindow::MacroListWindow(macro::MacroLibrary& library, const settings::StringTable& strings, QWidget* owner)
    : SkinWindow(art::SettingsBackground, QSize(kWidth, kHeight), owner),
      library_(library),
      strings_(strings),
      model_({}, static_cast<int>(ListRect.height())) {
  setObjectName(QStringLiteral("MacroList"));
  setWindowTitle(localText(strings_, TextId::MacroListTitle));
  setDeviceConnected(true);
  setCaptionCommand(CloseCommand);
  setFocusPolicy(Qt::StrongFocus);
  setRoundedShape(10);
  model_.attachLibrary(&library_);
  rows_ = [this] { return library_.memoryList(); };
  confirm_ = [this](const QString& question) {
    EntryDialog dlg(strings_, this);
    dlg.setObjectName(QStringLiteral("QuestionDialog"));
    dlg.setForm(EntryDialog::YesNo);
    dlg.setPrompt(question);
    return dlg.exec() == QDialog::Accepted;
  };
  clock_.start();
  buildItems();
  reload();
}

MacroListWindow::~MacroListWindow() = default;

void MacroListWindow::buildItems() {
  items().assign(ItemCount, SkinItem{});
  SkinItem& close = item(CloseItem);
  close.command = CloseCommand;
  close.imageNormal = art::CloseNormal;
  close.imageHover = art::CloseHover;
  close.rect = QRectF(kWidth - 52, 10, 42, 42);
  close.alwaysShown = true;
  close.toolTip = QStringLiteral("Close the macro list");
  const QString labels[3] = {localText(strings_, settings::StringFamily::Button, 27),
                             localText(strings_, TextId::Cancel),
                             localText(strings_, settings::StringFamily::Button, 25)};
  const QString tips[3] = {QStringLiteral("Open the selected macro in the macro editor"),
                           QStringLiteral("Close the macro list"),
                           QStringLiteral("Delete the selected macro file of the Favorite folder")};
  for (int b = 0; b < 3; ++b) {
    SkinItem& it = item(LoadItem + b);
    it.command = ButtonCommand;
    it.param1 = b;
    it.text = labels[b];
    it.toolTip = tips[b];
    it.imageNormal = art::SmallButton;
    it.imageOn = art::SmallButtonOn;
    it.imageHover = art::SmallButtonOn;
    it.rect = buttonRect(static_cast<MacroListButton>(b));
    it.font = 16;
    it.textColour = colours::LightText;
  }
}

QRectF MacroListWindow::listArea() const { return ListRect; }

QRectF MacroListWindow::buttonRect(MacroListButton button) const {
  // Load at the left, Delete at the right, Cancel between them.
  const int column = button == MacroListButton::Load ? 0 : button == MacroListButton::Cancel ? 1 : 2;
  const qreal gap = (ListRect.width() - 3 * ButtonW) / 2;
  return QRectF(ListRect.left() + column * (ButtonW + gap), ButtonsY, ButtonW, ButtonH);
}

QRectF MacroListWindow::rowRect(int row) const {
  return QRectF(ListRect.left(), ListRect.top() + row * RowH - model_.scrollOffset(), ListRect.width() - BarWidth - 4,
                RowH);
}

QPointF MacroListWindow::listPoint(QPointF p) const { return p - ListRect.topLeft(); }

bool MacroListWindow::dragInProgress() { return dragRunning; }

void MacroListWindow::setRowSource(RowSource source) {
  rows_ = source ? std::move(source) : RowSource([this] { return library_.memoryList(); });
  reload();
}

void MacroListWindow::reload() {
  model_.setList(rows_());
  update();
}

void MacroListWindow::showWindow() {
  reload();
  if (!isVisible()) {
    // Beside the main window's right edge where the screen has room, else over its right part,
    // where it hides neither the mouse picture nor the button list.
    if (QWidget* owner = parentWidget()) {
      const QRect frame = owner->window()->frameGeometry();
      const QScreen* screen = owner->window()->screen();
      const QRect room = screen ? screen->availableGeometry() : QRect();
      const int outside = frame.right() + 8;
      move(room.isValid() && outside + kWidth <= room.right() ? outside : frame.right() - kWidth - 20,
           frame.top() + 60);
    }
  }
  show();
  raise();
  activateWindow();
  setFocus();
}

// ---- drag data -----------------------------------------------------------------------------

std::unique_ptr<QMimeData> MacroListWindow::dragData(const MacroListItem& node) {
  auto data = std::make_unique<QMimeData>();
  const auto mode = static_cast<uint8_t>(node.mode >= 8 && node.mode <= 10 ? node.mode : 8);
  if (node.kind == MacroNodeKind::DeviceMacro) {
    const char record[4] = {static_cast<char>(mode), static_cast<char>(node.op1), static_cast<char>(node.op2), 0};
    data->setData(QString::fromLatin1(MainWindow::kButtonRecordMime), QByteArray(record, 4));
  } else if (node.kind == MacroNodeKind::MacroFile && !node.path.empty()) {
    const QString path = QString::fromStdString(node.path.string());
    data->setData(QString::fromLatin1(MainWindow::kMacroFileMime), path.toUtf8());
    const char record[4] = {static_cast<char>(mode), 0, 0, 0};
    data->setData(QString::fromLatin1(MainWindow::kButtonRecordMime), QByteArray(record, 4));
    data->setUrls({QUrl::fromLocalFile(path)});
  } else {
    return nullptr;
  }
  data->setText(toQString(node.name));
  return data;
}

void MacroListWindow::startDrag(const MacroListItem& node) {
  std::unique_ptr<QMimeData> data = dragData(node);
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  // The dragged row's name as a small pill under the pointer.
  const QString name = toQString(node.name);
  const QFontMetricsF metrics(uiFonts()[12]);
  const QSize size(static_cast<int>(metrics.horizontalAdvance(name)) + 28, 28);
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xB5, 0x1B, 0x1B, 220));
    painter.setPen(QPen(BrightRed, 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 8, 8);
    painter.setFont(uiFonts()[12]);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, name);
  }
  drag->setPixmap(picture);
  drag->setHotSpot(QPoint(14, size.height() / 2));
  dragRunning = true;
  dragged_ = node;
  drag->exec(Qt::CopyAction);
  dragRunning = false;
  dragged_.reset();
  listPress_ = false;
  model_.pointerUp();
  update();
}

void MacroListWindow::acceptDropsOn(QWidget* target, std::function<void(const MacroListItem&)> open) {
  if (dropTarget_) dropTarget_->removeEventFilter(this);
  dropTarget_ = target;
  openDropped_ = std::move(open);
  if (!target) return;
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool MacroListWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != dropTarget_ || !dropTarget_) return SkinWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Only this list's own drags: the node travels beside the drag's data.
      auto* e = static_cast<QDropEvent*>(event);
      if (!dragged_ || e->source() != this) return false;
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!dragged_ || e->source() != this) return false;
      e->acceptProposedAction();
      const MacroListItem node = *dragged_;
      if (openDropped_) openDropped_(node);
      return true;
    }
    default:
      return SkinWindow::eventFilter(watched, event);
  }
}

// ---- actions -------------------------------------------------------------------------------

void MacroListWindow::handle(const macro::MacroListAction& action) {
  using Kind = macro::MacroListActionKind;
  switch (action.kind) {
    case Kind::ToggleFolder:
      if (action.node) library_.toggleExpanded(*action.node);
      reload();
      emit libraryChanged();
      break;
    case Kind::Picked:
      if (action.node) emit macroOpened(*action.node);
      break;
    case Kind::Cancelled:
      hide();
      break;
    case Kind::Deleted:
      reload();
      emit libraryChanged();
      break;
    case Kind::DeleteFailed:
      update();
      break;
    case Kind::StartDrag:
      if (action.node) startDrag(*action.node);
      break;
    case Kind::None:
      break;
  }
}

void MacroListWindow::deleteSelected() {
  const int row = model_.selected();
  if (model_.deleteDisabled() || row < 0 || row >= model_.count()) return;
  const MacroListItem& node = model_.list()[static_cast<size_t>(row)];
  // Only the user's macro files are deleted here; the model refuses anything outside the
  // Favorite tree.
  if (node.kind != MacroNodeKind::MacroFile || node.path.empty()) return;
  if (confirm_ && !confirm_(toQString(macro::DeletePromptText(node, strings_)))) return;
  handle(model_.deleteSelected());
}

void MacroListWindow::onItemClicked(int index) {
  const SkinItem& it = item(index);
  if (it.command == CloseCommand) {
    hide();
    return;
  }
  if (it.command != ButtonCommand) return;
  const auto button = static_cast<MacroListButton>(it.param1);
  if (button == MacroListButton::Delete) {
    deleteSelected();
    return;
  }
  model_.pressButton(button);
  handle(model_.releaseButton(button));
}

// ---- pointer and keys ----------------------------------------------------------------------

bool MacroListWindow::pressOnEmpty(QMouseEvent* event) {
  const QPointF p = event->position();
  if (!ListRect.contains(p)) return SkinWindow::pressOnEmpty(event);
  setFocus();
  const QPointF l = listPoint(p);
  const int row = model_.rowAt(static_cast<int>(l.y()));
  listPress_ = true;
  model_.pointerDown(row, static_cast<int>(l.x()), static_cast<int>(l.y()));
  if (row >= 0) handle(model_.clickRow(row));
  update();
  return true;
}

void MacroListWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF l = listPoint(event->position());
  if (listPress_ && (event->buttons() & Qt::LeftButton)) {
    handle(model_.pointerMove(static_cast<int>(l.x()), static_cast<int>(l.y()), dragInProgress()));
    return;
  }
  const int hover = ListRect.contains(event->position()) ? model_.rowAt(static_cast<int>(l.y())) : -1;
  if (hover != model_.hover()) {
    model_.setHover(hover);
    update(ListRect.toAlignedRect());
  }
  SkinWindow::mouseMoveEvent(event);
}

void MacroListWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && listPress_) {
    listPress_ = false;
    model_.pointerUp();
  }
  SkinWindow::mouseReleaseEvent(event);
}

void MacroListWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (event->button() == Qt::LeftButton && ListRect.contains(p)) {
    const int row = model_.rowAt(static_cast<int>(listPoint(p).y()));
    handle(model_.doubleClickRow(row));
    return;
  }
  SkinWindow::mouseDoubleClickEvent(event);
}

void MacroListWindow::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0 && model_.wheel(delta, clock_.elapsed()) != 0) update();
  event->accept();
}

void MacroListWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      model_.moveSelection(-1);
      break;
    case Qt::Key_Down:
      model_.moveSelection(1);
      break;
    case Qt::Key_Delete:
      deleteSelected();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      handle(model_.pick());
      break;
    case Qt::Key_Escape:
      hide();
      break;
    default:
      SkinWindow::keyPressEvent(event);
      return;
  }
  update();
}

// ---- painting ------------------------------------------------------------------------------

int MacroListWindow::depthOf(int row) const {
  // A row sits one level below the nearest row above it whose id is its parent.
  const auto& list = model_.list();
  int depth = 0;
  int32_t parent = list[static_cast<size_t>(row)].parentId;
  for (int i = row - 1; i >= 0; --i) {
    if (list[static_cast<size_t>(i)].id == parent && macro::IsFolderNode(list[static_cast<size_t>(i)])) {
      ++depth;
      parent = list[static_cast<size_t>(i)].parentId;
    }
  }
  return depth;
}

void MacroListWindow::paintFixedArt(QPainter& painter) {
  painter.save();
  drawPillLabel(painter, localText(strings_, TextId::MacroListTitle), QRectF(20, 16, 200, 34), 10, 8, 1, 1033);
  // The hint under the list, or why the last delete failed.
  painter.setFont(uiFonts()[12]);
  painter.setPen(colours::argb(colours::MissingNormal));
  const QRectF hint(ListRect.left(), ListRect.bottom() + 8, ListRect.width(), ButtonsY - ListRect.bottom() - 14);
  painter.drawText(hint, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   localText(strings_, settings::StringFamily::Msg, 8));
  painter.restore();
}

void MacroListWindow::paintContent(QPainter& painter) {
  painter.save();
  QPainterPath frame;
  addRoundedRectPath(frame, ListRect.x() - 1, ListRect.y() - 1, ListRect.width() + 2, ListRect.height() + 2, 8);
  painter.fillPath(frame, QColor(0x10, 0x12, 0x15, 230));
  painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
  painter.drawPath(frame);
  painter.setClipRect(ListRect);

  const auto& list = model_.list();
  const int first = model_.scrollOffset() / RowH;
  const int last = std::min(model_.count() - 1, (model_.scrollOffset() + static_cast<int>(ListRect.height())) / RowH);
  for (int row = first; row <= last; ++row) {
    const MacroListItem& node = list[static_cast<size_t>(row)];
    const QRectF r = rowRect(row);
    const qreal indent = 8 + depthOf(row) * 20;
    const bool selected = row == model_.selected();
    if (node.kind == MacroNodeKind::Group) {
      // "Macro list (PC)" and "Mouse memory": pill captions across the row.
      drawPillLabel(painter, toQString(node.name), r.adjusted(indent, 5, -6, -5), 8, 8, selected ? 1 : 3, 1033);
      continue;
    }
    if (selected) {
      QPainterPath band;
      addRoundedRectPath(band, r.x() + 3, r.y() + 2, r.width() - 6, r.height() - 4, 6);
      painter.fillPath(band, QColor(0xB5, 0x1B, 0x1B, 200));
    } else if (row == model_.hover()) {
      painter.fillRect(r.adjusted(3, 2, -3, -2), QColor(255, 255, 255, 24));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
    painter.drawLine(QPointF(r.left() + 6, r.bottom() - 0.5), QPointF(r.right() - 6, r.bottom() - 0.5));
    qreal x = r.left() + indent;
    if (node.kind == MacroNodeKind::Folder) {
      const bool open = library_.isExpanded(macro::ExpandKey(node));
      const QPointF c(x + 6, r.center().y());
      QPolygonF arrow;
      if (open)
        arrow << c + QPointF(-5, -3) << c + QPointF(5, -3) << c + QPointF(0, 4);
      else
        arrow << c + QPointF(-3, -5) << c + QPointF(-3, 5) << c + QPointF(4, 0);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Cyan);
      painter.drawPolygon(arrow);
      x += 18;
    } else {
      // A macro: a small badge, red for one stored in the mouse.
      painter.setPen(Qt::NoPen);
      painter.setBrush(node.kind == MacroNodeKind::DeviceMacro ? BrightRed : Cyan);
      painter.drawRoundedRect(QRectF(x + 2, r.center().y() - 5, 10, 10), 3, 3);
      x += 18;
    }
    // The size or save time at the right, the name in the rest.
    painter.setFont(uiFonts()[12]);
    const QString side = toQString(macro::RowText(node)).trimmed();
    const qreal sideWidth = node.kind == MacroNodeKind::Folder ? 0 : painter.fontMetrics().horizontalAdvance(side) + 8;
    painter.setPen(selected ? QColor(Qt::white) : colours::argb(colours::MissingNormal));
    if (sideWidth > 0) painter.drawText(r.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, side);
    painter.setFont(uiFonts()[16]);
    painter.setPen(node.kind == MacroNodeKind::Folder ? Cyan
                   : selected                         ? QColor(Qt::white)
                                                      : colours::argb(colours::LightText));
    const QRectF nameBox(x, r.top(), r.right() - x - sideWidth - 8, r.height());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(toQString(node.name), Qt::ElideRight,
                                                      static_cast<int>(std::max<qreal>(nameBox.width(), 0))));
  }
  if (model_.count() == 0) {
    painter.setFont(uiFonts()[12]);
    painter.setPen(colours::argb(colours::MissingNormal));
    painter.drawText(ListRect, Qt::AlignCenter, localText(strings_, TextId::EndOfList));
  }
  painter.setClipping(false);
  // The scroll bar: where the visible rows sit in the whole list.
  const int total = model_.count() * RowH;
  if (total > ListRect.height()) {
    const QRectF bar(ListRect.right() - BarWidth - 2, ListRect.top() + 4, BarWidth, ListRect.height() - 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    painter.drawRoundedRect(bar, 4, 4);
    const qreal thumb = std::max<qreal>(24, bar.height() * ListRect.height() / total);
    const qreal y = bar.top() + (bar.height() - thumb) * model_.scrollOffset() / std::max(1, model_.maxScrollOffset());
    painter.setBrush(colours::argb(colours::PillCyan));
    painter.drawRoundedRect(QRectF(bar.left(), y, bar.width(), thumb), 4, 4);
  }
  painter.restore();
}

}  // namespace qkal::ui
