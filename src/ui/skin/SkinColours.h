#pragma once

#include <QtGui/qrgb.h>
#include <QtGui/QColor>

namespace qkal::ui::colours {

// The skin's recurring 32-bit ARGB colours. Opaque colours use alpha 0xFE, overlays 0x7A.
inline constexpr QRgb LightText = 0xFEFEFEFE;        // text on dark panels, default item text
inline constexpr QRgb DarkText = 0xFE202020;         // check box labels and slider values on light art
inline constexpr QRgb Black = 0xFE000000;            // default text colour of a new item, text shadows
inline constexpr QRgb MissingNormal = 0xFEA6A6A6;    // fill for a missing normal picture; inactive text
inline constexpr QRgb MissingSelected = 0xFEE9E9E9;  // fill for a missing selected or hover picture
inline constexpr QRgb DisabledOverlay = 0x7A101010;  // over a disabled item and its text
inline constexpr QRgb OutlineNormal = 0xA0808080;    // one-pixel outline of a rounded item
inline constexpr QRgb OutlineSelected = 0xA0DEDEDE;
inline constexpr QRgb SoftShadow = 0x20202020;  // six-pixel soft shadow pen
inline constexpr QRgb LevelBar = 0xFFFE2121;    // red accent of the level bars
inline constexpr QRgb PillCyan = 0x7A20FFFF;    // pill label accent

inline QColor argb(QRgb value) { return QColor::fromRgba(value); }

}  // namespace qkal::ui::colours
