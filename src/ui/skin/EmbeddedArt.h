#pragma once
// Pictures the program carries ready to draw, besides their PNG: the one its first frame shows
// (the main window's background), so no start spends time decoding it.

#include <span>

namespace qkal::ui {

// The pixels of picture `number` as rows of Format_RGB32 (width x 4 bytes each, no padding) in
// the program's read-only data, aligned to a page; empty when the picture is carried as PNG only
// (every other picture, and every build whose tool chain cannot embed a file).
std::span<const unsigned char> embeddedArtPixels(int number);

}  // namespace qkal::ui
