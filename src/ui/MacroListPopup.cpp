#include "ui/MacroListPopup.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/Text.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr int ListHeight = 440;
constexpr QRectF ListArea(20, 60, 410, 420);
constexpr int BarWidth = 12;
constexpr int RowsPerPage = static_cast<int>(ListArea.height()) / MacroListPopup::kRowHeight;

bool isFolderKind(const macro::MacroListItem& item) {
  return item.kind == macro::MacroNodeKind::Folder || item.kind == macro::MacroNodeKind::Group;
}

}  // namespace

MacroListPopup::MacroListPopup(const settings::StringTable& strings, QWidget* owner) : SkinPopup(strings, owner) {
  setObjectName(QStringLiteral("MacroListPopup"));
  scrollTimer_ = new QTimer(this);
  scrollTimer_->setInterval(10);
  connect(scrollTimer_, &QTimer::timeout, this, &MacroListPopup::scrollStep);
}

void MacroListPopup::setRows(std::vector<macro::MacroListItem> rows, const QString& endText) {
  rows_ = std::move(rows);
  endText_ = endText;
  expanded_.clear();
  selection_ = -1;
  target_ = 0;
  shown_ = 0;
}

double MacroListPopup::contentHeight() const { return ListHeight; }

void MacroListPopup::layoutContent(QSize) { rebuildVisible(); }

void MacroListPopup::prepareToShow() {
  SkinPopup::prepareToShow();
  scrollTimer_->start();
}

void MacroListPopup::keepResults() { scrollTimer_->stop(); }

void MacroListPopup::clearContent() {
  rows_.clear();
  visible_.clear();
  visibleDepth_.clear();
}

int MacroListPopup::lastTarget() const { return std::max(0, static_cast<int>(visible_.size()) + 1 - RowsPerPage); }

// ---- pointer ----

void MacroListPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return SkinPopup::mousePressEvent(event);
  const QPointF p = event->position();
  if (barRect().contains(p)) {
    draggingBar_ = true;
    mouseMoveEvent(event);
    return;
  }
  const int row = rowAt(p);
  if (row >= 0) {
    const macro::MacroListItem& entry = rows_[static_cast<size_t>(visible_[static_cast<size_t>(row)])];
    if (isFolderKind(entry)) {
      auto it = std::find(expanded_.begin(), expanded_.end(), entry.id);
      if (it == expanded_.end()) {
        expanded_.push_back(entry.id);
      } else {
        expanded_.erase(it);
      }
      rebuildVisible();
    } else {
      selection_ = entry.id;
    }
    update();
    return;
  }
  SkinPopup::mousePressEvent(event);
}

void MacroListPopup::mouseMoveEvent(QMouseEvent* event) {
  if (draggingBar_) {
    const QRectF bar = barRect();
    const double f = std::clamp((event->position().y() - bar.top()) / std::max(1.0, bar.height()), 0.0, 1.0);
    target_ = static_cast<int>(std::lround(f * lastTarget()));
    return;
  }
  SkinPopup::mouseMoveEvent(event);
}

void MacroListPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && draggingBar_) {
    draggingBar_ = false;
    return;
  }
  SkinPopup::mouseReleaseEvent(event);
}

void MacroListPopup::wheelEvent(QWheelEvent* event) {
  const int rows = wheel_.rows(event->angleDelta().y(), static_cast<int>(visible_.size()) + 1);
  target_ = std::clamp(target_ - rows, 0, lastTarget());
  event->accept();
}

// ---- rows ----

void MacroListPopup::rebuildVisible() {
  visible_.clear();
  visibleDepth_.clear();
  // Rows in their order; a row is shown when every folder above it is open.
  auto isOpen = [&](int32_t id) { return std::find(expanded_.begin(), expanded_.end(), id) != expanded_.end(); };
  auto depthOf = [&](const macro::MacroListItem& row) -> int {
    if (row.parentId == 0) return 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].id == row.parentId && isFolderKind(rows_[i])) {
        for (size_t v = 0; v < visible_.size(); ++v) {
          if (visible_[v] == static_cast<int>(i)) return isOpen(row.parentId) ? visibleDepth_[v] + 1 : -1;
        }
        return -1;
      }
    }
    return 0;  // a parent that is not in the list: shown at the top level
  };
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int depth = depthOf(rows_[i]);
    if (depth < 0) continue;
    visible_.push_back(static_cast<int>(i));
    visibleDepth_.push_back(depth);
  }
  target_ = std::clamp(target_, 0, lastTarget());
}

QRectF MacroListPopup::rowRect(int visibleRow) const {
  const double y = ListArea.top() + visibleRow * kRowHeight - shown_;
  return QRectF(ListArea.left(), y, ListArea.width() - BarWidth - 4, kRowHeight);
}

int MacroListPopup::rowAt(QPointF point) const {
  const QRectF area(ListArea.left(), ListArea.top(), ListArea.width() - BarWidth - 4, ListArea.height());
  if (!area.contains(point)) return -1;
  const int row = static_cast<int>((point.y() - ListArea.top() + shown_) / kRowHeight);
  return row >= 0 && row < static_cast<int>(visible_.size()) ? row : -1;
}

QRectF MacroListPopup::barRect() const {
  return QRectF(ListArea.right() - BarWidth, ListArea.top(), BarWidth, ListArea.height());
}

void MacroListPopup::scrollStep() {
  const double target = static_cast<double>(target_) * kRowHeight;
  const double d = std::abs(target - shown_);
  if (d < 0.5) {
    shown_ = target;
    return;
  }
  const double u = draggingBar_ || barRect().contains(mapFromGlobal(QCursor::pos())) ? 2 : 1;
  double step = 1;
  if (d >= 33)
    step = d * u / 4;
  else if (d >= 17)
    step = 8 * u;
  else if (d >= 9)
    step = 4 * u;
  else if (d >= 5)
    step = 2 * u;
  step = std::min(step, d);
  shown_ += target > shown_ ? step : -step;
  update();
}

// ---- painting ----

void MacroListPopup::paintContent(QPainter& painter) {
  SkinPopup::paintContent(painter);
  painter.save();
  painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
  painter.setBrush(QColor(0x16, 0x18, 0x1b));
  painter.drawRoundedRect(ListArea, 6, 6);
  painter.setClipRect(ListArea.adjusted(1, 1, -1, -1));
  painter.setFont(uiFonts()[16]);
  const int rows = static_cast<int>(visible_.size());
  for (int v = 0; v <= rows; ++v) {
    const QRectF r = rowRect(v);
    if (r.bottom() < ListArea.top() || r.top() > ListArea.bottom()) continue;
    if (v == rows) {
      painter.setPen(colours::argb(colours::MissingNormal));
      painter.drawText(r, Qt::AlignCenter, endText_);
      break;
    }
    const macro::MacroListItem& entry = rows_[static_cast<size_t>(visible_[static_cast<size_t>(v)])];
    const bool folder = isFolderKind(entry);
    const bool selected = !folder && entry.id == selection_;
    if (selected) {
      painter.fillRect(r.adjusted(2, 1, -2, -1), QColor(0xFE, 0x21, 0x21, 150));
    } else if (v % 2 == 1) {
      painter.fillRect(r.adjusted(2, 0, -2, 0), QColor(255, 255, 255, 8));
    }
    const double indent = 10 + visibleDepth_[static_cast<size_t>(v)] * 18;
    if (folder) {
      const bool open = std::find(expanded_.begin(), expanded_.end(), entry.id) != expanded_.end();
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x20, 0xFF, 0xFF, 200));
      const QPointF c(r.left() + indent + 5, r.center().y());
      QPolygonF arrow;
      if (open) {
        arrow << c + QPointF(-5, -3) << c + QPointF(5, -3) << c + QPointF(0, 4);
      } else {
        arrow << c + QPointF(-3, -5) << c + QPointF(-3, 5) << c + QPointF(4, 0);
      }
      painter.drawPolygon(arrow);
    }
    painter.setPen(folder ? QColor(0x9E, 0xF6, 0xF6) : colours::argb(colours::LightText));
    painter.drawText(r.adjusted(indent + 18, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, toQString(entry.name));
  }
  painter.setClipping(false);
  // Scroll bar and thumb.
  const QRectF bar = barRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 18));
  painter.drawRoundedRect(bar.adjusted(2, 4, -2, -4), 4, 4);
  const int total = rows + 1;
  if (total > RowsPerPage) {
    const double span = bar.height() - 8;
    const double thumbH = std::max(24.0, span * RowsPerPage / total);
    const double maxShown = static_cast<double>(total - RowsPerPage) * kRowHeight;
    const double y = bar.top() + 4 + (span - thumbH) * std::clamp(shown_ / maxShown, 0.0, 1.0);
    painter.setBrush(QColor(0x20, 0xFF, 0xFF, 150));
    painter.drawRoundedRect(QRectF(bar.left() + 2, y, bar.width() - 4, thumbH), 4, 4);
  }
  painter.restore();
}

}  // namespace qkal::ui
