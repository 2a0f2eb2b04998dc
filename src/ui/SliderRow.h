#pragma once
// A painted slider row of the main window and the option pop-up: label, dark track, red fill up
// to the value, knob at the end of the fill, value text to the right of the track.
#include <QtCore/QRectF>
#include <QtCore/QString>

class QPainter;
class QFont;

namespace qkal::ui {

struct SliderRow {
  enum Type { Plain0 = 0, Plain1 = 1, ReportRate = 2, Number = 3 };

  int offset = 0;  // added to value and range when the fill fraction is computed
  int type = Number;
  int maximum = 0;
  int minimum = 0;
  int value = 0;
  int step = 1;  // the value text shows value x step
  QString label;
  int page = -1;
  bool visible = true;
  QString unit;  // appended to the value text of plain rows
  int font = 0;  // shared font entry; 0 means entry 12
  QRectF track;
  QRectF labelRect;

  // Fraction of the track drawn filled: (value - minimum + offset) / (maximum - minimum + offset).
  double fraction() const;
  // The value text: "%dHz" of 1000 / (8 - value) for the report rate, else value x step (and unit).
  QString valueText() const;
  // The value a drag to window x gives (the pop-up's rule: half a notch of lead, clamped to the
  // range; plain types 0 and 1 never go below 1).
  int valueAt(double x) const;
  // The knob's rectangle (24 x 24, centred on the end of the fill).
  QRectF knobRect() const;
  // Whether a press at the point grabs the slider (track, knob or a few pixels around them).
  bool grabs(QPointF point) const;
  // The box of the value text, 7 pixels right of the track.
  QRectF valueTextRect() const;

  // Fine control. The value after `notches` steps (positive: up); a value above the range (a
  // stored level the slider does not offer) steps down into the range, never further up.
  int stepped(int notches) const;
  // The value a key gives (arrows one step, Page Up / Down a tenth of the range, Home / End
  // the ends), or -1 when the key does not move sliders.
  int valueForKey(int key) const;
  // The value for a number the user typed: the shown unit (Hz for the report rate, value x step
  // otherwise) rounded to the nearest value the slider offers.
  int valueForTyped(int typed) const;
};

// Paints one row: label (light text), track, fill, knob and value text.
void paintSliderRow(QPainter& painter, const SliderRow& row, bool hovered = false);

}  // namespace qkal::ui
