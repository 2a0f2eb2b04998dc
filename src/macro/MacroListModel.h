#pragma once
// The macro list picker without its window: the rows of one library list, the selection, the
// scrolling with wheel acceleration, the keys, the pick result, deleting a macro file and the
// start of a drag onto the main window. The window draws the rows and forwards its input here;
// what needs the library (toggling a folder) is returned as an action for the owner to carry out,
// after which it hands the rebuilt list back with setList. Deleting goes through the library
// (attachLibrary), like every other delete of a library entry.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "macro/LibraryFolders.h"
#include "macro/MacroListItem.h"

namespace qkal::macro {

class MacroLibrary;

inline constexpr int kMacroListRowHeight = 40;
// Wheel events closer together than this accelerate the scrolling.
inline constexpr int64_t kWheelBurstMs = 61;
inline constexpr double kWheelAcceleration = 1.4;
// A press on a macro row becomes a drag once the pointer is further than this from the press.
inline constexpr int kDragThreshold = 2;

// The three buttons of the picker.
enum class MacroListButton : uint8_t { Load, Cancel, Delete };

enum class MacroListActionKind : uint8_t {
  None,
  ToggleFolder,  // flip the expanded state of `node` and rebuild the library, then setList
  Picked,        // close with OK; result() holds the pick (possibly empty)
  Cancelled,     // close without a pick
  Deleted,       // a macro file was deleted and the library rebuilt from the tree: hand its list
                 // back with setList, clear the button settings dialog's selection
  DeleteFailed,  // the file was not deleted; the list is unchanged (`status` says why)
  StartDrag,     // hand `node` to the main window's drag-and-drop assignment
};

struct MacroListAction {
  MacroListActionKind kind = MacroListActionKind::None;
  std::optional<MacroListItem> node;
  LibraryStatus status = LibraryStatus::Ok;
};

// A node without a run mode that holds other nodes: a folder or a group. Clicking it toggles it;
// it is never picked, deleted by the picker or dragged.
bool IsFolderNode(const MacroListItem& node);

class MacroListModel {
 public:
  // `viewHeight`: the pixel height of the visible rows.
  explicit MacroListModel(std::vector<MacroListItem> list = {}, int viewHeight = 8 * kMacroListRowHeight);

  // A rebuilt list: the selection stays on the node with the same id, or else on the same index
  // within the new list.
  void setList(std::vector<MacroListItem> list);
  const std::vector<MacroListItem>& list() const { return list_; }
  int count() const { return static_cast<int>(list_.size()); }
  void setViewHeight(int pixels);

  int selected() const { return selected_; }
  int hover() const { return hover_; }
  std::optional<MacroListButton> pressedButton() const { return pressedButton_; }
  int scrollOffset() const { return scrollOffset_; }
  int maxScrollOffset() const;
  double wheelSpeed() const { return wheelSpeed_; }
  bool deleteDisabled() const { return deleteDisabled_; }
  void setDeleteDisabled(bool disabled) { deleteDisabled_ = disabled; }
  // The library whose lists are shown: deleting needs it (without one nothing is deleted).
  void attachLibrary(MacroLibrary* library) { library_ = library; }

  // The picked node's path (empty when nothing was picked) and the node itself.
  const std::filesystem::path& result() const { return result_; }
  const std::optional<MacroListItem>& resultNode() const { return resultNode_; }

  // The row under a point `y` pixels below the top of the list area; -1 below the last row.
  int rowAt(int y) const;
  void setHover(int row) { hover_ = row >= 0 && row < count() ? row : -1; }

  // Up (-1) and Down (+1): the selection moves within the rows and is scrolled into view.
  void moveSelection(int delta);
  // Delete key and "Delete" button: deletes the selected macro file (not when disabled) through
  // the library, which refuses anything outside the Favorite tree and rebuilds its lists.
  MacroListAction deleteSelected();
  // A click on a row selects it; a folder or group row also toggles.
  MacroListAction clickRow(int row);
  // A double click on the selected row picks it.
  MacroListAction doubleClickRow(int row);
  // "Load".
  MacroListAction pick();
  // Wheel: scrolls by delta x speed / 120 whole rows; returns the rows scrolled (positive up).
  int wheel(int delta, int64_t timeMs);

  // A button activates when pressed and released on the same button.
  void pressButton(MacroListButton button) { pressedButton_ = button; }
  MacroListAction releaseButton(std::optional<MacroListButton> over);

  // The left button went down on `row` at (x, y) (list coordinates).
  void pointerDown(int row, int x, int y);
  // The pointer moved with the left button held; `dragInProgress` is the process-wide drag
  // state. Starts a drag of a macro row past the threshold (once per press).
  MacroListAction pointerMove(int x, int y, bool dragInProgress);
  void pointerUp();

 private:
  void scrollIntoView(int row);
  void clampScroll();

  std::vector<MacroListItem> list_;
  int viewHeight_;
  int selected_ = -1;
  int hover_ = -1;
  std::optional<MacroListButton> pressedButton_;
  int scrollOffset_ = 0;
  double wheelSpeed_ = 1.0;
  std::optional<int64_t> lastWheelTime_;
  bool deleteDisabled_ = false;
  MacroLibrary* library_ = nullptr;
  std::filesystem::path result_;
  std::optional<MacroListItem> resultNode_;
  struct Press {
    int row, x, y;
  };
  std::optional<Press> press_;
};

}  // namespace qkal::macro
