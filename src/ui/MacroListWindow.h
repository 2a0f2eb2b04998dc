#pragma once
// The macro list window: a modeless, skinned window beside the main window that shows the
// library's memory list ("Macro list (PC)" with the Favorite tree, "Mouse memory" with the macros
// stored in the mouse). The user selects rows with the mouse or the arrow keys, opens and closes
// folders, scrolls with the wheel (notches that follow each other quickly scroll further),
// deletes a macro file of the Favorite tree ("Delete" or the Delete key, after a question), opens
// a macro in the macro editor ("Load" or a double click), and drags a macro onto a picture
// button of the main window (the button gets it, as the button settings dialog would give it)
// or onto the macro editor.
//
// All list behaviour is MacroListModel's; this class draws it and turns Qt's events into the
// model's calls. It re-reads the library whenever reload() is called (the controller's
// libraryChanged signal: a load, a reload request from another program, a macro stored).
//
//   MacroListWindow list(library, strings, &mainWindow);
//   connect(&controller, &Controller::libraryChanged, &list, &MacroListWindow::reload);
//   connect(&list, &MacroListWindow::macroOpened, editor, ...);
//   list.showWindow();
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "macro/MacroListItem.h"
#include "macro/MacroListModel.h"
#include "settings/Strings.h"
#include "ui/skin/SkinWindow.h"

namespace qkal::macro {
class MacroLibrary;
}

namespace qkal::ui {

class MacroListWindow : public SkinWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 470;
  static constexpr int kHeight = 660;
  static constexpr int kVisibleRows = 12;

  MacroListWindow(macro::MacroLibrary& library, const settings::StringTable& strings = settings::defaultStrings(),
                  QWidget* owner = nullptr);
  ~MacroListWindow() override;

  // Shows the window (re-reading the library) and brings it to the front.
  void showWindow();
  // Reads the library's memory list again; the selection stays on its node where it can.
  void reload();

  // The question asked before a macro file is deleted; true deletes. The default asks in a
  // skinned yes/no dialog (tests put their own answer here).
  using Confirm = std::function<bool(const QString& question)>;
  void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  // Where the rows come from; the default is the library's memory list.
  using RowSource = std::function<std::vector<macro::MacroListItem>()>;
  void setRowSource(RowSource source);

  // The data a drag of this node carries: a macro stored in the mouse as the button record that
  // runs it; a macro file as its path (and the run mode as a record without an address). Null
  // for a node that cannot be dragged (a folder, a group, a catalogue function).
  static std::unique_ptr<QMimeData> dragData(const macro::MacroListItem& node);

  // Makes `target` (the macro editor) a drop target for this list's drags: a macro dropped on it
  // is handed to `open`.
  void acceptDropsOn(QWidget* target, std::function<void(const macro::MacroListItem&)> open);

  // ---- state and geometry, for tests and tools ----
  const macro::MacroListModel& model() const { return model_; }
  QRectF listArea() const;
  QRectF rowRect(int row) const;  // in window coordinates, for the row's current scroll
  QRectF buttonRect(macro::MacroListButton button) const;
  // Whether a drag out of this window is running (the whole process has at most one).
  static bool dragInProgress();

 signals:
  // "Load" or a double click on a macro: open it in the macro editor.
  void macroOpened(const qkal::macro::MacroListItem& node);
  // The library changed here (a folder toggled, a file deleted): other views re-read it.
  void libraryChanged();

 protected:
  void paintFixedArt(QPainter& painter) override;
  void paintContent(QPainter& painter) override;
  void onItemClicked(int index) override;
  bool pressOnEmpty(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildItems();
  void handle(const macro::MacroListAction& action);
  void startDrag(const macro::MacroListItem& node);
  void deleteSelected();
  int depthOf(int row) const;
  QPointF listPoint(QPointF windowPoint) const;

  macro::MacroLibrary& library_;
  const settings::StringTable& strings_;
  macro::MacroListModel model_;
  RowSource rows_;
  Confirm confirm_;
  QElapsedTimer clock_;
  bool listPress_ = false;
  std::optional<macro::MacroListItem> dragged_;  // the node of the running drag
  QWidget* dropTarget_ = nullptr;
  std::function<void(const macro::MacroListItem&)> openDropped_;
};

}  // namespace qkal::ui
