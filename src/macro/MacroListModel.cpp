#include "macro/MacroListModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "macro/MacroLibrary.h"

namespace qkal::macro {

bool IsFolderNode(const MacroListItem& node) {
  return node.kind == MacroNodeKind::Folder || node.kind == MacroNodeKind::Group;
}

MacroListModel::MacroListModel(std::vector<MacroListItem> list, int viewHeight)
    : list_(std::move(list)), viewHeight_(std::max(viewHeight, 0)) {}

void MacroListModel::setList(std::vector<MacroListItem> list) {
  // The selection follows its node when the rebuilt list still has it (rows above it may have
  // been expanded or collapsed); otherwise it keeps its index within the new list.
  std::optional<int32_t> selectedId;
  if (selected_ >= 0 && selected_ < count()) selectedId = list_[static_cast<size_t>(selected_)].id;
  list_ = std::move(list);
  if (selectedId) {
    const auto it =
        std::find_if(list_.begin(), list_.end(), [&](const MacroListItem& n) { return n.id == *selectedId; });
    if (it != list_.end()) selected_ = static_cast<int>(it - list_.begin());
  }
  if (selected_ >= count()) selected_ = count() - 1;
  hover_ = -1;
  press_.reset();
  clampScroll();
}

void MacroListModel::setViewHeight(int pixels) {
  viewHeight_ = std::max(pixels, 0);
  clampScroll();
}

int MacroListModel::maxScrollOffset() const { return std::max(0, count() * kMacroListRowHeight - viewHeight_); }

void MacroListModel::clampScroll() { scrollOffset_ = std::clamp(scrollOffset_, 0, maxScrollOffset()); }

void MacroListModel::scrollIntoView(int row) {
  if (row < 0) return;
  const int top = row * kMacroListRowHeight;
  if (top < scrollOffset_) scrollOffset_ = top;
  if (top + kMacroListRowHeight > scrollOffset_ + viewHeight_) scrollOffset_ = top + kMacroListRowHeight - viewHeight_;
  clampScroll();
}

int MacroListModel::rowAt(int y) const {
  if (y < 0) return -1;
  const int row = (y + scrollOffset_) / kMacroListRowHeight;
  return row < count() ? row : -1;
}

void MacroListModel::moveSelection(int delta) {
  if (list_.empty()) return;
  selected_ = static_cast<int>(std::clamp<int64_t>(int64_t{selected_} + delta, 0, count() - 1));
  scrollIntoView(selected_);
}

MacroListAction MacroListModel::deleteSelected() {
  if (deleteDisabled_ || !library_ || selected_ < 0 || selected_ >= count()) return {};
  const MacroListItem node = list_[static_cast<size_t>(selected_)];
  if (node.kind != MacroNodeKind::MacroFile || node.path.empty()) return {};
  MacroListAction action;
  action.node = node;
  // A file that is already gone counts as deleted; a file that stays keeps its row.
  action.status = library_->DeleteMacroEntry(node);
  if (action.status != LibraryStatus::Ok && action.status != LibraryStatus::NotFound) {
    action.kind = MacroListActionKind::DeleteFailed;
    return action;
  }
  list_.erase(list_.begin() + selected_);
  if (selected_ > count() - 1) selected_ = count() - 1;
  hover_ = -1;
  press_.reset();
  clampScroll();
  action.kind = MacroListActionKind::Deleted;
  return action;
}

MacroListAction MacroListModel::clickRow(int row) {
  if (row < 0 || row >= count()) return {};
  selected_ = row;
  const MacroListItem& node = list_[static_cast<size_t>(row)];
  if (!IsFolderNode(node)) return {};
  return MacroListAction{MacroListActionKind::ToggleFolder, node, {}};
}

MacroListAction MacroListModel::doubleClickRow(int row) {
  if (row < 0 || row != selected_ || row >= count() || IsFolderNode(list_[static_cast<size_t>(row)])) return {};
  return pick();
}

MacroListAction MacroListModel::pick() {
  result_.clear();
  resultNode_.reset();
  if (selected_ >= 0 && selected_ < count() && !IsFolderNode(list_[static_cast<size_t>(selected_)])) {
    resultNode_ = list_[static_cast<size_t>(selected_)];
    result_ = resultNode_->path;
  }
  return MacroListAction{MacroListActionKind::Picked, resultNode_, {}};
}

int MacroListModel::wheel(int delta, int64_t timeMs) {
  if (delta == 0) return 0;
  const bool burst = lastWheelTime_ && timeMs - *lastWheelTime_ >= 0 && timeMs - *lastWheelTime_ < kWheelBurstMs;
  wheelSpeed_ = burst ? wheelSpeed_ * kWheelAcceleration : 1.0;
  lastWheelTime_ = timeMs;
  // A long burst makes the speed huge: more rows than the list has scroll no further.
  const double limit = static_cast<double>(count()) + 1.0;
  const double rows = std::clamp(std::trunc(delta * wheelSpeed_ / 120.0), -limit, limit);
  const int whole = static_cast<int>(rows);
  scrollOffset_ = static_cast<int>(
      std::clamp<int64_t>(int64_t{scrollOffset_} - int64_t{whole} * kMacroListRowHeight, 0, maxScrollOffset()));
  return whole;
}

MacroListAction MacroListModel::releaseButton(std::optional<MacroListButton> over) {
  const auto pressed = pressedButton_;
  pressedButton_.reset();
  if (!pressed || over != pressed) return {};
  switch (*pressed) {
    case MacroListButton::Load:
      return pick();
    case MacroListButton::Cancel:
      result_.clear();
      resultNode_.reset();
      return MacroListAction{MacroListActionKind::Cancelled, std::nullopt, {}};
    case MacroListButton::Delete:
      return deleteSelected();
  }
  return {};
}

void MacroListModel::pointerDown(int row, int x, int y) {
  if (row < 0 || row >= count()) {
    press_.reset();
    return;
  }
  press_ = Press{row, x, y};
}

MacroListAction MacroListModel::pointerMove(int x, int y, bool dragInProgress) {
  if (!press_ || dragInProgress || press_->row >= count()) return {};
  const MacroListItem& node = list_[static_cast<size_t>(press_->row)];
  if (IsFolderNode(node)) return {};
  if (std::abs(x - press_->x) <= kDragThreshold && std::abs(y - press_->y) <= kDragThreshold) return {};
  press_.reset();
  return MacroListAction{MacroListActionKind::StartDrag, node, {}};
}

void MacroListModel::pointerUp() { press_.reset(); }

}  // namespace qkal::macro
