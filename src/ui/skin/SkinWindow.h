#pragma once

#include "ui/skin/SkinItem.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <vector>

namespace qkal::ui {

// The skin behaviour of every skinned window, over its Qt base (QWidget for the main window,
// QDialog for the dialogs): a frameless, fixed-size surface that paints a background picture,
// the window's fixed art, its SkinItems and its own content in one paint event (Qt composes the
// paint in the window's back buffer and shows it in one step), and turns pointer events into
// hover feedback and item clicks.
//
// A click dispatches only when the left button goes down and comes up on the same item; a press
// dragged off the item dispatches nothing. A press on no item drags the window.
template <class Base>
class SkinSurface : public Base {
 public:
  SkinSurface(int backgroundImage, QSize size, QWidget* parent, Qt::WindowFlags flags);

  std::vector<SkinItem>& items() { return items_; }
  const std::vector<SkinItem>& items() const { return items_; }
  SkinItem& item(int index) { return items_.at(static_cast<size_t>(index)); }
  int addItem(const SkinItem& item);

  int hoverIndex() const { return state_.hoverIndex; }
  int pressedIndex() const { return pressedIndex_; }
  int currentPage() const { return state_.page; }
  void setCurrentPage(int page);
  bool deviceConnected() const { return state_.connected; }
  void setDeviceConnected(bool connected);
  void setCaptionCommand(int command) { state_.captionCommand = command; }
  const SkinState& skinState() const { return state_; }
  int backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(int number);

  // The item under a point in window coordinates, by the hit-test rules, or -1.
  int itemAt(QPointF point);

  // Clips the window to a rounded rectangle (the pop-ups use 10-pixel corners).
  void setRoundedShape(qreal radius);

  // The tool tip for a point: the tip of the shown item under it (a disabled one included), or
  // an empty text. Windows add tips for their own painted content.
  virtual QString toolTipAt(QPointF point) const;

  // True from the moment the window is shown until it receives a left press of its own. While
  // it is true, the second press of a double click (whose first press went to the window that
  // opened this one) and the release that ends it are ignored.
  bool awaitingFirstPress() const { return awaitingFirstPress_; }

 protected:
  // Paint steps, in order. The default background draws the background picture at 0, 0.
  virtual void paintBackground(QPainter& painter);
  virtual void paintFixedArt(QPainter& painter);
  virtual void paintContent(QPainter& painter);

  // Called on a click; the default does nothing.
  virtual void onItemClicked(int index);
  // Called after onItemClicked (SkinWindow emits itemClicked from here).
  virtual void afterItemClicked(int) {}

  // A left press on no item. Return true when the window handled it; the default starts a
  // window drag and returns true.
  virtual bool pressOnEmpty(QMouseEvent* event);

  // Sets hoverIndex and repaints the two items whose look changed.
  void setHoverIndex(int index);
  void repaintItem(int index);

  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<SkinItem> items_;
  SkinState state_;
  int pressedIndex_ = -1;
  int backgroundImage_ = 0;
  bool dragging_ = false;
  QPoint dragOffset_;
  bool awaitingFirstPress_ = false;
  bool swallowRelease_ = false;
};

extern template class SkinSurface<QWidget>;
extern template class SkinSurface<QDialog>;

// A skinned top-level window (the main window).
class SkinWindow : public SkinSurface<QWidget> {
  Q_OBJECT
 public:
  explicit SkinWindow(int backgroundImage, QSize size = QSize(1024, 768), QWidget* parent = nullptr);

 signals:
  // An item was clicked (pressed and released on it). Emitted after onItemClicked.
  void itemClicked(int index);

 protected:
  void afterItemClicked(int index) override { emit itemClicked(index); }
};

}  // namespace qkal::ui
