#pragma once

#include <QtGui/QPainterPath>

namespace qkal::ui {

// Adds a closed rounded rectangle to `path`: four straight edges joined by four cubic Bezier
// corners; each corner runs from the point r before the corner to the point r after it, with
// both control points r/2 from the corner along the two edges. With r = 0 only the edges are added.
void addRoundedRectPath(QPainterPath& path, qreal x, qreal y, qreal width, qreal height, qreal r);

// The same figure with a fixed radius of 5 pixels and control points 2 pixels from the corner.
void addSmallRoundedRectPath(QPainterPath& path, qreal x, qreal y, qreal width, qreal height);

}  // namespace qkal::ui
