#pragma once
// Where the main window puts what it paints beyond its items: profile tabs, level plates with
// their slider rows, the mouse picture, the button list, the progress bar and the notice. The
// positions fit the cards of the panel picture (stage 12,104..620,732; button list card
// 624,104..994,492 with the list in 629,160..983,481; command card 636,512..982,732).
#include <QtCore/QRectF>

#include <array>

namespace qkal::ui::layout {

inline constexpr int WindowWidth = 1024;
inline constexpr int WindowHeight = 768;

// Profile tabs (120 x 36) in a row above the stage's red rail.
inline constexpr int TabX = 16, TabY = 108, TabWidth = 120, TabHeight = 36, TabPitch = 120;

// Level plates (318 x 67) in a column on the right of the stage; each plate carries the X and Y
// slider rows of its level. A plate sits 88 pixels left of and 14 pixels above the label of its
// first row.
inline constexpr int PlateX = 298, PlateY = 162, PlatePitch = 82, PlateWidth = 318, PlateHeight = 67;
inline constexpr int PlateLabelDx = 88, PlateLabelDy = 14;
inline constexpr int RowLabelWidth = 18, RowHeight = 20, RowPitch = 22;
inline constexpr int TrackDx = 22, TrackWidth = 132, TrackHeight = 10;

// The 640 x 400 mouse picture, left of the level column; its transparent margins reach under the
// column and past the window's left edge (the mice are drawn in the middle of their pictures, the
// 18-button model within x 182..453, so it lands in 24..295, clear of the plates at 298).
inline constexpr int PictureX = -158, PictureY = 124;

// Button list: 34-pixel rows in the inset of the right card.
inline constexpr QRectF ListRect(629, 160, 354, 321);
inline constexpr int ListRowHeight = 34;
inline constexpr int ListHitTop = 163, ListHitBottom = 478;  // rows hit-test the buttons only here

// Card captions.
inline constexpr QRectF ListCaption(648, 112, 330, 36);
inline constexpr QRectF CommandCaption(660, 520, 310, 40);

// Status under the stage: progress bar and notice.
inline constexpr QRectF ProgressRect(40, 700, 552, 8);
inline constexpr QRectF NoticeRect(40, 664, 552, 30);

// The four enable-flag check boxes (items 16..19), in the lower part of the stage.
inline constexpr std::array<QPointF, 4> EnableFlagPos{{{40, 600}, {185, 600}, {330, 600}, {475, 600}}};

// "No device !!" is centred in this box; the version line sits at its lower left corner.
inline constexpr QRectF NoDeviceBox(0, 100, 1024, 668);
inline constexpr QRectF VersionBox(23, 92, 1016 - 23, 664);

// Names of the picture buttons in the user interface's order: an entry of the button-name table
// that lists side and G buttons (bt_order), or -1 for a button without a name of its own
// ("Gaming" and a running number).
inline constexpr std::array<int, 12> Short9ButtonNames{0, 1, 2, 10, 11, -1, -1, -1, -1, -1, -1, -1};
inline constexpr std::array<int, 18> Long64ButtonNames{0, 1, 2, 8, 9, 5, 6, 7, -1, 3, 4, -1, -1, -1, -1, -1, 11, 10};

}  // namespace qkal::ui::layout
