#pragma once
// The macro editor's instruction list: one painted row per instruction and the "-- End --" row
// after the last one, the cursor and the selection, the wait spin buttons on the cursor's row,
// and dragging an item to another place.
//
// It paints only the rows in view, and after a change of the model (sync()) it repaints only
// the rows whose look changed: it keeps what each visible row showed and compares.
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "settings/Strings.h"

class QScrollBar;

namespace qkal::macro {
class MacroEditorModel;
}

namespace qkal::ui {

class MacroInstructionList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 22;
  static constexpr int kDragThreshold = 5;

  MacroInstructionList(macro::MacroEditorModel& model, const settings::StringTable& strings, QWidget* parent);

  // The model changed: scroll so that the cursor is in view when `followCursor`, and repaint the
  // rows whose look changed.
  void sync(bool followCursor = true);
  // Forgets what the rows showed: the next sync repaints every visible row.
  void invalidateAll();

  int firstRow() const { return firstRow_; }
  int visibleRows() const;
  // The row under a point of the widget (0..count; count is "-- End --"), or -1 below the list.
  int rowAt(QPoint point) const;
  QRect rowRect(int row) const;
  // The two spin buttons of the cursor's row (when it holds a wait).
  QRect spinUpRect() const;
  QRect spinDownRect() const;
  bool spinShown() const;
  void scrollToRow(int row);
  // Region repainted by the syncs since the last call (tests and the benchmark).
  QRegion takeRepaintedRegion();

 signals:
  // A double click on an item: the editor edits it.
  void editRequested(int row);
  // The list's state changed through the mouse (click, drag, spin): the editor updates its texts.
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // What one visible row shows: its item's bytes, its state flags and the drop marker.
  struct RowLook {
    std::array<uint8_t, 6> code{};
    uint8_t flags = 0;
    int row = -1;
    friend bool operator==(const RowLook&, const RowLook&) = default;
  };
  RowLook lookOf(int row) const;
  void setFirstRow(int row);
  void updateScrollBar();
  void repaintRows(int from, int to);
  void spinTick();
  void stopSpin();
  int listWidth() const;

  macro::MacroEditorModel& model_;
  const settings::StringTable& strings_;
  QScrollBar* scrollBar_;
  int firstRow_ = 0;
  std::vector<RowLook> shown_;  // what the visible rows showed at the last sync
  QRegion repainted_;

  // Mouse state.
  int pressRow_ = -1;
  QPoint pressAt_;
  bool dragging_ = false;
  int dropRow_ = -1;
  int spinDirection_ = 0;  // the held spin button: +1 up, -1 down
  QTimer spinTimer_;
};

}  // namespace qkal::ui
