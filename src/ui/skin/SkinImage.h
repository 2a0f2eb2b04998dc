#pragma once

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QRegion>

namespace qkal::ui {

// The picture with the given art number (":/art/<number>.png"), decoded as premultiplied ARGB.
// A null image when there is no such picture or it cannot be decoded; callers then draw the
// fallback fill instead. Decoded pictures are kept in a process-wide cache (decoding a 1024 x 768
// PNG on every paint would make hover feedback sluggish); the returned QImage shares its data.
// Safe to call from any thread.
QImage skinImage(int number);

// True when the art resources hold the picture (without decoding it).
bool hasSkinImage(int number);

// Drops every cached picture (for tests and to free memory after a skin change).
void clearSkinImageCache();

// Hit region of a picture, in picture coordinates: the union of the horizontal runs of pixels
// that are not fully transparent. The caller moves it to the item's position.
QRegion regionFromImage(const QImage& image);

// The application icon in every size the art provides (16 to 256 pixels).
QIcon applicationIcon();

}  // namespace qkal::ui
