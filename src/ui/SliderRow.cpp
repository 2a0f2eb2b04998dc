#include "ui/SliderRow.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinColours.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {

double SliderRow::fraction() const {
  const int range = maximum - minimum + offset;
  if (range <= 0) return 0;
  return std::clamp(static_cast<double>(value - minimum + offset) / range, 0.0, 1.0);
}

QString SliderRow::valueText() const {
  if (type == ReportRate) {
    const int divisor = 8 - value;
    return QStringLiteral("%1Hz").arg(divisor > 0 ? 1000 / divisor : 0);
  }
  QString text = QString::number(value * step);
  if (!unit.isEmpty()) text += unit;
  return text;
}

int SliderRow::valueAt(double x) const {
  const double width = track.width();
  if (width <= 0) return value;
  const int range = maximum - minimum + offset;
  double t = width / (range + 1) / 2.2 + (x - track.x()) + 1;
  t = std::clamp(t, 0.0, width);
  int v = static_cast<int>(t / width * range) + minimum - offset;
  if ((type == Plain0 || type == Plain1) && v < 1) v = 1;
  return std::clamp(v, minimum, maximum);
}

QRectF SliderRow::knobRect() const {
  const double x = track.x() + track.width() * fraction();
  return QRectF(x - 12, track.center().y() - 12, 24, 24);
}

bool SliderRow::grabs(QPointF point) const {
  return track.adjusted(-8, -8, 8, 8).contains(point) || knobRect().adjusted(-2, -2, 2, 2).contains(point);
}

QRectF SliderRow::valueTextRect() const { return QRectF(track.right() + 7, track.center().y() - 12, 90, 24); }

int SliderRow::stepped(int notches) const {
  if (notches == 0) return value;
  if (value > maximum) return notches < 0 ? maximum : value;
  return std::clamp(value + notches, minimum, maximum);
}

int SliderRow::valueForKey(int key) const {
  const int page = std::max(1, (maximum - minimum + 5) / 10);
  switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up:
      return stepped(1);
    case Qt::Key_Left:
    case Qt::Key_Down:
      return stepped(-1);
    case Qt::Key_PageUp:
      return stepped(page);
    case Qt::Key_PageDown:
      return stepped(-page);
    case Qt::Key_Home:
      return minimum;
    case Qt::Key_End:
      return std::max(maximum, minimum);
    default:
      return -1;
  }
}

int SliderRow::valueForTyped(int typed) const {
  int best = minimum;
  long bestDistance = -1;
  for (int v = minimum; v <= maximum; ++v) {
    SliderRow probe = *this;
    probe.value = v;
    const long shown = type == ReportRate ? probe.valueText().chopped(2).toLong() : static_cast<long>(v) * step;
    const long distance = std::labs(shown - typed);
    if (bestDistance < 0 || distance <= bestDistance) {  // a tie goes up, as rounding does
      best = v;
      bestDistance = distance;
    }
  }
  if ((type == Plain0 || type == Plain1) && best < 1) best = std::min(1, maximum);
  return best;
}

void paintSliderRow(QPainter& painter, const SliderRow& row, bool hovered) {
  painter.save();
  const QFont& font = uiFonts()[row.font == 0 ? 12 : row.font];
  if (!row.label.isEmpty() && !row.labelRect.isEmpty()) {
    painter.setFont(font);
    painter.setPen(colours::argb(colours::LightText));
    painter.drawText(row.labelRect, Qt::AlignLeft | Qt::AlignVCenter, row.label);
  }

  // Track: a dark vertical gradient in a rounded groove.
  const QRectF& track = row.track;
  QPainterPath groove;
  addRoundedRectPath(groove, track.x(), track.y(), track.width(), track.height(), track.height() / 2);
  QLinearGradient gradient(track.topLeft(), track.bottomLeft());
  gradient.setColorAt(0, colours::argb(0xFE000000));
  gradient.setColorAt(1, colours::argb(0xFE202020));
  painter.setPen(QPen(colours::argb(hovered ? colours::OutlineSelected : colours::OutlineNormal), 1));
  painter.setBrush(gradient);
  painter.drawPath(groove);

  // Fill: the track picture stretched over the value's fraction.
  const double filled = track.width() * row.fraction();
  if (filled > 0.5) {
    painter.save();
    painter.setClipPath(groove);
    const QRectF fill(track.x(), track.y(), filled, track.height());
    const QImage picture = skinImage(art::SliderTrack);
    if (picture.isNull()) {
      painter.fillRect(fill, colours::argb(colours::LevelBar));
    } else {
      painter.drawImage(fill, picture);
    }
    painter.restore();
  }

  // Knob centred on the end of the fill.
  const QImage knob = skinImage(art::SliderKnob);
  const QRectF knobBox = row.knobRect();
  if (knob.isNull()) {
    painter.setBrush(colours::argb(colours::MissingSelected));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(knobBox.adjusted(3, 3, -3, -3));
  } else {
    painter.drawImage(knobBox, knob);
  }

  // Value text 7 pixels right of the track.
  painter.setFont(row.type == SliderRow::ReportRate ? uiFonts()[9] : font);
  painter.setPen(colours::argb(colours::LightText));
  painter.drawText(row.valueTextRect(), Qt::AlignLeft | Qt::AlignVCenter, row.valueText());
  painter.restore();
}

}  // namespace qkal::ui
