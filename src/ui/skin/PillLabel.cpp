#include "ui/skin/PillLabel.h"

#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace qkal::ui {
namespace {

constexpr int Japanese = 1041;

QFont pillFont(int languageId, int pixels) {
  if (languageId == Japanese) return fontWithFallback(QStringLiteral("MS PGothic"), pixels);
  return fontWithFallback(QStringLiteral("Tahoma"), std::max(1, pixels - 1));
}

struct PillColours {
  QRgb fill;
  QRgb text;
  QRgb outline;
};

PillColours coloursOf(int state) {
  switch (state) {
    case 1:
      return {0x7A20FFFF, 0xFE001010, 0xFE101010};
    case 2:
      return {0x7A004040, 0x7A20FFFF, 0xFE20FFFF};
    case 3:
      return {0x7A202020, 0xFEFEFEFE, 0xFEFFFFFF};
    default:
      return {0x7A001010, 0x7A20FFFF, 0xFE20FFFF};
  }
}

}  // namespace

PillFont choosePillFont(const QString& text, const QRectF& box, qreal inset, int languageId) {
  PillFont f;
  f.largePixels = std::max(static_cast<int>(box.height()) / 2, 12);
  f.smallPixels = std::max(f.largePixels - f.largePixels / 4, 10);
  const QFontMetricsF metrics(pillFont(languageId, f.largePixels));
  const QRectF measured = metrics.boundingRect(QRectF(0, 0, 1920, 1080), Qt::AlignLeft | Qt::AlignTop, text);
  f.useSmall = measured.width() > box.width() - 2 * inset - 10 || measured.height() > box.height() - inset - 1;
  return f;
}

void drawPillLabel(QPainter& painter, const QString& text, const QRectF& box, qreal inset, qreal radius, int state,
                   int languageId) {
  const PillFont size = choosePillFont(text, box, inset, languageId);
  const PillColours c = coloursOf(state);
  QPainterPath path;
  addRoundedRectPath(path, box.x(), box.y(), box.width(), box.height(), radius);
  addRoundedRectPath(path, box.x() + inset, box.y(), box.width() - 2 * inset, box.height(), radius);
  // Filled as one shape (the inner box is an outline only), so that the dark text of state 1
  // stands on the light fill.
  path.setFillRule(Qt::WindingFill);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, colours::argb(c.fill));
  QPen pen(colours::argb(c.outline), 1);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.setFont(pillFont(languageId, size.pixels()));
  painter.setPen(colours::argb(c.text));
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

}  // namespace qkal::ui
