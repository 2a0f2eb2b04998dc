#include "ui/skin/TextAhead.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>

#include "ui/skin/SkinColours.h"

namespace qkal::ui {

void drawShadowed(QPainter& painter, const ShadowedText& text) {
  painter.setFont(text.font);
  painter.setPen(colours::argb(colours::Black));
  painter.drawText(text.box.translated(text.shift, text.shift), text.flags, text.text);
  painter.setPen(text.colour);
  painter.drawText(text.box, text.flags, text.text);
}

TextPiece drawShadowedOver(const QImage& background, const ShadowedText& text) {
  if (background.isNull() || background.depth() != 32) return {};
  // A font of this thread's own: a QFont shared with another thread would have its engine data
  // swapped back and forth between the two threads' font caches.
  QFont font(text.font.family());
  font.setPixelSize(text.font.pixelSize());
  font.setBold(text.font.bold());
  font.setStyleHint(text.font.styleHint());
  font.setStyleStrategy(text.font.styleStrategy());
  if (font != text.font) return {};
  ShadowedText own = text;
  own.font = font;

  // The laid-out text with room for glyphs that reach past their advance, then the shadow.
  const QRectF laidOut = QFontMetricsF(font).boundingRect(text.box, text.flags, text.text);
  const QRect part =
      laidOut.adjusted(-4, -4, text.shift + 4, text.shift + 4).toAlignedRect().intersected(background.rect());
  if (part.isEmpty()) return {};

  TextPiece piece{part.topLeft(), background.copy(part)};
  QPainter painter(&piece.image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(-part.topLeft());
  drawShadowed(painter, own);
  return piece;
}

void TextAhead::expect() {
  std::lock_guard lock(mutex_);
  state_ = State::Expected;
  piece_ = {};
}

void TextAhead::draw(const ShadowedText& text, const QImage& background) {
  TextPiece piece = drawShadowedOver(background, text);
  std::lock_guard lock(mutex_);
  if (state_ != State::Expected) return;
  text_ = text;
  piece_ = std::move(piece);
  state_ = State::Ready;
  ready_.notify_all();
}

void TextAhead::cancel() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Expected) return;
  state_ = State::Idle;
  ready_.notify_all();
}

bool TextAhead::drawInto(QPainter& painter, const ShadowedText& text) {
  TextPiece piece;
  {
    std::unique_lock lock(mutex_);
    if (state_ == State::Idle) return false;
    ready_.wait(lock, [this] { return state_ != State::Expected; });
    if (state_ != State::Ready) return false;
    state_ = State::Idle;
    if (!(text_ == text)) {
      piece_ = {};
      return false;
    }
    piece = std::move(piece_);
    piece_ = {};
  }
  const QPaintDevice* device = painter.device();
  if (piece.image.isNull() || !device || device->devicePixelRatio() != 1.0 || !painter.transform().isIdentity() ||
      painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return false;
  }
  painter.drawImage(piece.topLeft, piece.image);
  // The painter is left as drawing the text would have left it.
  painter.setFont(text.font);
  painter.setPen(text.colour);
  ++copied_;
  return true;
}

TextAhead& firstFrameText() {
  static TextAhead ahead;
  return ahead;
}

}  // namespace qkal::ui
