#include "ui/skin/ArtCatalog.h"
#include "ui/skin/EmbeddedArt.h"
#include "ui/skin/MouseArt.h"
#include "ui/skin/SkinImage.h"

#include <QtCore/QThreadPool>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qkal::ui {
namespace {

constexpr qint64 DefaultBudget = 20 * 1024 * 1024;

QImage decodedPng(int number) {
  (void)skinPicture(number);  // registers the art resources
  // Opaque art is kept opaque (copied when drawn), the rest premultiplied (blended).
  const QImage png(QStringLiteral(":/art/%1.png").arg(number));
  return png.convertToFormat(png.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// However the cache keeps a picture, what it gives back and what it draws is the PNG itself.
// Cases: button overlays of both mice (mostly transparent), the panel overlay, an opaque
// background, a caption button, a tile drawn scaled.
TEST(SkinImageCache, KeptPicturesDrawLikeThePng) {
  for (int number :
       {qkal10Art.buttons.front().overlay, qkal10Art.buttons.back().overlay, qkal20Art.buttons.back().overlay,
        art::PanelOverlay, art::MainBackground, art::CloseNormal, art::LeftClick}) {
    SCOPED_TRACE(number);
    const QImage png = decodedPng(number);
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(skinImage(number), png);
    EXPECT_EQ(skinRegion(number), regionFromImage(png));
    for (const QRectF target :
         {QRectF(QPointF(7, 5), QSizeF(png.size())), QRectF(3, 2, png.width() / 2, png.height() / 2)}) {
      QImage expected(png.width() + 10, png.height() + 10, QImage::Format_ARGB32_Premultiplied);
      expected.fill(QColor(10, 60, 90));
      QImage drawn = expected;
      QPainter(&expected).drawImage(target, png);
      QPainter painter(&drawn);
      EXPECT_TRUE(drawSkinPicture(painter, target, number));
      painter.end();
      if (target.size() == QSizeF(png.size())) {
        EXPECT_EQ(drawn, expected);
      } else {
        // Scaled: the same pixels up to where a sampled edge falls.
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
          for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y);
        EXPECT_LE(differing, (png.width() + png.height()) * 2);
      }
    }
  }
  QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  EXPECT_FALSE(drawSkinPicture(painter, QRectF(0, 0, 4, 4), 193));
  EXPECT_TRUE(skinPicture(193).isNull());
}

// The pictures of the first frame are carried ready to draw: the cache's picture is the program's
// embedded pixels themselves (no decoded copy), equal to the PNG (the transparent ones
// premultiplied exactly as the run-time conversion does), and letting one go, which gives its
// pages back to the system, leaves it readable by whoever still holds it and by the next request.
TEST(SkinImageCache, TheFirstFrameIsDrawnFromTheEmbeddedPixels) {
  EXPECT_TRUE(embeddedArt(art::PanelOverlay).pixels.empty());
  if (embeddedArt(art::MainBackground).pixels.empty()) GTEST_SKIP() << "this build carries its art as PNG only";
  for (int number : {art::MainBackground, art::Logo, art::TitleStrip, art::CloseNormal, art::MinimiseNormal}) {
    SCOPED_TRACE(number);
    const EmbeddedArt embedded = embeddedArt(number);
    ASSERT_FALSE(embedded.pixels.empty());
    clearSkinImageCache();
    const QImage png = decodedPng(number);
    EXPECT_EQ(embedded.premultipliedAlpha, png.hasAlphaChannel());
    const SkinPicture held = skinPicture(number);
    EXPECT_EQ(held.image.constBits(), embedded.pixels.data());
    EXPECT_EQ(held.image, png);
    releaseSkinPicture(number);
    EXPECT_EQ(held.image, png);
    const SkinPicture again = skinPicture(number);
    EXPECT_EQ(again.image.constBits(), embedded.pixels.data());
    EXPECT_EQ(again.image, png);
  }
}

// The thirty button overlays (640 x 400 each) are kept as their lit part: together under 10% of
// what they take decoded whole, so the glows of every button, once shown, take little memory.
TEST(SkinImageCache, ButtonOverlaysAreKeptTrimmed) {
  clearSkinImageCache();
  qint64 kept = 0, whole = 0;
  for (MouseModel m : {MouseModel::QKal10, MouseModel::QKal20}) {
    for (const MouseButtonArt& b : mouseModelArt(m).buttons) {
      const SkinPicture p = skinPicture(b.overlay);
      ASSERT_EQ(p.size, QSize(640, 400));
      kept += p.image.sizeInBytes();
      whole += qint64(p.size.width()) * p.size.height() * 4;
    }
  }
  EXPECT_LT(kept * 10, whole);
  EXPECT_EQ(skinImageCacheBytes(), kept);
}

// The hit regions of every button of a mouse leave nothing decoded behind (the glows are decoded
// on hover); a picture already kept gives its region without a second decode.
TEST(SkinImageCache, HitRegionsLeaveNoPictureBehind) {
  clearSkinImageCache();
  for (const MouseButtonArt& b : mouseModelArt(MouseModel::QKal20).buttons) {
    EXPECT_EQ(skinRegion(b.overlay), regionFromImage(skinImage(b.overlay))) << b.overlay;
    clearSkinImageCache();
    EXPECT_FALSE(skinRegion(b.overlay).isEmpty());
    EXPECT_EQ(skinImageCacheBytes(), 0) << b.overlay;
  }
}

TEST(SkinImageCache, StaysWithinItsBudgetAndDecodesDroppedPicturesAgain) {
  clearSkinImageCache();
  constexpr qint64 budget = 4 * 1024 * 1024;
  setSkinImageBudget(budget);
  for (int number : artNumbers()) {
    const SkinPicture p = skinPicture(number);
    EXPECT_LE(skinImageCacheBytes(), std::max(budget, p.image.sizeInBytes())) << number;
  }
  // Long dropped, the background comes back whole and is then served from the cache.
  EXPECT_EQ(skinImage(art::MainBackground), decodedPng(art::MainBackground));
  // The picture just asked for stays even when it alone is over the budget.
  setSkinImageBudget(1024);
  const QImage a = skinImage(art::MainBackground);
  const QImage b = skinImage(art::MainBackground);
  EXPECT_EQ(a.constBits(), b.constBits());
  EXPECT_EQ(skinImageCacheBytes(), a.sizeInBytes());
  setSkinImageBudget(DefaultBudget);
}

// The main window's background with its panels is one picture: the same pixels as the background
// drawn and the panels over it, cached once; letting the plain background go takes it out of the
// cache. A missing layer gives no picture.
TEST(SkinImageCache, LayeredPictureIsTheOverlayOverTheBase) {
  QImage expected = decodedPng(art::MainBackground);
  QPainter(&expected).drawImage(0, 0, decodedPng(art::PanelOverlay));
  clearSkinImageCache();
  const SkinPicture layered = skinLayeredPicture(art::MainBackground, art::PanelOverlay);
  EXPECT_EQ(layered.size, QSize(1024, 768));
  EXPECT_EQ(layered.offset, QPoint(0, 0));
  EXPECT_EQ(layered.image, expected);
  EXPECT_EQ(skinLayeredPicture(art::MainBackground, art::PanelOverlay).image.constBits(), layered.image.constBits());
  // Cached: the layered picture and the plain background it was made from, not the overlay.
  const qint64 background = skinPicture(art::MainBackground).image.sizeInBytes();
  EXPECT_EQ(skinImageCacheBytes(), layered.image.sizeInBytes() + background);
  releaseSkinPicture(art::MainBackground);
  EXPECT_EQ(skinImageCacheBytes(), layered.image.sizeInBytes());
  EXPECT_TRUE(skinLayeredPicture(art::MainBackground, 193).isNull());
  EXPECT_TRUE(skinLayeredPicture(193, art::PanelOverlay).isNull());
}

// Threads asking for the same picture at once get one decode: all of them share its pixels
// (a second decode would give another buffer, since every result is still held).
TEST(SkinImageCache, ConcurrentRequestsDecodeOnce) {
  clearSkinImageCache();
  std::vector<SkinPicture> results(6);
  std::vector<std::thread> threads;
  for (SkinPicture& r : results) threads.emplace_back([&r] { r = skinPicture(art::EditorBackground); });
  for (std::thread& t : threads) t.join();
  for (const SkinPicture& r : results) {
    ASSERT_FALSE(r.image.isNull());
    EXPECT_EQ(r.image.constBits(), results.front().image.constBits());
  }
  // A prefetch on the pool and a request that comes while it runs end the same way.
  clearSkinImageCache();
  prefetchSkinImages({art::SettingsBackground});
  const QImage mine = skinImage(art::SettingsBackground);
  EXPECT_EQ(mine.size(), QSize(1024, 768));
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(skinImage(art::SettingsBackground).constBits(), mine.constBits());
}

}  // namespace
}  // namespace qkal::ui
