#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/Utf.h"
#include "macro/LibraryFolders.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroListModel.h"

namespace qkal::macro {
namespace fs = std::filesystem;
namespace {

MacroListItem Node(MacroNodeKind kind, std::u16string name, fs::path path = {}) {
  MacroListItem n;
  n.kind = kind;
  n.name = std::move(name);
  n.path = std::move(path);
  return n;
}

std::vector<MacroListItem> Macros(int n) {
  std::vector<MacroListItem> list;
  for (int i = 0; i < n; ++i) list.push_back(Node(MacroNodeKind::DeviceMacro, u"m", {}));
  return list;
}

struct TempDir {
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("qkal-list-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

TEST(MacroListWheel, QuickNotchesAccelerateAndAPauseResets) {
  MacroListModel list(Macros(100), 200);
  // Scrolled to the bottom first so that wheel-up has room.
  list.moveSelection(1000);
  const int bottom = list.scrollOffset();
  ASSERT_EQ(bottom, 100 * kMacroListRowHeight - 200);
  std::vector<int> rows;
  for (int64_t t : {1000, 1060, 1120, 1180, 1240}) rows.push_back(list.wheel(120, t));
  EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 2, 3}));
  EXPECT_EQ(list.scrollOffset(), bottom - 8 * kMacroListRowHeight);
  EXPECT_EQ(list.wheel(120, 1301), 1) << "61 ms later: back to speed 1";
  EXPECT_EQ(list.wheelSpeed(), 1.0);
  EXPECT_EQ(list.wheel(-240, 1302), -2) << "downwards, 1.4 x 2 notches";
}

TEST(MacroListWheel, ScrollingIsClampedToTheList) {
  MacroListModel list(Macros(10), 200);
  EXPECT_EQ(list.maxScrollOffset(), 200);
  list.wheel(-1200, 0);
  EXPECT_EQ(list.scrollOffset(), 200);
  // A very long burst: the speed grows without bound, the scroll does not.
  for (int i = 1; i < 5000; ++i) list.wheel(120, i);
  EXPECT_EQ(list.scrollOffset(), 0);
  EXPECT_EQ(list.wheel(0, 6000), 0);
  MacroListModel shortList(Macros(3), 200);
  shortList.wheel(-120, 0);
  EXPECT_EQ(shortList.scrollOffset(), 0) << "a list shorter than the view does not scroll";
}

TEST(MacroListKeys, SelectionStaysWithinTheRowsAndInView) {
  MacroListModel list(Macros(10), 120);  // three rows visible
  list.moveSelection(-1);
  EXPECT_EQ(list.selected(), 0) << "Up with nothing selected takes the first row";
  list.moveSelection(-1);
  EXPECT_EQ(list.selected(), 0);
  for (int i = 0; i < 4; ++i) list.moveSelection(1);
  EXPECT_EQ(list.selected(), 4);
  EXPECT_EQ(list.scrollOffset(), 2 * kMacroListRowHeight) << "row 4 is the last visible row";
  for (int i = 0; i < 10; ++i) list.moveSelection(1);
  EXPECT_EQ(list.selected(), 9);
  EXPECT_EQ(list.scrollOffset(), list.maxScrollOffset());
  for (int i = 0; i < 9; ++i) list.moveSelection(-1);
  EXPECT_EQ(list.scrollOffset(), 0);
  EXPECT_EQ(list.rowAt(39), 0);
  EXPECT_EQ(list.rowAt(40), 1);
  EXPECT_EQ(list.rowAt(400), -1);
  MacroListModel empty;
  empty.moveSelection(1);
  EXPECT_EQ(empty.selected(), -1);
}

TEST(MacroListPick, ResultIsTheSelectedMacroOrEmpty) {
  auto nodes = std::vector<MacroListItem>{Node(MacroNodeKind::Group, u"Macro list (PC)"),
                                          Node(MacroNodeKind::MacroFile, u"Jump", "/x/1.mf"),
                                          Node(MacroNodeKind::DeviceMacro, u"Slot")};
  nodes[2].slot = 5;
  MacroListModel list(nodes);
  EXPECT_EQ(list.pick().kind, MacroListActionKind::Picked);
  EXPECT_TRUE(list.result().empty()) << "Load with nothing selected";

  const auto toggle = list.clickRow(0);
  EXPECT_EQ(toggle.kind, MacroListActionKind::ToggleFolder);
  EXPECT_EQ(toggle.node->name, u"Macro list (PC)");
  EXPECT_EQ(list.doubleClickRow(0).kind, MacroListActionKind::None) << "a folder is not picked";
  list.pick();
  EXPECT_TRUE(list.result().empty());

  EXPECT_EQ(list.clickRow(1).kind, MacroListActionKind::None);
  EXPECT_EQ(list.doubleClickRow(2).kind, MacroListActionKind::None) << "only the selected row";
  EXPECT_EQ(list.doubleClickRow(1).kind, MacroListActionKind::Picked);
  EXPECT_EQ(list.result(), fs::path("/x/1.mf"));

  list.clickRow(2);
  list.pressButton(MacroListButton::Load);
  EXPECT_EQ(list.releaseButton(MacroListButton::Cancel).kind, MacroListActionKind::None) << "released elsewhere";
  list.pressButton(MacroListButton::Load);
  EXPECT_EQ(list.releaseButton(MacroListButton::Load).kind, MacroListActionKind::Picked);
  ASSERT_TRUE(list.resultNode());
  EXPECT_EQ(list.resultNode()->slot, 5);
  list.pressButton(MacroListButton::Cancel);
  EXPECT_EQ(list.releaseButton(MacroListButton::Cancel).kind, MacroListActionKind::Cancelled);
  EXPECT_TRUE(list.result().empty());
  EXPECT_FALSE(list.resultNode());
}

TEST(MacroListDelete, GoesThroughTheLibraryAndTheEntryStaysGone) {
  TempDir dir;
  LibraryPaths paths{dir.path / "data", dir.path / "app"};
  fs::create_directories(paths.appFolder);
  fs::create_directories(paths.favoriteRoot());
  const std::vector<MacroItem> items{MakeMacroItem({0x83, 0x04})};
  for (const char* name : {"A", "B", "C", "D"})
    ASSERT_EQ(SaveMacroFile(paths.favoriteRoot() / (std::string(name) + ".mf"), toUtf16(name), 8, items, 1700000000),
              MacroFileStatus::Ok);
  MacroLibrary lib(paths);
  lib.RebuildLibrary();
  auto pcNames = [&lib] {
    std::u16string out;
    for (const MacroListItem& n : lib.pcList()) out += n.name;
    return out;
  };
  auto memoryNames = [&lib] {
    std::u16string out;
    for (const MacroListItem& n : lib.memoryList())
      if (n.kind == MacroNodeKind::MacroFile) out += n.name;
    return out;
  };
  ASSERT_EQ(pcNames(), u"ABCD");

  MacroListModel list(lib.pcList());
  list.clickRow(3);
  EXPECT_EQ(list.deleteSelected().kind, MacroListActionKind::None) << "no library: nothing is deleted";
  list.attachLibrary(&lib);
  list.setDeleteDisabled(true);
  EXPECT_EQ(list.deleteSelected().kind, MacroListActionKind::None);
  list.setDeleteDisabled(false);

  // The last row: gone from disk, from the picker and from the library, also after the next
  // build of the function and memory lists; the selection moves to the new last row.
  const auto action = list.deleteSelected();
  EXPECT_EQ(action.kind, MacroListActionKind::Deleted);
  EXPECT_FALSE(fs::exists(paths.favoriteRoot() / "D.mf"));
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.selected(), 2);
  lib.BuildFunctionLists();
  EXPECT_EQ(pcNames(), u"ABC");
  EXPECT_EQ(memoryNames(), u"ABC");

  // A file already deleted behind the picker's back counts as deleted and leaves the lists.
  list.setList(lib.pcList());
  fs::remove(paths.favoriteRoot() / "B.mf");
  list.clickRow(1);
  EXPECT_EQ(list.deleteSelected().kind, MacroListActionKind::Deleted);
  lib.BuildFunctionLists();
  EXPECT_EQ(memoryNames(), u"AC");

  // Rows the library's guard refuses keep their files: outside the Favorite tree, not a macro
  // file, a folder that is no empty file.
  std::ofstream(dir.path / "outside.mf") << "x";
  std::ofstream(paths.favoriteRoot() / "notes.txt") << "x";
  fs::create_directories(paths.favoriteRoot() / "stuck.mf" / "inside");
  const struct {
    fs::path path;
    LibraryStatus status;
  } refused[] = {{dir.path / "outside.mf", LibraryStatus::OutsideTree},
                 {paths.favoriteRoot() / "notes.txt", LibraryStatus::NotMacroFile},
                 {paths.favoriteRoot() / "stuck.mf", LibraryStatus::NotEmpty}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.string());
    list.setList({Node(MacroNodeKind::MacroFile, u"x", c.path)});
    list.clickRow(0);
    const auto failed = list.deleteSelected();
    EXPECT_EQ(failed.kind, MacroListActionKind::DeleteFailed);
    EXPECT_EQ(failed.status, c.status);
    EXPECT_TRUE(fs::exists(c.path));
    EXPECT_EQ(list.count(), 1);
  }
  // Folders and groups are never deleted by the picker.
  list.setList({Node(MacroNodeKind::Folder, u"f", paths.favoriteRoot() / "stuck.mf" / "inside")});
  list.clickRow(0);
  EXPECT_EQ(list.deleteSelected().kind, MacroListActionKind::None);
  EXPECT_TRUE(fs::exists(paths.favoriteRoot() / "stuck.mf" / "inside"));
}

TEST(MacroListRebuild, SelectionFollowsItsNode) {
  auto withIds = [](std::vector<int> ids) {
    std::vector<MacroListItem> list;
    for (int id : ids) {
      list.push_back(Node(MacroNodeKind::MacroFile, u"m", "/x.mf"));
      list.back().id = id;
    }
    return list;
  };
  MacroListModel list(withIds({1, 2, 3, 4}));
  list.clickRow(2);                             // id 3
  list.setList(withIds({1, 10, 11, 2, 3, 4}));  // a folder above was expanded
  EXPECT_EQ(list.selected(), 4);
  list.setList(withIds({1, 2}));  // gone: the index, cut to the list
  EXPECT_EQ(list.selected(), 1);
  list.setList({});
  EXPECT_EQ(list.selected(), -1);
}

TEST(MacroListDrag, StartsPastTwoPixelsOnMacroRowsOnly) {
  const auto nodes =
      std::vector<MacroListItem>{Node(MacroNodeKind::DeviceMacro, u"m"), Node(MacroNodeKind::Folder, u"f")};
  struct Case {
    int row, dx, dy;
    bool dragInProgress;
    bool starts;
  } const cases[] = {
      {0, 2, 0, false, false}, {0, 2, -2, false, false}, {0, 3, 0, false, true},
      {0, -3, 0, false, true}, {0, 0, 3, false, true},   {0, 0, -3, false, true},
      {0, 9, 9, true, false},  {1, 9, 9, false, false},  {-1, 9, 9, false, false},
  };
  for (const auto& c : cases) {
    MacroListModel list(nodes);
    list.pointerDown(c.row, 100, 50);
    const auto action = list.pointerMove(100 + c.dx, 50 + c.dy, c.dragInProgress);
    EXPECT_EQ(action.kind == MacroListActionKind::StartDrag, c.starts) << c.row << " " << c.dx << "," << c.dy;
    if (c.starts) {
      EXPECT_EQ(action.node->name, u"m");
      EXPECT_EQ(list.pointerMove(100 + 2 * c.dx, 50 + 2 * c.dy, false).kind, MacroListActionKind::None)
          << "one drag per press";
    }
  }
  MacroListModel list(nodes);
  list.pointerDown(0, 0, 0);
  list.pointerUp();
  EXPECT_EQ(list.pointerMove(10, 10, false).kind, MacroListActionKind::None) << "the button was released";
}

}  // namespace
}  // namespace qkal::macro
