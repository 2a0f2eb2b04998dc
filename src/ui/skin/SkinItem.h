#pragma once

#include <QtGui/qrgb.h>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QRegion>

#include <optional>
#include <vector>

class QPainter;

namespace qkal::ui {

// One clickable painted item of a skinned window: an image button with a label (kind 0) or a
// check box with a label beside it (kind 1).
struct SkinItem {
  enum Kind { ImageButton = 0, CheckBox = 1 };
  // Text alignment: 0 centre, 1 top or left, 2 bottom or right.
  enum Align { Centre = 0, Near = 1, Far = 2 };

  int textOffsetY = 0;  // the label box is the rectangle moved down by this
  int textOffsetX = 0;  // ... and moved right (and narrowed) by this
  int alignV = Centre;
  int alignH = Centre;
  int font = 0;                   // shared font entry 1..16; 0 means entry 6
  bool rounded = false;           // clipped to a rounded rectangle of radius 6 and outlined
  std::optional<QRegion> region;  // hit region in window coordinates, built lazily
  bool alwaysShown = false;       // painted and clickable while no mouse is connected
  int imageNormal = 0;            // art numbers; 0 means none
  int imageOn = 0;
  int imageHover = 0;
  int kind = ImageButton;
  int command = 0;
  int param1 = 0;
  int param2 = 0;
  QString text;  // for a check box a "\n" splits it into two lines
  QRgb textColour = 0xFE000000;
  int page = -1;  // -1: on every page
  bool visible = true;
  bool on = false;  // kind 0: the selected item (does not react to clicks); kind 1: ticked
  bool disabled = false;
  int radioGroup = 0;
  int subIndex = 0;
  QString secondText;
  QRectF rect;
  QString toolTip;  // shown when the pointer rests on the item (also while it is disabled)

  // Forget the hit region (after the picture or the rectangle changed).
  void invalidateRegion() { region.reset(); }
};

// What the item rules need to know about the window that owns the items.
struct SkinState {
  int page = 0;            // the window's current page
  bool connected = false;  // a mouse is connected
  int captionCommand = 4;  // items with this command (close, minimise) are always shown
  int hoverIndex = -1;
};

// Painted at all: visible, on the current page (or every page) and, unless always shown or a
// caption button, only while a mouse is connected.
bool itemShown(const SkinItem& item, const SkinState& state);

// Reacts to the pointer: shown, not disabled and not a kind 0 item that is on.
bool itemHittable(const SkinItem& item, const SkinState& state);

// Builds the item's hit region from its normal picture, as drawn into its rectangle, unless it
// has one, is rounded, is a check box or has no picture. Returns the region or null.
const QRegion* ensureItemRegion(SkinItem& item);

// Paints the items in array order.
void paintItems(QPainter& painter, std::vector<SkinItem>& items, const SkinState& state);
void paintItem(QPainter& painter, SkinItem& item, bool hovered);

// Index of the first hittable item that contains the point (its hit region when it has one,
// else its rectangle), or -1.
int hitTestItems(std::vector<SkinItem>& items, const SkinState& state, QPointF point);

// The state change of a click before its command runs: a check box toggles; an image button of a
// radio group (> 0) turns on and turns every other item of its group off.
void applyClickState(std::vector<SkinItem>& items, int index);

// The rectangle an item's painting can touch (label and outline included), for partial repaints.
QRect itemPaintBounds(const SkinItem& item);

}  // namespace qkal::ui
