#include "ui/skin/SkinWindow.h"

#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>

namespace qkal::ui {

SkinWindow::SkinWindow(int backgroundImage, QSize size, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), backgroundImage_(backgroundImage) {
    setFixedSize(size);
    setMouseTracking(true);
    // Every pixel is painted by paintEvent: no need for Qt to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int SkinWindow::addItem(const SkinItem& item) {
    items_.push_back(item);
    return static_cast<int>(items_.size()) - 1;
}

void SkinWindow::setCurrentPage(int page) {
    if (page == state_.page) return;
    state_.page = page;
    state_.hoverIndex = -1;
    update();
}

void SkinWindow::setDeviceConnected(bool connected) {
    if (connected == state_.connected) return;
    state_.connected = connected;
    state_.hoverIndex = -1;
    update();
}

void SkinWindow::setBackgroundImage(int number) {
    backgroundImage_ = number;
    update();
}

int SkinWindow::itemAt(QPointF point) {
    return hitTestItems(items_, state_, point);
}

void SkinWindow::setRoundedShape(qreal radius) {
    QPainterPath path;
    addRoundedRectPath(path, 0, 0, width(), height(), radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void SkinWindow::paintBackground(QPainter& painter) {
    const QImage background = skinImage(backgroundImage_);
    if (background.isNull()) {
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    } else {
        painter.drawImage(0, 0, background);
    }
}

void SkinWindow::paintFixedArt(QPainter&) {}

void SkinWindow::paintContent(QPainter&) {}

void SkinWindow::onItemClicked(int) {}

bool SkinWindow::pressOnEmpty(QMouseEvent* event) {
    // Prefer the window manager's own move; fall back to moving the window by hand.
    if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) return true;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    return true;
}

void SkinWindow::setHoverIndex(int index) {
    if (index == state_.hoverIndex) return;
    const int previous = state_.hoverIndex;
    state_.hoverIndex = index;
    repaintItem(previous);
    repaintItem(index);
}

void SkinWindow::repaintItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    update(itemPaintBounds(items_[static_cast<size_t>(index)]));
}

void SkinWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    paintBackground(painter);
    paintFixedArt(painter);
    paintItems(painter, items_, state_);
    paintContent(painter);
}

void SkinWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        window()->move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    setHoverIndex(itemAt(event->position()));
}

void SkinWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = itemAt(event->position());
    setHoverIndex(index);
    pressedIndex_ = index;
    if (index < 0) pressOnEmpty(event);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    const int pressed = pressedIndex_;
    pressedIndex_ = -1;
    const int index = itemAt(event->position());
    setHoverIndex(index);
    if (pressed >= 0 && pressed == index) {
        onItemClicked(index);
        emit itemClicked(index);
    }
}

void SkinWindow::leaveEvent(QEvent* event) {
    setHoverIndex(-1);
    QWidget::leaveEvent(event);
}

}  // namespace qkal::ui
