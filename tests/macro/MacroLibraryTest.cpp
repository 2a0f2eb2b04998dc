// The macro library: tree scan, sort, ids, catalogues, the device macros of the memory and slot
// lists, expanded state, and the Favorite tree operations with their safe-name rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "device/ButtonFunctions.h"
#include "device/DeviceSettings.h"
#include "macro/FunctionCatalogue.h"
#include "macro/LibraryFolders.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "settings/Ini.h"

namespace qkal::macro {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("qkal_lib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()));
    fs::remove_all(base_);
    paths_.userDataFolder = base_ / "data";
    paths_.appFolder = base_ / "app";
    fs::create_directories(paths_.favoriteRoot());
    fs::create_directories(paths_.appFolder);
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path macro(const fs::path& rel, std::u16string_view name, int64_t time, int32_t mode = 8) {
    const fs::path p = paths_.favoriteRoot() / rel;
    fs::create_directories(p.parent_path());
    EXPECT_EQ(SaveMacroFile(p, name, mode, std::vector<MacroItem>{MakeMacroItem({0x83, 0x04})}, time),
              MacroFileStatus::Ok);
    return p;
  }
  static std::vector<std::u16string> names(const std::vector<MacroListItem>& list) {
    std::vector<std::u16string> out;
    for (const auto& n : list) out.push_back(n.name);
    return out;
  }
  static const MacroListItem* byName(const std::vector<MacroListItem>& list, std::u16string_view name) {
    for (const auto& n : list)
      if (n.name == name) return &n;
    return nullptr;
  }

  fs::path base_;
  LibraryPaths paths_;
};

TEST_F(Library, TreeIsScannedSortedByNameNewestFirstAndSkipsWhatIsNoMacro) {
  macro("a/1.mf", u"Jump", 100);
  macro("a/2.mf", u"Jump", 300);  // newer, same name: listed first
  macro("a/3.mf", u"Jump", 200);
  macro("b/deep/4.MF", u"apple", 50);
  macro("Zed.mf", u"Zed", 10);
  writeText(paths_.favoriteRoot() / "short.mf", "123");                   // shorter than 10 bytes
  writeText(paths_.favoriteRoot() / "garbage.mf", std::string(40, 'x'));  // no magic
  writeText(paths_.favoriteRoot() / "notes.txt", "not a macro");
  MacroLibrary lib(paths_);
  lib.RebuildLibrary();

  // Exact UTF-16 order: upper case before lower case; folders are sorted among the files.
  EXPECT_EQ(names(lib.pcList()),
            (std::vector<std::u16string>{u"Jump", u"Jump", u"Jump", u"Zed", u"a", u"apple", u"b", u"deep"}));
  std::vector<int64_t> jumpTimes;
  for (const auto& n : lib.pcList())
    if (n.name == u"Jump") jumpTimes.push_back(n.savedTime);
  EXPECT_EQ(jumpTimes, (std::vector<int64_t>{300, 200, 100}));

  // Ids from 1 in scan order; parents are folder ids, 0 for the root.
  const MacroListItem* a = byName(lib.pcList(), u"a");
  const MacroListItem* deep = byName(lib.pcList(), u"deep");
  const MacroListItem* apple = byName(lib.pcList(), u"apple");
  ASSERT_TRUE(a && deep && apple);
  EXPECT_EQ(a->id, 1);
  EXPECT_EQ(a->parentId, kRootFolderId);
  EXPECT_EQ(a->size, 3) << "a folder's size counts its entries";
  EXPECT_EQ(apple->parentId, deep->id);
  EXPECT_EQ(apple->kind, MacroNodeKind::MacroFile);
  EXPECT_EQ(apple->size, 2 + 2 * 5);
  EXPECT_EQ(byName(lib.pcList(), u"Zed")->parentId, kRootFolderId);
  for (const auto& n : lib.pcList()) EXPECT_EQ(lib.findByPath(n.path)->id, n.id);

  EXPECT_EQ(lib.FolderPath(0), paths_.favoriteRoot());
  EXPECT_EQ(lib.FolderPath(deep->id), paths_.favoriteRoot() / "b" / "deep");
  EXPECT_EQ(lib.FolderPath(999999), paths_.favoriteRoot());
}

TEST_F(Library, MissingFavoriteFolderGivesAnEmptyTreeAndALinkCycleEnds) {
  fs::create_directories(paths_.favoriteRoot() / "loop");
  fs::create_directory_symlink(paths_.favoriteRoot(), paths_.favoriteRoot() / "loop" / "back");
  macro("loop/1.mf", u"one", 1);
  MacroLibrary lib(paths_);
  lib.RebuildLibrary();
  EXPECT_EQ(names(lib.pcList()), (std::vector<std::u16string>{u"loop", u"one"}));
  fs::remove_all(paths_.favoriteRoot());
  lib.RebuildLibrary();
  EXPECT_TRUE(lib.pcList().empty());
  EXPECT_EQ(names(lib.memoryList()), (std::vector<std::u16string>{u"Macro list (PC)", u"Mouse memory"}));
}

TEST_F(Library, CatalogueSectionsAreReadFromZeroToNinetyNine) {
  std::string text =
      "[X0]\nname=zero\ntype=5\nop1=1\nop2=6\n[X1]\nname=one\ndesc=d1\n[X2]\ndesc=no name: no item\n"
      "[X5]\nname=five\npath=m/five.mf\n[X99]\nname=last\n[X100]\nname=never read\n";
  const auto doc = settings::IniDocument::parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  const auto items = ReadCatalogueItems(doc, u"X", "/app");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].index, 0);
  EXPECT_EQ(items[0].type, 5);
  EXPECT_EQ(items[0].op2, 6);
  EXPECT_EQ(items[1].description, u"d1");
  EXPECT_EQ(items[2].index, 5);
  EXPECT_EQ(items[2].path, fs::path("/app/m/five.mf"));
  EXPECT_TRUE(items[2].isMacro());
  EXPECT_EQ(items[3].index, 99);
}

TEST_F(Library, FunctionListHoldsBuiltinAndLibraryCataloguesByExpandedState) {
  writeText(paths_.builtinCatalogue(),
            "[Advanced0]\nname=DPI+\ntype=12\n[Mouse0]\nname=Left "
            "click\ntype=4\nop1=1\n[Keyboard3]\nname=A\ntype=5\nop2=4\n");
  writeText(paths_.catalogueFolder() / "b.ini", "[DB]\nname=Second\ntag=S\n[S0]\nname=s zero\ntype=1\n");
  writeText(paths_.catalogueFolder() / "a.INI",
            "[DB]\nname=First\ntag=F\n[F0]\nname=f zero\ntype=6\nop1=205\n[F1]\nname=f macro\npath=m.mf\n"
            "[F2]\nname=missing macro\npath=none.mf\n");
  writeText(paths_.catalogueFolder() / "no_tag.ini", "[DB]\nname=Ignored\n[0]\nname=x\n");
  writeText(paths_.catalogueFolder() / "readme.txt", "[DB]\nname=Not an ini\ntag=T\n");
  ASSERT_EQ(SaveMacroFile(paths_.appFolder / "m.mf", u"Catalogue macro", 9, std::vector<MacroItem>{}, 1),
            MacroFileStatus::Ok);

  MacroLibrary lib(paths_);
  lib.RebuildLibrary();
  // Everything collapsed: the group nodes only.
  EXPECT_EQ(names(lib.functionList()), (std::vector<std::u16string>{u"Advanced", u"Mouse", u"Keyboard", u"Mutimedia",
                                                                    u"User Macro", u"Function lbrary"}));
  EXPECT_EQ(lib.functionList().back().id, kFunctionLibraryGroupId);

  lib.setExpanded(GroupKey(kBuiltinGroupId + 2), true);  // Keyboard
  lib.setExpanded(u"@_INTERNAL_210", true);
  lib.setExpanded(GroupKey(kFirstCatalogueGroupId), true);  // the first catalogue by file name: a.INI
  lib.BuildFunctionLists();
  EXPECT_EQ(names(lib.functionList()),
            (std::vector<std::u16string>{u"Advanced", u"Mouse", u"Keyboard", u"A", u"Mutimedia", u"User Macro",
                                         u"Function lbrary", u"First", u"f zero", u"Catalogue macro", u"Second"}));
  const MacroListItem* first = byName(lib.functionList(), u"First");
  const MacroListItem* fZero = byName(lib.functionList(), u"f zero");
  const MacroListItem* cMacro = byName(lib.functionList(), u"Catalogue macro");
  ASSERT_TRUE(first && fZero && cMacro);
  EXPECT_EQ(first->id, kFirstCatalogueGroupId);
  EXPECT_EQ(first->parentId, kFunctionLibraryGroupId);
  EXPECT_EQ(fZero->parentId, first->id);
  EXPECT_EQ(fZero->kind, MacroNodeKind::Function);
  EXPECT_EQ(fZero->functionType, 6);
  EXPECT_EQ(fZero->op1, 205);
  EXPECT_EQ(cMacro->kind, MacroNodeKind::MacroFile);
  EXPECT_EQ(cMacro->mode, 9);
  EXPECT_EQ(byName(lib.functionList(), u"A")->parentId, kBuiltinGroupId + 2);

  // No catalogue in the "library" folder: no "Function lbrary" group.
  fs::remove_all(paths_.catalogueFolder());
  lib.BuildFunctionLists();
  EXPECT_EQ(byName(lib.functionList(), u"Function lbrary"), nullptr);
}

TEST_F(Library, ShippedCataloguesReadAsTheLibraryReadsThem) {
  // The catalogues copied beside the test programs (the tests run in that folder).
  LibraryPaths shipped = paths_;
  std::error_code ec;
  shipped.appFolder =
      fs::is_directory("library") ? fs::current_path() : fs::read_symlink("/proc/self/exe", ec).parent_path();
  ASSERT_FALSE(ec);
  const auto files = FindCatalogueFiles(shipped.catalogueFolder());
  ASSERT_FALSE(files.empty()) << shipped.catalogueFolder();
  MacroLibrary lib(shipped);
  lib.setExpandAll(true);
  lib.RebuildLibrary();
  for (const CatalogueFile& file : files) {
    const settings::IniDocument ini = settings::IniDocument::loadOrEmpty(file.path);
    const auto items = ReadCatalogueItems(ini, file.tag);
    EXPECT_GE(items.size(), 10u) << file.path;
    for (const auto& item : items) {
      // Every item is a keyboard or consumer function whose record names a key.
      EXPECT_TRUE(item.type == device::kFnKeyboard || item.type == device::kFnConsumer) << toUtf8(item.name);
      EXPECT_NE(byName(lib.functionList(), item.name), nullptr) << toUtf8(item.name);
      EXPECT_FALSE(item.description.empty()) << toUtf8(item.name);
    }
  }
  const auto everyday =
      std::find_if(files.begin(), files.end(), [](const auto& f) { return f.name == u"Everyday shortcuts"; });
  ASSERT_NE(everyday, files.end());
  const auto items = ReadCatalogueItems(settings::IniDocument::loadOrEmpty(everyday->path), everyday->tag);
  auto has = [&items](std::u16string_view n, int type, int op1, int op2) {
    return std::any_of(items.begin(), items.end(), [&](const CatalogueItem& i) {
      return i.name == n && i.type == type && i.op1 == op1 && i.op2 == op2;
    });
  };
  EXPECT_TRUE(has(u"Copy", 5, 0x01, 0x06));
  EXPECT_TRUE(has(u"Paste", 5, 0x01, 0x19));
  EXPECT_TRUE(has(u"Undo", 5, 0x01, 0x1D));
  EXPECT_TRUE(has(u"Browser back", 6, 0x24, 0x02));
  EXPECT_TRUE(has(u"Play/Pause", 6, 0xCD, 0x00));
  EXPECT_TRUE(has(u"Screenshot", 5, 0x00, 0x46));
}

TEST_F(Library, VirtualTouchIsOfferedOnlyWhereATouchDeviceCanBeMade) {
  LibraryPaths shipped = paths_;
  std::error_code ec;
  shipped.appFolder =
      fs::is_directory("library") ? fs::current_path() : fs::read_symlink("/proc/self/exe", ec).parent_path();
  ASSERT_FALSE(ec);
  auto touchItems = [&](bool available) {
    MacroLibrary lib(shipped);
    lib.setExpandAll(true);
    lib.setTouchAvailable(available);
    lib.RebuildLibrary();
    return std::count_if(lib.functionList().begin(), lib.functionList().end(), [](const MacroListItem& n) {
      return n.kind == MacroNodeKind::Function && n.functionType == device::kFnHidKey1;
    });
  };
  EXPECT_EQ(touchItems(false), 0);
  EXPECT_EQ(touchItems(true), 1);
}

TEST_F(Library, DeviceMacrosOrderedWithoutRegardToCaseInEveryList) {
  MacroLibrary lib(paths_);
  lib.RebuildLibrary();
  // An empty device: the device part of the memory list is its group alone.
  EXPECT_EQ(names(lib.memoryList()), (std::vector<std::u16string>{u"Macro list (PC)", u"Mouse memory"}));
  EXPECT_TRUE(lib.slotList().empty());

  lib.setDeviceMacros({{0, u"banana", 0x421, 40, 9, 0x01},
                       {3, u"Apple", 0x500, 50, 8, 0},
                       {7, u"apple", 0x600, 34, 10, 0x11},
                       {9, u"Cherry", 0x1234, 60, 8, 0}});
  lib.BuildFunctionLists();
  EXPECT_EQ(names(lib.memoryList()), (std::vector<std::u16string>{u"Macro list (PC)", u"Mouse memory", u"Apple",
                                                                  u"apple", u"banana", u"Cherry"}));
  EXPECT_EQ(lib.memoryList()[0].id, kFirstMemoryListId);
  EXPECT_EQ(lib.memoryList()[2].parentId, lib.memoryList()[1].id);
  EXPECT_EQ(lib.memoryList()[2].id, kFirstMemoryListId + 2);
  const MacroListItem& banana = lib.memoryList()[4];
  EXPECT_EQ(banana.kind, MacroNodeKind::DeviceMacro);
  EXPECT_EQ(banana.slot, 0);
  EXPECT_EQ(banana.size, 40);
  EXPECT_EQ(banana.mode, 9);
  EXPECT_EQ(banana.profileMask, 0x01);
  EXPECT_EQ(RowText(banana), u"40 bytes ");

  // The slot list has every stored macro (slot order) even with its function group collapsed.
  ASSERT_EQ(lib.slotList().size(), 4u);
  EXPECT_EQ(byName(lib.functionList(), u"Cherry"), nullptr);
  const MacroListItem& cherry = lib.slotList()[3];
  EXPECT_EQ(cherry.functionType, 8);
  EXPECT_EQ(cherry.op1, 0x34);
  EXPECT_EQ(cherry.op2, 0x12);
  EXPECT_EQ(cherry.op3, 0);
  lib.setExpanded(GroupKey(kDeviceFunctionGroupId), true);
  lib.BuildFunctionLists();
  ASSERT_NE(byName(lib.functionList(), u"Cherry"), nullptr);
  EXPECT_EQ(byName(lib.functionList(), u"Cherry")->parentId, kDeviceFunctionGroupId);
}

TEST_F(Library, MacroUsageLooksAtTheFirstSixteenButtonsOfEveryProfile) {
  device::DeviceSettings s;
  s.macroSlots[2] = {u"m", 0x400, 0x421, 40, 9};
  s.profiles[0].buttons[3].record = device::Macro(MacroRunMode::Loop, 0x421);
  s.profiles[3].buttons[15].record = device::Macro(MacroRunMode::Firekey, 0x421);
  s.profiles[1].buttons[16].record = device::Macro(MacroRunMode::Loop, 0x421);  // beyond the first 16
  s.profiles[2].buttons[0].record = {8, 0x21, 0x04, 0xFF};                      // p3 set: no macro
  s.profiles[4].buttons[1].record = device::Key(0, 0x21);                       // not a macro function
  EXPECT_EQ(MacroUsage(s, 0x421), 0x09);
  const auto macros = DeviceMacrosFrom(s);
  ASSERT_EQ(macros.size(), 1u);
  EXPECT_EQ(macros[0].slot, 2);
  EXPECT_EQ(macros[0].dataAddress, 0x421);
  EXPECT_EQ(macros[0].total, 40);
  EXPECT_EQ(macros[0].profileMask, 0x09);
}

TEST_F(Library, MemoryListShowsFolderContentsOnlyWhenExpanded) {
  macro("Games/1.mf", u"Reload", 5);
  macro("Games/Old/2.mf", u"Crouch", 6);
  macro("3.mf", u"Top", 7);
  MacroLibrary lib(paths_);
  lib.RebuildLibrary();
  EXPECT_EQ(names(lib.memoryList()),
            (std::vector<std::u16string>{u"Macro list (PC)", u"Games", u"Top", u"Mouse memory"}));
  const MacroListItem games = *byName(lib.memoryList(), u"Games");
  EXPECT_EQ(games.parentId, kFirstMemoryListId);
  lib.toggleExpanded(games);
  EXPECT_EQ(names(lib.memoryList()),
            (std::vector<std::u16string>{u"Macro list (PC)", u"Games", u"Old", u"Reload", u"Top", u"Mouse memory"}));
  EXPECT_EQ(byName(lib.memoryList(), u"Reload")->parentId, games.id);
  lib.toggleExpanded(*byName(lib.memoryList(), u"Games"));
  EXPECT_EQ(lib.memoryList().size(), 4u);
  EXPECT_FALSE(lib.isExpanded(paths_.favoriteRoot().u16string() + u"/Games"));
}

TEST_F(Library, SaveRenameRefreshAndDeleteKeepTheListsCurrent) {
  MacroLibrary lib(paths_);
  ASSERT_EQ(lib.createFolder(u"Work"), LibraryStatus::Ok);
  const int32_t work = byName(lib.pcList(), u"Work")->id;
  fs::path first, second;
  const std::vector<MacroItem> items{MakeMacroItem({0x83, 0x06})};
  ASSERT_EQ(lib.saveIntoFolder(work, u"Copy", 8, items, 1700000000, &first), MacroFileStatus::Ok);
  // A second save in the same second gets its own file instead of replacing the first.
  ASSERT_EQ(lib.saveIntoFolder(work, u"Copy", 9, items, 1700000000, &second), MacroFileStatus::Ok);
  EXPECT_EQ(first, paths_.favoriteRoot() / "Work" / "1700000000.mf");
  EXPECT_NE(first, second);
  EXPECT_EQ(names(lib.memoryList()),
            (std::vector<std::u16string>{u"Macro list (PC)", u"Work", u"Copy", u"Copy", u"Mouse memory"}))
      << "saving into a folder expands it";

  // A file written behind the library's back is picked up by RefreshMacroEntry.
  ASSERT_EQ(RenameMacroFile(first, u"Copy all", 1700000001), MacroFileStatus::Ok);
  EXPECT_TRUE(lib.RefreshMacroEntry(first));
  EXPECT_EQ(lib.findByPath(first)->name, u"Copy all");
  EXPECT_FALSE(lib.RefreshMacroEntry(paths_.favoriteRoot() / "none.mf"));

  // Rename through the library: the file name stays, the mode stays.
  ASSERT_EQ(lib.renameEntry(*lib.findByPath(second), u"Paste"), LibraryStatus::Ok);
  EXPECT_TRUE(fs::exists(second));
  EXPECT_EQ(lib.findByPath(second)->name, u"Paste");
  EXPECT_EQ(lib.findByPath(second)->mode, 9);

  // Renaming an expanded folder keeps it expanded under its new name.
  ASSERT_EQ(lib.renameEntry(*byName(lib.pcList(), u"Work"), u"Office"), LibraryStatus::Ok);
  EXPECT_EQ(names(lib.memoryList()),
            (std::vector<std::u16string>{u"Macro list (PC)", u"Office", u"Copy all", u"Paste", u"Mouse memory"}));

  // A folder with entries is not removed; its files are, then the folder.
  const MacroListItem office = *byName(lib.pcList(), u"Office");
  EXPECT_EQ(lib.DeleteMacroEntry(office), LibraryStatus::NotEmpty);
  ASSERT_EQ(lib.DeleteMacroEntry(*byName(lib.pcList(), u"Paste")), LibraryStatus::Ok);
  ASSERT_EQ(lib.DeleteMacroEntry(*byName(lib.pcList(), u"Copy all")), LibraryStatus::Ok);
  ASSERT_EQ(lib.DeleteMacroEntry(*byName(lib.pcList(), u"Office")), LibraryStatus::Ok);
  EXPECT_TRUE(lib.pcList().empty());

  // A device macro goes to the store's delete.
  lib.setDeviceMacros({{5, u"dev", 0x421, 40, 8, 0}});
  lib.BuildFunctionLists();
  int deleted = -1;
  const MacroListItem dev = *byName(lib.memoryList(), u"dev");
  EXPECT_EQ(lib.DeleteMacroEntry(dev), LibraryStatus::Failed) << "no store to delete it";
  EXPECT_EQ(lib.DeleteMacroEntry(dev, [&deleted](int32_t slot) { return deleted = slot, true; }), LibraryStatus::Ok);
  EXPECT_EQ(deleted, 5);
}

TEST_F(Library, TypedNamesNeverLeaveTheFavoriteTree) {
  struct Case {
    std::u16string typed;
    LibraryStatus status;
    std::u16string onDisk;
  };
  const std::vector<Case> cases = {
      {u"a/b", LibraryStatus::Ok, u"a_b"},
      {u"x\\y:z*?", LibraryStatus::Ok, u"x_y_z__"},
      {u"/etc", LibraryStatus::Ok, u"_etc"},
      {u"../escape", LibraryStatus::Ok, u".._escape"},
      {u"..", LibraryStatus::ReservedName, u""},
      {u".", LibraryStatus::ReservedName, u""},
      {u". .", LibraryStatus::ReservedName, u""},
      {u"", LibraryStatus::EmptyName, u""},
      {u"   ", LibraryStatus::EmptyName, u""},
      {u"tab\there", LibraryStatus::InvalidName, u""},
      {std::u16string(200, u'\u00e9'), LibraryStatus::InvalidName, u""},  // 400 bytes of UTF-8
      {u"Ünïcode 日本", LibraryStatus::Ok, u"Ünïcode 日本"},
  };
  for (const Case& c : cases) {
    fs::path made;
    EXPECT_EQ(CreateMacroFolder(paths_, c.typed, &made), c.status) << toUtf8(c.typed);
    if (c.status == LibraryStatus::Ok) {
      EXPECT_EQ(made, paths_.favoriteRoot() / fs::path(c.onDisk)) << toUtf8(c.typed);
      EXPECT_TRUE(fs::is_directory(made));
    }
  }
  EXPECT_EQ(CreateMacroFolder(paths_, u"a/b"), LibraryStatus::Exists);
  // Nothing was created outside the tree.
  EXPECT_FALSE(fs::exists(paths_.userDataFolder / "escape"));
  EXPECT_FALSE(fs::exists(paths_.userDataFolder / "_etc"));

  // Folder rename: same rules, never over an existing entry, never the root or outside.
  const fs::path ab = paths_.favoriteRoot() / "a_b";
  EXPECT_EQ(RenameMacroEntry(paths_, ab, u".."), LibraryStatus::ReservedName);
  EXPECT_EQ(RenameMacroEntry(paths_, ab, u"x_y_z__"), LibraryStatus::Exists);
  EXPECT_TRUE(fs::is_directory(ab));
  EXPECT_EQ(RenameMacroEntry(paths_, ab, u"c/d"), LibraryStatus::Ok);
  EXPECT_TRUE(fs::is_directory(paths_.favoriteRoot() / "c_d"));
  EXPECT_EQ(RenameMacroEntry(paths_, paths_.favoriteRoot(), u"root"), LibraryStatus::OutsideTree);
  EXPECT_EQ(RenameMacroEntry(paths_, paths_.favoriteRoot() / ".." / "x", u"y"), LibraryStatus::OutsideTree);
  EXPECT_EQ(RenameMacroEntry(paths_, paths_.favoriteRoot() / "missing", u"y"), LibraryStatus::NotFound);
  writeText(paths_.favoriteRoot() / "notes.txt", "x");
  EXPECT_EQ(RenameMacroEntry(paths_, paths_.favoriteRoot() / "notes.txt", u"y"), LibraryStatus::NotMacroFile);

  // Delete: only inside the tree, not through a link that points out of it, not other files.
  const fs::path outside = base_ / "outside";
  writeText(outside / "keep.mf", "keep");
  fs::create_directory_symlink(outside, paths_.favoriteRoot() / "link");
  EXPECT_EQ(DeleteMacroPath(paths_, paths_.favoriteRoot() / "link" / "keep.mf"), LibraryStatus::OutsideTree);
  EXPECT_EQ(DeleteMacroPath(paths_, outside / "keep.mf"), LibraryStatus::OutsideTree);
  EXPECT_EQ(DeleteMacroPath(paths_, paths_.favoriteRoot()), LibraryStatus::OutsideTree);
  EXPECT_EQ(DeleteMacroPath(paths_, paths_.favoriteRoot() / "notes.txt"), LibraryStatus::NotMacroFile);
  EXPECT_TRUE(fs::exists(outside / "keep.mf"));
  EXPECT_EQ(DeleteMacroPath(paths_, paths_.favoriteRoot() / "c_d"), LibraryStatus::Ok);
  EXPECT_EQ(CreateMacroFolder(paths_, u"sub", nullptr, outside), LibraryStatus::OutsideTree);
  EXPECT_FALSE(fs::exists(outside / "sub"));
}

TEST_F(Library, RowTextsOfTheLibraryPanel) {
  MacroListItem file;
  file.kind = MacroNodeKind::MacroFile;
  file.size = 21;
  file.savedTime = 0;
  const std::u16string text = RowText(file);
  // Local time varies by zone; the shape and the size + 1 do not.
  ASSERT_EQ(text.size(), std::u16string(u"1970/01/01 - 00:00     22 bytes  ").size());
  EXPECT_EQ(text.substr(text.size() - 12), u"  22 bytes  ");
  MacroListItem folder;
  folder.kind = MacroNodeKind::Folder;
  folder.size = 3;
  EXPECT_EQ(RowText(folder), u"3");

  // Prompts: a name holding "%s" is text, never a template.
  MacroListItem named = file;
  named.name = u"50%s off";
  EXPECT_EQ(DeletePromptText(named), u"Delete macro '50%s off' ?");
  folder.name = u"Games";
  EXPECT_EQ(DeletePromptText(folder), u"Delete folder 'Games' ?");
  MacroListItem group;
  group.kind = MacroNodeKind::Group;
  EXPECT_EQ(DeletePromptText(group), u"");
  EXPECT_EQ(FavoriteAddedText(u"Jump"), u"Add \"Jump\" to favorite...");
}

}  // namespace
}  // namespace qkal::macro
