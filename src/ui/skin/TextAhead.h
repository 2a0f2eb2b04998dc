#pragma once
// A text of a window's first frame drawn ahead on another thread.
//
// The first text a thread draws opens the UI face in FreeType and asks fontconfig for its settings
// (several milliseconds for a CJK face), and Qt keeps font engines per thread. The main window's
// first frame shows one text, its version line: the font lookup thread, which has just chosen the
// face, draws that text over a copy of the background it lies on while the window thread shows the
// window, and the first frame copies the finished pixels instead of drawing the text. The pixels
// are the same as drawn in place, as long as the part of the window under them holds nothing but
// that background when the text is drawn (the caller's promise).

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QPainter;

namespace qkal::ui {

// A text drawn twice: a shadow `shift` pixels down and right in black, then the text in `colour`.
struct ShadowedText {
  QRectF box;
  int flags = 0;
  QString text;
  QFont font;
  QColor colour;
  qreal shift = 0;

  bool operator==(const ShadowedText&) const = default;
};

void drawShadowed(QPainter& painter, const ShadowedText& text);

// The pixels of `text` drawn over `background` (a picture drawn at the window's origin, 32 bits a
// pixel), cut to the part the text can touch, and where that part lies in the window.
struct TextPiece {
  QPoint topLeft;
  QImage image;
};
TextPiece drawShadowedOver(const QImage& background, const ShadowedText& text);

class TextAhead {
 public:
  // On the window thread, before the thread that draws is started: the next `drawInto` waits for
  // `draw` or `cancel`.
  void expect();
  // On the drawing thread.
  void draw(const ShadowedText& text, const QImage& background);
  void cancel();

  // On the window thread, painting over the background the piece was drawn on: copies the piece
  // and returns true when it was drawn for `text` and the painter draws 1:1 in window pixels;
  // false (draw it yourself) otherwise. A piece serves one frame and is let go after it, used or
  // not; with nothing expected this returns false at once.
  bool drawInto(QPainter& painter, const ShadowedText& text);

  // How many pieces `drawInto` has copied (for tests).
  int piecesCopied() const { return copied_.load(); }

 private:
  enum class State { Idle, Expected, Ready };
  std::mutex mutex_;
  std::condition_variable ready_;
  State state_ = State::Idle;
  ShadowedText text_;
  TextPiece piece_;
  std::atomic<int> copied_{0};
};

// The one for the main window's first frame.
TextAhead& firstFrameText();

}  // namespace qkal::ui
