#include "ui/skin/SkinWindow.h"

#include <algorithm>

#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QToolTip>

#include "ui/skin/UiFonts.h"

namespace qkal::ui {

template <class Base>
SkinSurface<Base>::SkinSurface(int backgroundImage, QSize size, QWidget* parent, Qt::WindowFlags flags)
    : Base(parent, flags | Qt::FramelessWindowHint), backgroundImage_(backgroundImage) {
  this->setFixedSize(size);
  this->setMouseTracking(true);
  // Every pixel is painted by paintEvent: no need for Qt to clear the background first.
  this->setAttribute(Qt::WA_OpaquePaintEvent);
}

template <class Base>
int SkinSurface<Base>::addItem(const SkinItem& item) {
  items_.push_back(item);
  return static_cast<int>(items_.size()) - 1;
}

template <class Base>
void SkinSurface<Base>::setCurrentPage(int page) {
  if (page == state_.page) return;
  state_.page = page;
  state_.hoverIndex = -1;
  this->update();
}

template <class Base>
void SkinSurface<Base>::setDeviceConnected(bool connected) {
  if (connected == state_.connected) return;
  state_.connected = connected;
  state_.hoverIndex = -1;
  this->update();
}

template <class Base>
void SkinSurface<Base>::setBackgroundImage(int number) {
  backgroundImage_ = number;
  this->update();
}

template <class Base>
int SkinSurface<Base>::itemAt(QPointF point) {
  return hitTestItems(items_, state_, point);
}

template <class Base>
void SkinSurface<Base>::setRoundedShape(qreal radius) {
  QPainterPath path;
  addRoundedRectPath(path, 0, 0, this->width(), this->height(), radius);
  this->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

template <class Base>
QString SkinSurface<Base>::toolTipAt(QPointF point) const {
  for (const SkinItem& item : items_) {
    if (item.toolTip.isEmpty() || !itemShown(item, state_)) continue;
    QRectF area = item.rect;
    if (item.kind == SkinItem::CheckBox && !item.text.isEmpty()) {
      // A check box's label belongs to it: 10 pixels right of the box, as wide as its text.
      const QFontMetricsF metrics(uiFonts()[item.font == 0 ? 6 : item.font]);
      double width = 0;
      for (const QString& line : item.text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
      area = area.united(QRectF(item.rect.right() + 10, item.rect.top(), width, item.rect.height()));
    }
    if (area.contains(point)) return item.toolTip;
  }
  return {};
}

template <class Base>
bool SkinSurface<Base>::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
      } else {
        QToolTip::showText(help->globalPos(), tip, this);
      }
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      // The second press of a double click that began on another window (the one that opened
      // this window on its first click) is no press of this window: ignored, with its release.
      const bool secondOfDouble =
          event->type() == QEvent::MouseButtonDblClick || mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
      if (awaitingFirstPress_ && secondOfDouble) {
        swallowRelease_ = true;
        return true;
      }
      awaitingFirstPress_ = false;
      // A double click on a window that saw both presses acts as a second press (Qt's default).
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && swallowRelease_) {
        swallowRelease_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return Base::event(event);
}

template <class Base>
void SkinSurface<Base>::showEvent(QShowEvent* event) {
  awaitingFirstPress_ = true;
  swallowRelease_ = false;
  Base::showEvent(event);
}

template <class Base>
void SkinSurface<Base>::paintBackground(QPainter& painter) {
  const SkinPicture background = skinPicture(backgroundImage_);
  if (background.isNull()) {
    painter.fillRect(this->rect(), QColor(0x30, 0x30, 0x30));
  } else if (!background.image.isNull()) {
    painter.drawImage(background.offset, background.image);
  }
}

template <class Base>
void SkinSurface<Base>::paintFixedArt(QPainter&) {}

template <class Base>
void SkinSurface<Base>::paintContent(QPainter&) {}

template <class Base>
void SkinSurface<Base>::onItemClicked(int) {}

template <class Base>
bool SkinSurface<Base>::pressOnEmpty(QMouseEvent* event) {
  // Prefer the window manager's own move; fall back to moving the window by hand.
  if (QWindow* handle = this->window()->windowHandle(); handle && handle->startSystemMove()) return true;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - this->window()->frameGeometry().topLeft();
  return true;
}

template <class Base>
void SkinSurface<Base>::setHoverIndex(int index) {
  if (index == state_.hoverIndex) return;
  const int previous = state_.hoverIndex;
  state_.hoverIndex = index;
  repaintItem(previous);
  repaintItem(index);
}

template <class Base>
void SkinSurface<Base>::repaintItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  this->update(itemPaintBounds(items_[static_cast<size_t>(index)]));
}

template <class Base>
void SkinSurface<Base>::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  paintBackground(painter);
  paintFixedArt(painter);
  paintItems(painter, items_, state_);
  paintContent(painter);
}

template <class Base>
void SkinSurface<Base>::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    this->window()->move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  setHoverIndex(itemAt(event->position()));
}

template <class Base>
void SkinSurface<Base>::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    Base::mousePressEvent(event);
    return;
  }
  const int index = itemAt(event->position());
  setHoverIndex(index);
  pressedIndex_ = index;
  if (index < 0) pressOnEmpty(event);
}

template <class Base>
void SkinSurface<Base>::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    Base::mouseReleaseEvent(event);
    return;
  }
  dragging_ = false;
  const int pressed = pressedIndex_;
  pressedIndex_ = -1;
  const int index = itemAt(event->position());
  setHoverIndex(index);
  if (pressed >= 0 && pressed == index) {
    onItemClicked(index);
    afterItemClicked(index);
  }
}

template <class Base>
void SkinSurface<Base>::leaveEvent(QEvent* event) {
  setHoverIndex(-1);
  Base::leaveEvent(event);
}

template class SkinSurface<QWidget>;
template class SkinSurface<QDialog>;

SkinWindow::SkinWindow(int backgroundImage, QSize size, QWidget* parent)
    : SkinSurface<QWidget>(backgroundImage, size, parent, Qt::Window) {}

}  // namespace qkal::ui
