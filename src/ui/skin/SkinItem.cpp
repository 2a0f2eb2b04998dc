#include "ui/skin/SkinItem.h"

#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qkal::ui {
namespace {

constexpr qreal RoundedRadius = 6;
constexpr int CheckLabelGap = 10;
constexpr int CheckLabelWidth = 700;
constexpr int CheckSecondLineOffset = 24;

Qt::Alignment alignmentOf(const SkinItem& item) {
  Qt::Alignment a;
  switch (item.alignH) {
    case SkinItem::Near:
      a |= Qt::AlignLeft;
      break;
    case SkinItem::Far:
      a |= Qt::AlignRight;
      break;
    default:
      a |= Qt::AlignHCenter;
      break;
  }
  switch (item.alignV) {
    case SkinItem::Near:
      a |= Qt::AlignTop;
      break;
    case SkinItem::Far:
      a |= Qt::AlignBottom;
      break;
    default:
      a |= Qt::AlignVCenter;
      break;
  }
  return a;
}

QRectF labelBox(const SkinItem& item) {
  QRectF box = item.rect.translated(item.textOffsetX, item.textOffsetY);
  box.setWidth(std::max<qreal>(0, box.width() - item.textOffsetX));
  return box;
}

void paintImageButton(QPainter& painter, SkinItem& item, bool hovered) {
  painter.save();
  QPainterPath outline;
  if (item.rounded) {
    addRoundedRectPath(outline, item.rect.x(), item.rect.y(), item.rect.width(), item.rect.height(), RoundedRadius);
    painter.setPen(QPen(colours::argb(colours::SoftShadow), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setClipPath(outline, Qt::IntersectClip);
  }
  const bool selected = item.on || hovered;
  const int number = item.on ? item.imageOn : hovered ? item.imageHover : item.imageNormal;
  if (!drawSkinPicture(painter, item.rect, number)) {
    painter.fillRect(item.rect, colours::argb(selected ? colours::MissingSelected : colours::MissingNormal));
  }
  if (!item.rounded) ensureItemRegion(item);
  if (item.disabled) painter.fillRect(item.rect, colours::argb(colours::DisabledOverlay));
  painter.restore();

  if (item.rounded) {
    painter.save();
    painter.setPen(QPen(colours::argb(selected ? colours::OutlineSelected : colours::OutlineNormal), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
  }
  if (!item.text.isEmpty()) {
    painter.save();
    painter.setFont(uiFonts()[item.font]);
    painter.setPen(colours::argb(item.disabled ? colours::DisabledOverlay : item.textColour));
    painter.drawText(labelBox(item), alignmentOf(item) | Qt::TextWordWrap, item.text);
    painter.restore();
  }
}

void paintCheckBox(QPainter& painter, const SkinItem& item) {
  const QImage picture = skinImage(item.on ? item.imageOn : item.imageNormal);
  QRectF box(item.rect.topLeft(), picture.isNull() ? item.rect.size() : QSizeF(picture.size()));
  if (picture.isNull()) {
    painter.fillRect(box, colours::argb(item.on ? colours::MissingSelected : colours::MissingNormal));
  } else {
    painter.drawImage(box.topLeft(), picture);
  }
  if (item.disabled) painter.fillRect(box, colours::argb(colours::DisabledOverlay));
  if (item.text.isEmpty()) return;
  // The label starts 10 pixels right of the box and is centred on it; a second line after
  // "\n" sits 24 pixels lower. Drawn in the item's text colour: the windows set light text on
  // their dark panels.
  painter.save();
  painter.setFont(uiFonts()[item.font]);
  painter.setPen(colours::argb(item.disabled ? colours::DisabledOverlay : item.textColour));
  const QRectF line(box.right() + CheckLabelGap, box.top(), CheckLabelWidth, box.height());
  const qsizetype split = item.text.indexOf(QLatin1Char('\n'));
  const Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
  if (split < 0) {
    painter.drawText(line, a, item.text);
  } else {
    painter.drawText(line, a, item.text.left(split));
    painter.drawText(line.translated(0, CheckSecondLineOffset), a, item.text.mid(split + 1));
  }
  painter.restore();
}

}  // namespace

bool itemShown(const SkinItem& item, const SkinState& state) {
  if (!item.visible) return false;
  if (item.page != -1 && item.page != state.page) return false;
  return state.connected || item.alwaysShown || item.command == state.captionCommand;
}

bool itemHittable(const SkinItem& item, const SkinState& state) {
  return itemShown(item, state) && !item.disabled && !(item.kind == SkinItem::ImageButton && item.on);
}

const QRegion* ensureItemRegion(SkinItem& item) {
  if (item.region) return &*item.region;
  if (item.rounded || item.kind != SkinItem::ImageButton) return nullptr;
  QImage picture = skinImage(item.imageNormal);
  if (picture.isNull()) return nullptr;
  // Built from the picture as it is drawn: stretched to the item's rectangle.
  const QRect target = item.rect.toAlignedRect();
  if (picture.size() != target.size() && !target.isEmpty()) {
    picture = picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  item.region = regionFromImage(picture).translated(target.topLeft());
  return &*item.region;
}

void paintItem(QPainter& painter, SkinItem& item, bool hovered) {
  if (item.kind == SkinItem::CheckBox) {
    paintCheckBox(painter, item);
  } else {
    paintImageButton(painter, item, hovered);
  }
}

void paintItems(QPainter& painter, std::vector<SkinItem>& items, const SkinState& state) {
  for (size_t i = 0; i < items.size(); ++i) {
    SkinItem& item = items[i];
    if (!itemShown(item, state)) continue;
    paintItem(painter, item, static_cast<int>(i) == state.hoverIndex);
  }
}

int hitTestItems(std::vector<SkinItem>& items, const SkinState& state, QPointF point) {
  for (size_t i = 0; i < items.size(); ++i) {
    SkinItem& item = items[i];
    if (!itemHittable(item, state)) continue;
    const QRegion* region = ensureItemRegion(item);
    const bool inside = region ? region->contains(point.toPoint()) : item.rect.contains(point);
    if (inside) return static_cast<int>(i);
  }
  return -1;
}

void applyClickState(std::vector<SkinItem>& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  SkinItem& clicked = items[static_cast<size_t>(index)];
  if (clicked.kind == SkinItem::CheckBox) {
    clicked.on = !clicked.on;
    return;
  }
  if (clicked.radioGroup <= 0) return;
  for (SkinItem& other : items) {
    if (other.radioGroup == clicked.radioGroup) other.on = false;
  }
  clicked.on = true;
}

QRect itemPaintBounds(const SkinItem& item) {
  QRectF bounds = item.rect.adjusted(-4, -4, 4, 4);
  if (item.kind == SkinItem::CheckBox) {
    bounds = bounds.united(QRectF(item.rect.right(), item.rect.top() - 4, CheckLabelGap + CheckLabelWidth + 4,
                                  item.rect.height() + CheckSecondLineOffset + 8));
  } else {
    bounds = bounds.united(labelBox(item));
  }
  return bounds.toAlignedRect();
}

}  // namespace qkal::ui
