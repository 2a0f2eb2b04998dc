#pragma once
// Pictures the program carries ready to draw, besides their PNG: the ones its first frame shows
// (the main window's background, the logo, the title strip, the close and minimise buttons), so
// no start spends time decoding them.

#include <span>

namespace qkal::ui {

struct EmbeddedArt {
  // Rows of 32-bit pixels (width x 4 bytes each, no padding) in the program's read-only data,
  // aligned to a page: QImage::Format_ARGB32_Premultiplied when `premultipliedAlpha`, else
  // QImage::Format_RGB32.
  std::span<const unsigned char> pixels;
  bool premultipliedAlpha = false;
};

// Picture `number`; its pixels are empty when it is carried as PNG only (every other picture, and
// every build whose tool chain cannot embed a file).
EmbeddedArt embeddedArt(int number);

}  // namespace qkal::ui
