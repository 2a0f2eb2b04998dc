#include "ui/skin/SkinImage.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QResource>
#include <QtCore/QSysInfo>
#include <QtCore/QThreadPool>
#include <QtCore/QVector>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <png.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ui/skin/ArtCatalog.h"
#include "ui/skin/EmbeddedArt.h"

// The art is compiled into the static library qkal_art; a static library's resources must be
// registered explicitly. Q_INIT_RESOURCE may not be used inside a namespace.
static void registerArtResources() { Q_INIT_RESOURCE(qkal_art); }

namespace qkal::ui {
namespace {

// Enough for the main window's pictures and those of one dialog over it, so moving between them
// decodes nothing again; the mouse's button overlays are small once trimmed.
constexpr qint64 DefaultBudget = 20 * 1024 * 1024;

struct Entry {
  SkinPicture picture;
  quint64 lastUse = 0;
  bool ready = false;  // false while a thread decodes it
};

struct ImageCache {
  std::mutex lock;
  std::condition_variable decoded;
  QHash<int, Entry> entries;  // a picture with an empty size records a missing or undecodable one
  quint64 useCount = 0;
  qint64 bytes = 0;
  qint64 budget = DefaultBudget;
};

ImageCache& cache() {
  static ImageCache instance;
  return instance;
}

void ensureResources() {
  static std::once_flag once;
  std::call_once(once, registerArtResources);
}

QString pathOf(int number) { return QStringLiteral(":/art/%1.png").arg(number); }

// Cache key of a layered picture; art numbers are positive and below 4096.
int layeredKey(int base, int overlay) { return -(base * 4096 + overlay); }

// The art is PNG only, compiled in uncompressed: libpng reads it straight from the resource's bytes
// into the picture's pixels. No image plugin is looked up, so pictures can be decoded on a worker
// thread before the application object exists (the main window's background is). Opaque pictures
// come back as RGB32, the others as ARGB32 (not premultiplied); null when the bytes are not a PNG.
QImage readPng(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, resource.data(), static_cast<size_t>(resource.size()))) return {};
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // The byte order of a QRgb in memory.
  png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
               alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
    png_image_free(&png);
    return {};
  }
  return image;
}

// The smallest rectangle holding every pixel that is not fully transparent (empty when none).
QRect drawnBounds(const QImage& image) {
  // The sizes are read once: QImage's accessors are calls into the library, not inlined.
  const int width = image.width(), height = image.height();
  int top = height, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int first = 0;
    while (first < width && qAlpha(row[first]) == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (qAlpha(row[last]) == 0) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A picture carried ready to draw: an image over the program's read-only data, no copy.
SkinPicture embeddedPicture(int number) {
  const EmbeddedArt art = embeddedArt(number);
  const std::optional<QSize> size = artSize(number);
  if (art.pixels.empty() || !size || art.pixels.size() != size_t(size->width()) * size_t(size->height()) * 4) return {};
  SkinPicture picture;
  picture.size = *size;
  picture.image = QImage(art.pixels.data(), size->width(), size->height(), qsizetype(size->width()) * 4,
                         art.premultipliedAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  return picture;
}

// The pages of an embedded picture are dropped from the process once it is let go: untouched
// since the program was loaded, they are read again from the program file (the page cache) if
// the picture is shown again, so this is safe even while another thread still reads them.
void dropEmbeddedPages(int number) {
#ifdef __linux__
  const std::span<const unsigned char> pixels = embeddedArt(number).pixels;
  if (pixels.empty()) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(pixels.data()) + page - 1) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(pixels.data()) + pixels.size()) / page * page;
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)number;
#endif
}

SkinPicture decode(int number) {
  if (SkinPicture picture = embeddedPicture(number); !picture.isNull()) return picture;
  QImage full = readPng(pathOf(number));
  if (full.isNull()) return {};
  // Opaque pictures stay opaque (drawn as plain copies); the others are premultiplied once here,
  // the format QPainter blends fastest. Both conversions work in place.
  full.convertTo(full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  SkinPicture picture;
  picture.size = full.size();
  const QRect bounds = drawnBounds(full);
  if (bounds.isEmpty()) return picture;
  // Kept whole unless trimming saves a quarter or more and at least 64 KiB (a small picture is
  // not worth an offset).
  const qint64 fullArea = qint64(full.width()) * full.height();
  const qint64 drawnArea = qint64(bounds.width()) * bounds.height();
  if (drawnArea * 4 > fullArea * 3 || (fullArea - drawnArea) * 4 < 64 * 1024) {
    picture.image = full;
  } else {
    picture.image = full.copy(bounds);
    picture.offset = bounds.topLeft();
  }
  return picture;
}

// Drops the least recently used decoded pictures until the cache fits its budget; `keep` (the
// picture just asked for) stays even when it alone is over.
void evict(ImageCache& c, int keep) {
  while (c.bytes > c.budget) {
    auto victim = c.entries.end();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (it.key() == keep || !it->ready || it->picture.image.isNull()) continue;
      if (victim == c.entries.end() || it->lastUse < victim->lastUse) victim = it;
    }
    if (victim == c.entries.end()) return;
    c.bytes -= victim->picture.image.sizeInBytes();
    c.entries.erase(victim);
  }
}

// The cached picture under `key`, made by `make` on first use (outside the lock; a thread that
// asks while another one makes it waits for that one).
template <class Make>
SkinPicture cachedPicture(int key, Make make) {
  ensureResources();
  ImageCache& c = cache();
  std::unique_lock guard(c.lock);
  for (;;) {
    auto it = c.entries.find(key);
    if (it == c.entries.end()) break;
    if (it->ready) {
      it->lastUse = ++c.useCount;
      return it->picture;
    }
    c.decoded.wait(guard);  // another thread is making it
  }
  c.entries.insert(key, Entry{});
  guard.unlock();
  const SkinPicture picture = make();
  guard.lock();
  Entry& entry = c.entries[key];
  entry.picture = picture;
  entry.ready = true;
  entry.lastUse = ++c.useCount;
  c.bytes += picture.image.sizeInBytes();
  evict(c, key);
  c.decoded.notify_all();
  return picture;
}

// The picture as the cache holds it when it does, else decoded for the caller alone.
SkinPicture cachedOrDecoded(int number) {
  {
    ImageCache& c = cache();
    std::lock_guard guard(c.lock);
    const auto it = c.entries.constFind(number);
    if (it != c.entries.cend() && it->ready) return it->picture;
  }
  return decode(number);
}

SkinPicture layer(int base, int overlay) {
  // The overlay is decoded for this only; the base comes through the cache, where the window's
  // first frames (before a mouse is loaded) have it alone.
  const SkinPicture top = cachedOrDecoded(overlay);
  const SkinPicture bottom = skinPicture(base);
  if (bottom.isNull() || top.isNull()) return {};
  QImage image;
  if (bottom.image.size() == bottom.size) {
    image = bottom.image.copy();
  } else {
    image = QImage(bottom.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
  }
  QPainter painter(&image);
  if (bottom.image.size() != bottom.size && !bottom.image.isNull()) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(bottom.offset, bottom.image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (!top.image.isNull()) painter.drawImage(top.offset, top.image);
  painter.end();
  SkinPicture picture;
  picture.image = image;
  picture.size = bottom.size;
  return picture;
}

}  // namespace

SkinPicture skinPicture(int number) {
  if (number <= 0) return {};
  return cachedPicture(number, [number] { return decode(number); });
}

SkinPicture skinLayeredPicture(int base, int overlay) {
  if (base <= 0 || overlay <= 0 || base >= 4096 || overlay >= 4096) return {};
  return cachedPicture(layeredKey(base, overlay), [base, overlay] { return layer(base, overlay); });
}

void releaseSkinPicture(int number) {
  ImageCache& c = cache();
  std::lock_guard guard(c.lock);
  const auto it = c.entries.find(number);
  if (it == c.entries.end() || !it->ready) return;  // one being decoded is filled in by its thread
  c.bytes -= it->picture.image.sizeInBytes();
  c.entries.erase(it);
  dropEmbeddedPages(number);
}

QImage skinImage(int number) {
  const SkinPicture picture = skinPicture(number);
  if (picture.isNull()) return {};
  if (picture.image.size() == picture.size) return picture.image;
  QImage full(picture.size, QImage::Format_ARGB32_Premultiplied);
  full.fill(Qt::transparent);
  if (!picture.image.isNull()) {
    QPainter painter(&full);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(picture.offset, picture.image);
  }
  return full;
}

bool drawSkinPicture(QPainter& painter, const QRectF& target, int number) {
  const SkinPicture picture = skinPicture(number);
  if (picture.isNull()) return false;
  if (picture.image.isNull()) return true;
  if (target.size() == QSizeF(picture.size)) {
    painter.drawImage(target.topLeft() + QPointF(picture.offset), picture.image);
    return true;
  }
  const qreal sx = target.width() / picture.size.width();
  const qreal sy = target.height() / picture.size.height();
  painter.drawImage(QRectF(target.x() + picture.offset.x() * sx, target.y() + picture.offset.y() * sy,
                           picture.image.width() * sx, picture.image.height() * sy),
                    picture.image);
  return true;
}

QRegion skinRegion(int number) {
  // A picture decoded only for its region is not kept: the window asks for the regions of every
  // button of the mouse at once, and their glows are drawn one at a time, on hover.
  ensureResources();
  const SkinPicture picture = cachedOrDecoded(number);
  return regionFromImage(picture.image).translated(picture.offset);
}

void prefetchSkinImages(std::initializer_list<int> numbers) {
  const std::vector<int> list(numbers);
  QThreadPool::globalInstance()->start([list] {
    for (int number : list) (void)skinPicture(number);
  });
}

void prefetchLayeredPicture(int base, int overlay) {
  QThreadPool::globalInstance()->start([base, overlay] { (void)skinLayeredPicture(base, overlay); });
}

bool hasSkinImage(int number) {
  if (number <= 0) return false;
  ensureResources();
  return QFile::exists(pathOf(number));
}

void clearSkinImageCache() {
  ImageCache& c = cache();
  std::lock_guard guard(c.lock);
  // A picture another thread is decoding stays: that thread fills its entry in.
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    if (it->ready) {
      c.bytes -= it->picture.image.sizeInBytes();
      it = c.entries.erase(it);
    } else {
      ++it;
    }
  }
}

void setSkinImageBudget(qint64 bytes) {
  ImageCache& c = cache();
  std::lock_guard guard(c.lock);
  c.budget = std::max<qint64>(bytes, 0);
  evict(c, 0);
}

qint64 skinImageCacheBytes() {
  ImageCache& c = cache();
  std::lock_guard guard(c.lock);
  return c.bytes;
}

QRegion regionFromImage(const QImage& image) {
  if (image.isNull()) return {};
  const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int width = argb.width();
  // One rectangle per run; a row whose runs equal the previous row's extends those rectangles
  // downwards, which keeps the list y-x banded as QRegion::setRects wants it.
  QVector<QRect> rects;
  QVector<QPair<int, int>> previousRuns;
  QVector<QPair<int, int>> runs;
  qsizetype bandStart = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    runs.clear();
    int x = 0;
    while (x < width) {
      while (x < width && qAlpha(row[x]) == 0) ++x;
      if (x == width) break;
      const int start = x;
      while (x < width && qAlpha(row[x]) != 0) ++x;
      runs.append({start, x});
    }
    if (!runs.isEmpty() && runs == previousRuns) {
      for (qsizetype i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
    } else {
      bandStart = rects.size();
      for (const auto& [start, end] : runs) rects.append(QRect(start, y, end - start, 1));
    }
    previousRuns = runs;
  }
  QRegion region;
  if (!rects.isEmpty()) region.setRects(rects.constData(), static_cast<int>(rects.size()));
  return region;
}

QIcon applicationIcon() {
  ensureResources();
  // Made once and never destroyed (a static's destructor would free its pixmaps after the
  // application object is gone).
  static const QIcon* const icon = [] {
    auto* made = new QIcon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      const QImage image = readPng(QStringLiteral(":/art/icon/%1.png").arg(size));
      if (!image.isNull()) made->addPixmap(QPixmap::fromImage(image));
    }
    return made;
  }();
  return *icon;
}

}  // namespace qkal::ui
