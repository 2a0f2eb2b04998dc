#pragma once

#include <QtCore/QString>
#include <QtGui/QFont>

#include <array>

namespace qkal::ui {

// The 16 shared fonts of the painted windows, numbered 1 to 16 as the layouts name them.
class UiFonts {
 public:
  static constexpr int Count = 16;

  // Builds the table with `faceName`; sizes are in pixels.
  explicit UiFonts(const QString& faceName);

  // Entry 1..16; any other number gives entry 6, the default font of an item's text.
  const QFont& operator[](int entry) const;
  const QString& faceName() const { return faceName_; }

 private:
  QString faceName_;
  std::array<QFont, Count> fonts_;
};

// Pixel size and weight of each entry (index 0 is entry 1).
struct UiFontFace {
  int pixelSize;
  bool bold;
};
inline constexpr std::array<UiFontFace, UiFonts::Count> uiFontFaces{{
    {14, false},
    {18, false},
    {11, false},
    {13, false},
    {12, false},
    {13, false},
    {14, false},
    {12, false},
    {14, true},
    {42, false},
    {11, true},
    {11, true},
    {12, false},
    {9, false},
    {22, true},
    {12, true},
}};

// The face of the painted user interface: "Meiryo UI" when installed, else "MS PGothic" when
// installed, else the desktop's sans-serif face that covers Japanese ("Noto Sans CJK JP" and
// the like), else the desktop's general font. Needs a QGuiApplication.
QString chooseUiFaceName();

// The process-wide table, built on first use with chooseUiFaceName(). Needs a QGuiApplication.
const UiFonts& uiFonts();

// A font of `face` at `pixelSize`; when `face` is not installed, the user-interface face.
QFont fontWithFallback(const QString& face, int pixelSize, bool bold = false);

}  // namespace qkal::ui
