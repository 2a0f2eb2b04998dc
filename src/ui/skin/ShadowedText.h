#pragma once
// A painted text with a drop shadow, as the skin draws its texts over the art.

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;

namespace qkal::ui {

// A text drawn twice: a shadow `shift` pixels down and right in black, then the text in `colour`.
struct ShadowedText {
  QRectF box;
  int flags = 0;
  QString text;
  QFont font;
  QColor colour;
  qreal shift = 0;

  bool operator==(const ShadowedText&) const = default;
};

void drawShadowed(QPainter& painter, const ShadowedText& text);

}  // namespace qkal::ui
