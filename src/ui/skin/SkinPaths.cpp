#include "ui/skin/SkinPaths.h"

namespace qkal::ui {
namespace {

// r: distance of the corner's end points from the corner; c: distance of its control points.
void addCornered(QPainterPath& path, qreal x, qreal y, qreal w, qreal h, qreal r, qreal c) {
  const qreal right = x + w;
  const qreal bottom = y + h;
  path.moveTo(x + r, y);
  path.lineTo(right - r, y);
  if (r > 0) path.cubicTo(right - c, y, right, y + c, right, y + r);
  path.lineTo(right, bottom - r);
  if (r > 0) path.cubicTo(right, bottom - c, right - c, bottom, right - r, bottom);
  path.lineTo(x + r, bottom);
  if (r > 0) path.cubicTo(x + c, bottom, x, bottom - c, x, bottom - r);
  path.lineTo(x, y + r);
  if (r > 0) path.cubicTo(x, y + c, x + c, y, x + r, y);
  path.closeSubpath();
}

}  // namespace

void addRoundedRectPath(QPainterPath& path, qreal x, qreal y, qreal width, qreal height, qreal r) {
  addCornered(path, x, y, width, height, r, r / 2);
}

void addSmallRoundedRectPath(QPainterPath& path, qreal x, qreal y, qreal width, qreal height) {
  addCornered(path, x, y, width, height, 5, 2);
}

}  // namespace qkal::ui
