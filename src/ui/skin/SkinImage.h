#pragma once

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QRegion>

#include <initializer_list>

class QPainter;

namespace qkal::ui {

// A picture as the cache keeps it: only the rectangle of it that is not fully transparent
// (`image`), placed at `offset` inside the picture's full `size`. Mostly transparent pictures
// (the mouse's button overlays, panels) so take a fraction of their full size in memory.
struct SkinPicture {
  QImage image;   // premultiplied ARGB; null when nothing of the picture is drawn
  QPoint offset;  // where `image` sits inside the full picture
  QSize size;     // the full picture; empty when there is no such picture

  bool isNull() const { return size.isEmpty(); }
};

// The picture with the given art number (":/art/<number>.png"), decoded on first use. Decoded
// pictures stay in a process-wide cache up to a memory budget; past it the least recently used
// ones are dropped and decoded again when next asked for (decoding a 1024 x 768 PNG on every
// paint would make hover feedback sluggish). A picture being decoded by one thread is waited
// for by the others, not decoded twice. Safe to call from any thread.
SkinPicture skinPicture(int number);

// The full picture as premultiplied ARGB, or a null image when there is no such picture or it
// cannot be decoded (callers then draw the fallback fill instead). A picture that the cache
// keeps whole is returned sharing the cache's pixels; a trimmed one is put back together in a
// new image, so painting code should prefer drawSkinPicture.
QImage skinImage(int number);

// Draws the picture into `target` (scaled to it when the sizes differ), as drawImage would draw
// the full picture. False, and nothing drawn, when there is no such picture.
bool drawSkinPicture(QPainter& painter, const QRectF& target, int number);

// Hit region of the picture, in picture coordinates (see regionFromImage). The picture is not
// added to the cache for it.
QRegion skinRegion(int number);

// The picture `overlay` drawn over the opaque picture `base`, kept in the cache as one picture of
// base's size. A window whose background always carries the same overlay (the main window's
// panels while a mouse is connected) so holds one decoded picture instead of two; drawn at 0, 0
// it gives the same pixels as `base` and then `overlay`. Null when either picture is missing.
SkinPicture skinLayeredPicture(int base, int overlay);

// Lets the cache drop this picture now (a window that no longer shows it); it is decoded again
// when next asked for. Its memory is freed once no painter holds a copy.
void releaseSkinPicture(int number);

// Starts decoding these pictures on a worker thread, so that a window's first paint finds them
// ready (or waits only for the rest of a decode already under way).
void prefetchSkinImages(std::initializer_list<int> numbers);

// The same for a layered picture (see skinLayeredPicture).
void prefetchLayeredPicture(int base, int overlay);

// True when the art resources hold the picture (without decoding it).
bool hasSkinImage(int number);

// Drops every cached picture (for tests and to free memory after a skin change).
void clearSkinImageCache();

// Memory budget of the cache in bytes of pixels (the default holds the main window and one dialog
// with room to spare), and the bytes it holds now.
void setSkinImageBudget(qint64 bytes);
qint64 skinImageCacheBytes();

// Hit region of a picture, in picture coordinates: the union of the horizontal runs of pixels
// that are not fully transparent. The caller moves it to the item's position.
QRegion regionFromImage(const QImage& image);

// The application icon in every size the art provides (16 to 256 pixels), decoded once and
// shared by every window and the notification icon. Window thread only.
QIcon applicationIcon();

}  // namespace qkal::ui
