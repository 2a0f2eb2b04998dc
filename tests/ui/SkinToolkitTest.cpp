#include "ui/skin/ArtCatalog.h"
#include "ui/skin/PillLabel.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <gtest/gtest.h>

namespace qkal::ui {
namespace {

QImage transparent(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

TEST(RegionFromImage, CoversExactlyTheNonTransparentPixels) {
  // a ring: 8 x 6 opaque block with a 2 x 2 transparent hole, plus one black opaque pixel and
  // a nearly transparent pixel elsewhere
  QImage image = transparent(20, 12);
  for (int y = 2; y < 8; ++y) {
    for (int x = 3; x < 11; ++x) image.setPixel(x, y, qRgba(200, 30, 30, 255));
  }
  image.setPixel(6, 4, qRgba(0, 0, 0, 0));
  image.setPixel(7, 4, qRgba(0, 0, 0, 0));
  image.setPixel(6, 5, qRgba(0, 0, 0, 0));
  image.setPixel(7, 5, qRgba(0, 0, 0, 0));
  image.setPixel(15, 10, qRgba(0, 0, 0, 255));
  image.setPixel(17, 1, qRgba(255, 255, 255, 1));

  const QRegion region = regionFromImage(image);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool expected = qAlpha(image.pixel(x, y)) != 0;
      EXPECT_EQ(region.contains(QPoint(x, y)), expected) << x << "," << y;
      count += expected;
    }
  }
  int area = 0;
  for (const QRect& r : region) area += r.width() * r.height();
  EXPECT_EQ(area, count);
  EXPECT_EQ(count, 8 * 6 - 4 + 2);
}

TEST(RegionFromImage, TransparentOrNullImageGivesEmptyRegion) {
  EXPECT_TRUE(regionFromImage(transparent(30, 30)).isEmpty());
  EXPECT_TRUE(regionFromImage(QImage()).isEmpty());
  QImage full(5, 4, QImage::Format_RGB32);  // no alpha channel: every pixel belongs
  full.fill(Qt::black);
  EXPECT_EQ(regionFromImage(full), QRegion(0, 0, 5, 4));
}

TEST(RegionFromImage, CircleButtonPictureExcludesItsCorners) {
  const QRegion region = regionFromImage(skinImage(art::CloseNormal));
  ASSERT_FALSE(region.isEmpty());
  EXPECT_TRUE(region.contains(QPoint(21, 21)));
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(41, 41)));
}

TEST(RoundedRectPath, CornersAreCubicsWithControlPointsHalfTheRadiusFromTheCorner) {
  QPainterPath path;
  addRoundedRectPath(path, 10, 20, 100, 50, 8);
  EXPECT_EQ(path.boundingRect(), QRectF(10, 20, 100, 50));
  // moveTo, then per side a line followed by a curve (a curve is 3 elements); the last curve
  // ends on the starting point, which closes the figure
  ASSERT_EQ(path.elementCount(), 1 + 4 * (1 + 3));
  EXPECT_EQ(QPointF(path.elementAt(16)), QPointF(18, 20));
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(18, 20));
  EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(102, 20));
  EXPECT_TRUE(path.elementAt(2).isCurveTo());
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(106, 20));  // r/2 before the corner
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(110, 24));  // r/2 after it
  EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(110, 28));  // r after it
  EXPECT_TRUE(path.contains(QPointF(60, 45)));
  EXPECT_FALSE(path.contains(QPointF(10.5, 20.5)));
}

TEST(RoundedRectPath, ZeroRadiusIsThePlainRectangleAndTheSmallOneUsesFiveAndTwo) {
  QPainterPath plain;
  addRoundedRectPath(plain, 0, 0, 30, 20, 0);
  EXPECT_EQ(plain.boundingRect(), QRectF(0, 0, 30, 20));
  for (int i = 0; i < plain.elementCount(); ++i) EXPECT_FALSE(plain.elementAt(i).isCurveTo());
  EXPECT_TRUE(plain.contains(QPointF(0.2, 0.2)));

  QPainterPath small;
  addSmallRoundedRectPath(small, 0, 0, 40, 30);
  EXPECT_EQ(QPointF(small.elementAt(1)), QPointF(35, 0));
  EXPECT_EQ(QPointF(small.elementAt(2)), QPointF(38, 0));
  EXPECT_EQ(QPointF(small.elementAt(3)), QPointF(40, 2));
  EXPECT_EQ(QPointF(small.elementAt(4)), QPointF(40, 5));
}

TEST(PillLabel, FontSizesAndTheSwitchToTheSmallSize) {
  const QRectF box(0, 0, 300, 40);
  const PillFont fits = choosePillFont(QStringLiteral("Macro"), box, 6, 1033);
  EXPECT_EQ(fits.largePixels, 20);
  EXPECT_EQ(fits.smallPixels, 15);
  EXPECT_FALSE(fits.useSmall);
  EXPECT_EQ(choosePillFont(QStringLiteral("x"), QRectF(0, 0, 50, 10), 2, 1033).largePixels, 12);
  EXPECT_EQ(choosePillFont(QStringLiteral("x"), QRectF(0, 0, 50, 10), 2, 1033).smallPixels, 10);

  // the measured width against the limit width - 2 * inset - 10: equal fits, 10 pixels over does not
  const QString text = QStringLiteral("Function library");
  const QFont large = fontWithFallback(QStringLiteral("Tahoma"), fits.largePixels - 1);
  const qreal measured = QFontMetricsF(large).boundingRect(QRectF(0, 0, 1920, 1080), 0, text).width();
  const qreal inset = 6;
  EXPECT_FALSE(choosePillFont(text, QRectF(0, 0, measured + 2 * inset + 10, 40), inset, 1033).useSmall);
  EXPECT_TRUE(choosePillFont(text, QRectF(0, 0, measured + 2 * inset, 40), inset, 1033).useSmall);
  // too tall: height - inset - 1 below the text height
  EXPECT_TRUE(choosePillFont(QStringLiteral("A"), QRectF(0, 0, 400, 24), 12, 1033).useSmall);
}

TEST(PillLabel, StatesPaintTheirColours) {
  QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
  for (const auto& [state, rgb] : {std::pair{1, 0x20FFFF}, std::pair{3, 0x202020}, std::pair{7, 0x001010}}) {
    image.fill(Qt::black);
    QPainter p(&image);
    drawPillLabel(p, QString(), QRectF(0, 0, 220, 40), 14, 8, state, 1033);
    p.end();
    // the fill shows in the left cap (between the outer and the inner box) and in the middle
    for (const QPoint at : {QPoint(7, 20), QPoint(110, 4)}) {
      const QColor c = image.pixelColor(at);
      const int a = 0x7A;
      EXPECT_NEAR(c.red(), ((rgb >> 16) & 0xFF) * a / 255, 2) << state;
      EXPECT_NEAR(c.green(), ((rgb >> 8) & 0xFF) * a / 255, 2) << state;
      EXPECT_NEAR(c.blue(), (rgb & 0xFF) * a / 255, 2) << state;
    }
  }
}

TEST(UiFontsTable, SixteenEntriesWithTheirPixelSizes) {
  const UiFonts& fonts = uiFonts();
  EXPECT_FALSE(fonts.faceName().isEmpty());
  EXPECT_EQ(fonts[1].pixelSize(), 14);
  EXPECT_EQ(fonts[10].pixelSize(), 42);
  EXPECT_TRUE(fonts[9].bold());
  EXPECT_FALSE(fonts[14].bold());
  EXPECT_EQ(fonts[14].pixelSize(), 9);
  EXPECT_TRUE(fonts[15].bold());
  EXPECT_EQ(fonts[15].pixelSize(), 22);
  EXPECT_EQ(fonts[0].pixelSize(), fonts[6].pixelSize());  // no font: entry 6
  EXPECT_EQ(fonts[17].pixelSize(), fonts[6].pixelSize());
  for (int i = 1; i <= UiFonts::Count; ++i) EXPECT_EQ(fonts[i].family(), fonts.faceName()) << i;
  // the face covers Japanese text
  EXPECT_TRUE(QFontMetricsF(fonts[6]).inFontUcs4(0x65E5));  // 日
}

}  // namespace
}  // namespace qkal::ui
