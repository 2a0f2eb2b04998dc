#pragma once
// The macro list pop-up: the rows of the macro library as a tree (folders open and close, a
// macro file or a macro stored in the mouse is selected), scrolled smoothly.
//
//   MacroListPopup list(strings, this);
//   list.setRows(library.memoryList(), endText);
//   list.addCancelOk();
//   if (list.exec() == QDialog::Accepted && list.clickedButton() == 2) use(list.selection());
#include <QtCore/QString>

#include <cstdint>
#include <vector>

#include "macro/MacroListItem.h"
#include "ui/SkinPopup.h"
#include "ui/WheelSpeed.h"

class QTimer;

namespace qkal::ui {

class MacroListPopup : public SkinPopup {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 30;

  explicit MacroListPopup(const settings::StringTable& strings = settings::defaultStrings(), QWidget* owner = nullptr);

  // The rows, all folders closed, and the text of the line after the last row.
  void setRows(std::vector<macro::MacroListItem> rows, const QString& endText);

  // The picked row (its id), or -1.
  int32_t selection() const { return selection_; }

  // ---- geometry and scrolling, for tests ----
  QSize formSize() const override { return {450, 550}; }
  QRectF rowRect(int visibleRow) const;
  int visibleRows() const { return static_cast<int>(visible_.size()); }
  double position() const { return shown_; }
  int target() const { return target_; }
  // One step of the smooth scroll (the 10 ms timer runs this); public for tests.
  void scrollStep();

 protected:
  double contentHeight() const override;
  void layoutContent(QSize size) override;
  void clearContent() override;
  void keepResults() override;
  void prepareToShow() override;
  void paintContent(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void rebuildVisible();
  int rowAt(QPointF point) const;
  QRectF barRect() const;
  int lastTarget() const;

  std::vector<macro::MacroListItem> rows_;
  std::vector<int> visible_;  // indices into rows_ of the rows shown, in order
  std::vector<int> visibleDepth_;
  std::vector<int32_t> expanded_;  // folder ids that are open
  QString endText_;
  int target_ = 0;    // first row the list scrolls to
  double shown_ = 0;  // first row shown (follows the target)
  bool draggingBar_ = false;
  int32_t selection_ = -1;
  WheelSpeed wheel_;
  QTimer* scrollTimer_ = nullptr;
};

}  // namespace qkal::ui
