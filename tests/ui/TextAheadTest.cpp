#include "ui/skin/TextAhead.h"

#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <thread>

#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

// A background with something in every pixel, so a piece copied to the wrong place shows.
QImage stripes(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF));
  return image;
}

QImage drawnInPlace(const QImage& background, const ShadowedText& text) {
  QImage image = background.copy();
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  drawShadowed(painter, text);
  return image;
}

QFont uiFont(int pixelSize, bool bold) { return fontWithFallback(uiFonts().faceName(), pixelSize, bold); }

// What another thread draws ahead and the window copies is what the window would have drawn:
// Latin and Japanese text, a piece cut at the window's edges, a larger shadow, bold.
TEST(TextAhead, ThePieceDrawnOnAnotherThreadIsTheTextDrawnInPlace) {
  const QImage background = stripes(QSize(300, 120));
  const ShadowedText cases[] = {
      {QRectF(23, 10, 250, 100), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Software version:1.2"),
       uiFont(12, false), QColor(0xB8, 0xBC, 0xC2), 1},
      {QRectF(0, 0, 300, 120), Qt::AlignCenter, QStringLiteral("ソフトウェアバージョン"), uiFont(42, true),
       QColor(0xFE, 0xFE, 0xFE), 2},
      {QRectF(-6, -10, 200, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Wg|"), uiFont(30, false), Qt::red, 1},
  };
  for (const ShadowedText& text : cases) {
    SCOPED_TRACE(text.text.toStdString());
    TextAhead ahead;
    ahead.expect();
    std::thread([&] { ahead.draw(text, background); }).join();
    QImage copied = background.copy();
    QPainter painter(&copied);
    ASSERT_TRUE(ahead.drawInto(painter, text));
    EXPECT_EQ(painter.font(), text.font);  // left as drawing the text leaves it
    EXPECT_EQ(painter.pen().color(), text.colour);
    painter.end();
    EXPECT_EQ(copied, drawnInPlace(background, text));
    EXPECT_EQ(ahead.piecesCopied(), 1);
  }
}

// The window draws the text itself when no piece is coming, when the piece was drawn for another
// text, when drawing it would not be 1:1, and after the one frame a piece serves.
TEST(TextAhead, OnlyAMatchingPieceIsCopiedAndOnlyOnce) {
  const QImage background = stripes(QSize(200, 60));
  const ShadowedText text{
      QRectF(5, 5, 190, 50), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Software version:1.2"),
      uiFont(12, false),     QColor(0xB8, 0xBC, 0xC2),        1};
  ShadowedText other = text;
  other.text = QStringLiteral("Software version:1.3");
  QImage canvas = background.copy();
  QPainter painter(&canvas);

  TextAhead ahead;
  EXPECT_FALSE(ahead.drawInto(painter, text));  // nothing expected: no wait
  ahead.expect();
  std::thread([&] { ahead.cancel(); }).join();
  EXPECT_FALSE(ahead.drawInto(painter, text));

  ahead.expect();
  ahead.draw(other, background);
  EXPECT_FALSE(ahead.drawInto(painter, text));
  EXPECT_FALSE(ahead.drawInto(painter, other));  // let go with the frame that did not use it

  ahead.expect();
  ahead.draw(text, background);
  painter.scale(2, 2);
  EXPECT_FALSE(ahead.drawInto(painter, text));
  painter.resetTransform();

  ahead.expect();
  ahead.draw(text, background);
  EXPECT_TRUE(ahead.drawInto(painter, text));
  EXPECT_FALSE(ahead.drawInto(painter, text));
  ahead.cancel();  // a late cancel (the drawing thread's end) changes nothing
  EXPECT_FALSE(ahead.drawInto(painter, text));
  painter.end();
  EXPECT_EQ(ahead.piecesCopied(), 1);
  EXPECT_EQ(canvas, drawnInPlace(background, text));
}

}  // namespace
}  // namespace qkal::ui
