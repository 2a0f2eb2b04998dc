#include "ui/skin/ShadowedText.h"

#include <QtGui/QPainter>

#include "ui/skin/SkinColours.h"

namespace qkal::ui {

void drawShadowed(QPainter& painter, const ShadowedText& text) {
  painter.setFont(text.font);
  painter.setPen(colours::argb(colours::Black));
  painter.drawText(text.box.translated(text.shift, text.shift), text.flags, text.text);
  painter.setPen(text.colour);
  painter.drawText(text.box, text.flags, text.text);
}

}  // namespace qkal::ui
