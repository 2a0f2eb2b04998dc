#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>

class QPainter;

namespace qkal::ui {

// Font sizes of a pill label: the large size fits a box by default, the small one is used when
// the text measured at the large size does not fit.
struct PillFont {
  int largePixels = 0;
  int smallPixels = 0;
  bool useSmall = false;
  int pixels() const { return useSmall ? smallPixels : largePixels; }
};

// Large = max(height / 2, 12), small = max(large - large / 4, 10); the small size is chosen when
// the text at the large size is wider than width - 2 * inset - 10 or taller than height - inset - 1.
// Japanese (1041) uses "MS PGothic" at these sizes, other languages "Tahoma" one pixel smaller;
// either falls back to the user-interface face when not installed.
PillFont choosePillFont(const QString& text, const QRectF& box, qreal inset, int languageId);

// Draws the tab-like caption of the macro windows: a rounded box with an inner rounded box inset
// left and right, filled, outlined and labelled in the colours of `state` (1, 2, 3, other).
void drawPillLabel(QPainter& painter, const QString& text, const QRectF& box, qreal inset, qreal radius, int state,
                   int languageId);

}  // namespace qkal::ui
