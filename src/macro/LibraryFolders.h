#pragma once
// Where the macro library lives, and the operations on the user's Favorite tree: new folder,
// rename, delete. Every name the user types and every path handed in is checked so that no
// operation can reach outside the Favorite tree or touch its root.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qkal::macro {

// The two folders the library reads from.
struct LibraryPaths {
  std::filesystem::path userDataFolder;  // per-user data; holds "Favorite" and "set.ini"
  std::filesystem::path appFolder;       // beside the program; holds "bulitin.ini" and "library/"

  std::filesystem::path favoriteRoot() const { return userDataFolder / "Favorite"; }
  std::filesystem::path builtinCatalogue() const { return appFolder / "bulitin.ini"; }
  std::filesystem::path catalogueFolder() const { return appFolder / "library"; }
};

enum class LibraryStatus : uint8_t {
  Ok,
  EmptyName,     // nothing left of the name (empty or only blanks)
  ReservedName,  // "." or "..", or only dots and blanks
  InvalidName,   // a control character, or longer than the file system allows
  OutsideTree,   // the path is not inside the Favorite tree, or is its root
  NotFound,      // no such file or folder
  Exists,        // a file or folder of that name is already there
  NotEmpty,      // a folder that still holds entries is not removed
  NotMacroFile,  // a file that is not a ".mf" file is not a library entry
  InvalidFile,   // the macro file could not be read (see MacroFileStatus)
  Failed,        // the file system refused the operation
};

// A short English message, for the command line and the status line.
std::string_view describe(LibraryStatus status);

// Forms the on-disk name of a folder or entry from what the user typed: each of
// \ / " : < > | ? * becomes an underscore; then names that are empty, "." or "..", only dots and
// blanks, that hold control characters or that do not fit a file name are refused.
LibraryStatus SafeEntryName(std::u16string_view typed, std::u16string& out);

// True when `path` lies strictly inside the Favorite tree (lexically, after making it absolute
// and normal, and after resolving the symbolic links of the existing part).
bool IsInsideFavorite(const LibraryPaths& paths, const std::filesystem::path& path);

// Creates Favorite/<safe name>, or <parent>/<safe name> when `parent` (a folder inside the tree)
// is given; the Favorite root itself is created when missing. `created` receives the new path.
LibraryStatus CreateMacroFolder(const LibraryPaths& paths, std::u16string_view name,
                                std::filesystem::path* created = nullptr, const std::filesystem::path& parent = {});

// Renames a library entry: a folder gets the new (safe) name on disk in the same parent folder,
// never replacing an existing entry; a ".mf" file keeps its file name and gets `newName` written
// inside (RenameMacroFile). Anything else is refused.
LibraryStatus RenameMacroEntry(const LibraryPaths& paths, const std::filesystem::path& path,
                               std::u16string_view newName);

// Deletes a macro file, or an empty folder, of the tree.
LibraryStatus DeleteMacroPath(const LibraryPaths& paths, const std::filesystem::path& path);

}  // namespace qkal::macro
