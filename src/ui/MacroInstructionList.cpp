#include "ui/MacroInstructionList.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>

#include "macro/MacroEditorModel.h"
#include "macro/MacroText.h"
#include "ui/Text.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

enum RowFlag : uint8_t {
  kSelected = 0x01,
  kCursor = 0x02,
  kDropBefore = 0x04,
  kSpin = 0x08,
  kSpinUpHeld = 0x10,
  kSpinDownHeld = 0x20,
  kEndRow = 0x40,
  kNoRow = 0x80,
};

constexpr int kScrollBarWidth = 12;
constexpr int kNumberWidth = 46;
constexpr int kSpinWidth = 20;
const QColor kBackground(14, 15, 17);
const QColor kStripe(22, 24, 27);
const QColor kSelectedFill(150, 24, 24);
const QColor kCursorBar(32, 255, 255);
const QColor kNumberText(120, 126, 134);
const QColor kEndText(150, 156, 164);

}  // namespace

MacroInstructionList::MacroInstructionList(macro::MacroEditorModel& model, const settings::StringTable& strings,
                                           QWidget* parent)
    : QWidget(parent), model_(model), strings_(strings), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName(QStringLiteral("MacroInstructionList"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  scrollBar_->setObjectName(QStringLiteral("MacroListScrollBar"));
  scrollBar_->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: #0E0F11; width: 12px; margin: 0; }"
      "QScrollBar::handle:vertical { background: #4A4F57; min-height: 24px; border-radius: 5px; margin: 1px; }"
      "QScrollBar::handle:vertical:hover { background: #7A2020; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { setFirstRow(value); });
  spinTimer_.setSingleShot(true);
  connect(&spinTimer_, &QTimer::timeout, this, &MacroInstructionList::spinTick);
}

int MacroInstructionList::listWidth() const { return width() - kScrollBarWidth; }

int MacroInstructionList::visibleRows() const { return std::max(1, height() / kRowHeight); }

int MacroInstructionList::rowAt(QPoint point) const {
  if (point.y() < 0) return -1;
  const int row = firstRow_ + point.y() / kRowHeight;
  return row <= model_.count() ? row : -1;
}

QRect MacroInstructionList::rowRect(int row) const {
  return QRect(0, (row - firstRow_) * kRowHeight, listWidth(), kRowHeight);
}

bool MacroInstructionList::spinShown() const {
  const int c = model_.cursor();
  return model_.recorder().idle() && c >= 0 && c < model_.count() &&
         macro::WaitValue(model_.items()[static_cast<size_t>(c)]).has_value();
}

QRect MacroInstructionList::spinUpRect() const {
  const QRect r = rowRect(model_.cursor());
  return QRect(r.right() - 2 * kSpinWidth - 4, r.top() + 2, kSpinWidth, kRowHeight - 4);
}

QRect MacroInstructionList::spinDownRect() const {
  const QRect r = rowRect(model_.cursor());
  return QRect(r.right() - kSpinWidth - 2, r.top() + 2, kSpinWidth, kRowHeight - 4);
}

MacroInstructionList::RowLook MacroInstructionList::lookOf(int row) const {
  RowLook look;
  look.row = row;
  const int count = model_.count();
  if (row > count) {
    look.flags = kNoRow;
    return look;
  }
  if (row == count) {
    look.flags |= kEndRow;
  } else {
    const macro::MacroItem& item = model_.items()[static_cast<size_t>(row)];
    look.code[0] = static_cast<uint8_t>(item.length);
    std::copy(item.code.begin(), item.code.end(), look.code.begin() + 1);
  }
  const int selFirst = std::min(model_.selectionFirst(), model_.selectionLast());
  const int selLast = std::max(model_.selectionFirst(), model_.selectionLast());
  if (selFirst >= 0 && row >= selFirst && row <= selLast) look.flags |= kSelected;
  if (row == model_.cursor()) {
    look.flags |= kCursor;
    if (spinShown()) {
      look.flags |= kSpin;
      if (spinDirection_ > 0) look.flags |= kSpinUpHeld;
      if (spinDirection_ < 0) look.flags |= kSpinDownHeld;
    }
  }
  if (dragging_ && row == dropRow_) look.flags |= kDropBefore;
  return look;
}

void MacroInstructionList::invalidateAll() {
  shown_.clear();
  update();
}

QRegion MacroInstructionList::takeRepaintedRegion() {
  QRegion r = repainted_;
  repainted_ = QRegion();
  return r;
}

void MacroInstructionList::repaintRows(int from, int to) {
  for (int row = from; row <= to; ++row) {
    const QRect r = rowRect(row).adjusted(0, -2, 0, 2);  // the drop marker reaches over the border
    repainted_ += r;
    update(r);
  }
}

void MacroInstructionList::sync(bool followCursor) {
  updateScrollBar();
  const int maxFirst = std::max(0, model_.count() + 1 - visibleRows());
  int first = std::min(firstRow_, maxFirst);
  if (followCursor) {
    const int c = model_.cursor();
    if (c < first) first = c;
    if (c >= first + visibleRows()) first = c - visibleRows() + 1;
  }
  if (first != firstRow_) {
    setFirstRow(first);  // repaints everything in view
    return;
  }
  const int rows = visibleRows() + 1;
  if (static_cast<int>(shown_.size()) != rows) {
    shown_.assign(static_cast<size_t>(rows), RowLook{});
  }
  for (int i = 0; i < rows; ++i) {
    const RowLook look = lookOf(firstRow_ + i);
    if (look == shown_[static_cast<size_t>(i)]) continue;
    shown_[static_cast<size_t>(i)] = look;
    repaintRows(firstRow_ + i, firstRow_ + i);
  }
}

void MacroInstructionList::setFirstRow(int row) {
  const int maxFirst = std::max(0, model_.count() + 1 - visibleRows());
  row = std::clamp(row, 0, maxFirst);
  if (row == firstRow_) return;
  firstRow_ = row;
  {
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(row);
  }
  shown_.assign(static_cast<size_t>(visibleRows() + 1), RowLook{});
  for (int i = 0; i <= visibleRows(); ++i) shown_[static_cast<size_t>(i)] = lookOf(firstRow_ + i);
  repainted_ += rect();
  update();
}

void MacroInstructionList::scrollToRow(int row) {
  if (row < firstRow_) setFirstRow(row);
  if (row >= firstRow_ + visibleRows()) setFirstRow(row - visibleRows() + 1);
}

void MacroInstructionList::updateScrollBar() {
  const QSignalBlocker block(scrollBar_);
  scrollBar_->setRange(0, std::max(0, model_.count() + 1 - visibleRows()));
  scrollBar_->setPageStep(visibleRows());
  scrollBar_->setValue(firstRow_);
}

void MacroInstructionList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
  updateScrollBar();
  invalidateAll();
}

void MacroInstructionList::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, kBackground);
  const int from = firstRow_ + std::max(0, area.top()) / kRowHeight;
  const int to = std::min(model_.count(), firstRow_ + area.bottom() / kRowHeight);
  const QFont& font = uiFonts()[7];
  const QFont& small = uiFonts()[3];
  const int width = listWidth();
  for (int row = from; row <= to; ++row) {
    const RowLook look = lookOf(row);
    const QRect r = rowRect(row);
    if (look.flags & kSelected)
      painter.fillRect(r, kSelectedFill);
    else if (row % 2 == 1)
      painter.fillRect(r, kStripe);
    if (look.flags & kCursor) {
      painter.fillRect(QRect(r.left(), r.top() + 2, 3, r.height() - 4), kCursorBar);
      painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
      painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (look.flags & kEndRow) {
      painter.setFont(font);
      painter.setPen(kEndText);
      painter.drawText(r.adjusted(kNumberWidth + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       localText(strings_, TextId::EndOfList));
    } else {
      const macro::MacroItem& item = model_.items()[static_cast<size_t>(row)];
      painter.setFont(small);
      painter.setPen(kNumberText);
      painter.drawText(QRect(r.left(), r.top(), kNumberWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(row + 1));
      painter.setFont(font);
      painter.setPen(colours::argb(colours::LightText));
      const QRect textRect = r.adjusted(kNumberWidth + 8, 0, (look.flags & kSpin) ? -2 * kSpinWidth - 8 : -4, 0);
      painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, toQString(macro::MacroItemText(item, strings_)));
    }
    if (look.flags & kSpin) {
      auto arrow = [&painter](QRect box, bool up, bool held) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(box), 3, 3);
        painter.fillPath(frame, held ? QColor(200, 40, 40) : QColor(60, 64, 72));
        QPainterPath tri;
        const QPointF c = QRectF(box).center();
        const qreal s = 4;
        if (up) {
          tri.moveTo(c.x() - s, c.y() + s / 2);
          tri.lineTo(c.x() + s, c.y() + s / 2);
          tri.lineTo(c.x(), c.y() - s / 2);
        } else {
          tri.moveTo(c.x() - s, c.y() - s / 2);
          tri.lineTo(c.x() + s, c.y() - s / 2);
          tri.lineTo(c.x(), c.y() + s / 2);
        }
        tri.closeSubpath();
        painter.fillPath(tri, QColor(235, 235, 235));
      };
      arrow(spinUpRect(), true, look.flags & kSpinUpHeld);
      arrow(spinDownRect(), false, look.flags & kSpinDownHeld);
    }
    if (look.flags & kDropBefore) painter.fillRect(QRect(0, r.top() - 1, width, 3), kCursorBar);
  }
}

void MacroInstructionList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  if (spinShown() && (spinUpRect().contains(at) || spinDownRect().contains(at))) {
    spinDirection_ = spinUpRect().contains(at) ? 1 : -1;
    const int next = model_.spinStart(spinDirection_);
    if (next > 0)
      spinTimer_.start(next);
    else
      spinDirection_ = 0;
    sync(false);
    emit changed();
    return;
  }
  const int row = rowAt(at);
  if (row < 0) return;
  if (!model_.recorder().idle()) return;
  model_.click(row, event->modifiers() & Qt::ShiftModifier);
  pressRow_ = (event->modifiers() & Qt::ShiftModifier) || row >= model_.count() ? -1 : row;
  pressAt_ = at;
  dragging_ = false;
  sync(false);
  emit changed();
}

void MacroInstructionList::mouseMoveEvent(QMouseEvent* event) {
  if (pressRow_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  if (!dragging_ && (at - pressAt_).manhattanLength() < kDragThreshold) return;
  dragging_ = true;
  // The drop position is the row boundary nearest to the pointer.
  int drop = firstRow_ + (at.y() + kRowHeight / 2) / kRowHeight;
  drop = std::clamp(drop, 0, model_.count());
  if (at.y() < 0) scrollToRow(std::max(0, firstRow_ - 1));
  if (at.y() > height()) scrollToRow(std::min(model_.count(), firstRow_ + visibleRows()));
  if (drop != dropRow_) {
    dropRow_ = drop;
    sync(false);
  }
}

void MacroInstructionList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (spinDirection_ != 0) {
    stopSpin();
    return;
  }
  if (dragging_) {
    const int from = pressRow_;
    const int drop = dropRow_;
    dragging_ = false;
    dropRow_ = -1;
    model_.dragMove(from, drop);
    sync(true);
    emit changed();
  }
  pressRow_ = -1;
}

void MacroInstructionList::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  if (row >= 0 && row < model_.count() && model_.recorder().idle()) emit editRequested(row);
}

void MacroInstructionList::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0) setFirstRow(firstRow_ - 3 * notches);
  event->accept();
}

void MacroInstructionList::spinTick() {
  const int next = model_.spinRepeat();
  if (next > 0)
    spinTimer_.start(next);
  else
    spinDirection_ = 0;
  sync(false);
  emit changed();
}

void MacroInstructionList::stopSpin() {
  spinTimer_.stop();
  spinDirection_ = 0;
  model_.spinStop();
  sync(false);
  emit changed();
}

}  // namespace qkal::ui
