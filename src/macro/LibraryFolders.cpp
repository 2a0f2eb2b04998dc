#include "macro/LibraryFolders.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/Utf.h"
#include "macro/MacroFile.h"

namespace qkal::macro {

namespace {

namespace fs = std::filesystem;

// Longest file name the file systems we run on accept, in bytes of its UTF-8 form.
constexpr size_t kMaxNameBytes = 255;

fs::path absoluteNormal(const fs::path& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec) abs = path;
  // weakly_canonical resolves the links of the part that exists and normalises the rest.
  fs::path canon = fs::weakly_canonical(abs, ec);
  if (ec) canon = abs.lexically_normal();
  // Drop a trailing separator so that "a/b/" and "a/b" compare alike.
  if (!canon.has_filename() && canon.has_parent_path()) canon = canon.parent_path();
  return canon;
}

// True when `inner` is `outer` or lies below it (both absolute and normal).
bool isWithin(const fs::path& outer, const fs::path& inner, bool allowEqual) {
  const fs::path rel = inner.lexically_relative(outer);
  if (rel.empty()) return false;
  if (rel == ".") return allowEqual;
  const auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}

LibraryStatus statusOf(MacroFileStatus s) {
  switch (s) {
    case MacroFileStatus::Ok:
      return LibraryStatus::Ok;
    case MacroFileStatus::NotMacroFile:
      return LibraryStatus::NotMacroFile;
    case MacroFileStatus::OpenFailed:
      return LibraryStatus::NotFound;
    case MacroFileStatus::WriteFailed:
      return LibraryStatus::Failed;
    default:
      return LibraryStatus::InvalidFile;
  }
}

}  // namespace

std::string_view describe(LibraryStatus status) {
  switch (status) {
    case LibraryStatus::Ok:
      return "ok";
    case LibraryStatus::EmptyName:
      return "the name is empty";
    case LibraryStatus::ReservedName:
      return "the name may not be \".\", \"..\" or only dots and blanks";
    case LibraryStatus::InvalidName:
      return "the name holds control characters or is too long for a file name";
    case LibraryStatus::OutsideTree:
      return "the path is not inside the Favorite folder";
    case LibraryStatus::NotFound:
      return "no such file or folder";
    case LibraryStatus::Exists:
      return "an entry of that name already exists";
    case LibraryStatus::NotEmpty:
      return "the folder is not empty";
    case LibraryStatus::NotMacroFile:
      return "not a macro file (.mf)";
    case LibraryStatus::InvalidFile:
      return "the macro file is not in the macro file format";
    case LibraryStatus::Failed:
      return "the file system refused the operation";
  }
  return "unknown status";
}

LibraryStatus SafeEntryName(std::u16string_view typed, std::u16string& out) {
  std::u16string name = ReplaceUnsafeNameChars(typed);
  bool onlyBlanks = true;
  bool onlyDotsAndBlanks = true;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return LibraryStatus::InvalidName;
    if (c != u' ') onlyBlanks = false;
    if (c != u' ' && c != u'.') onlyDotsAndBlanks = false;
  }
  if (name.empty() || onlyBlanks) return LibraryStatus::EmptyName;
  if (onlyDotsAndBlanks) return LibraryStatus::ReservedName;
  if (toUtf8(name).size() > kMaxNameBytes) return LibraryStatus::InvalidName;
  out = std::move(name);
  return LibraryStatus::Ok;
}

bool IsInsideFavorite(const LibraryPaths& paths, const fs::path& path) {
  if (path.empty()) return false;
  return isWithin(absoluteNormal(paths.favoriteRoot()), absoluteNormal(path), false);
}

LibraryStatus CreateMacroFolder(const LibraryPaths& paths, std::u16string_view name, fs::path* created,
                                const fs::path& parent) {
  std::u16string safe;
  const LibraryStatus nameStatus = SafeEntryName(name, safe);
  if (nameStatus != LibraryStatus::Ok) return nameStatus;
  std::error_code ec;
  fs::path base = paths.favoriteRoot();
  if (!parent.empty()) {
    if (absoluteNormal(parent) != absoluteNormal(base) && !IsInsideFavorite(paths, parent))
      return LibraryStatus::OutsideTree;
    if (!fs::is_directory(parent, ec)) return LibraryStatus::NotFound;
    base = parent;
  } else {
    fs::create_directories(base, ec);
    if (ec) return LibraryStatus::Failed;
  }
  const fs::path target = base / fs::path(safe);
  if (fs::exists(fs::symlink_status(target, ec))) return LibraryStatus::Exists;
  if (!fs::create_directory(target, ec)) return ec ? LibraryStatus::Failed : LibraryStatus::Exists;
  if (created) *created = target;
  return LibraryStatus::Ok;
}

LibraryStatus RenameMacroEntry(const LibraryPaths& paths, const fs::path& path, std::u16string_view newName) {
  if (!IsInsideFavorite(paths, path)) return LibraryStatus::OutsideTree;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (!fs::exists(st)) return LibraryStatus::NotFound;
  if (fs::is_directory(st)) {
    std::u16string safe;
    const LibraryStatus nameStatus = SafeEntryName(newName, safe);
    if (nameStatus != LibraryStatus::Ok) return nameStatus;
    fs::path from = path;
    if (!from.has_filename()) from = from.parent_path();
    const fs::path to = from.parent_path() / fs::path(safe);
    if (to == from) return LibraryStatus::Ok;
    // RENAME_NOREPLACE: never put the folder over an existing (empty) one of that name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
      return errno == EEXIST ? LibraryStatus::Exists : LibraryStatus::Failed;
    return LibraryStatus::Ok;
  }
  if (fs::is_regular_file(st) && HasMacroFileExtension(path)) return statusOf(RenameMacroFile(path, newName));
  return LibraryStatus::NotMacroFile;
}

LibraryStatus DeleteMacroPath(const LibraryPaths& paths, const fs::path& path) {
  if (!IsInsideFavorite(paths, path)) return LibraryStatus::OutsideTree;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (!fs::exists(st)) return LibraryStatus::NotFound;
  if (fs::is_directory(st)) {
    if (!fs::is_empty(path, ec)) return ec ? LibraryStatus::Failed : LibraryStatus::NotEmpty;
  } else if (!HasMacroFileExtension(path)) {
    return LibraryStatus::NotMacroFile;
  }
  if (!fs::remove(path, ec)) return ec ? LibraryStatus::Failed : LibraryStatus::NotFound;
  return LibraryStatus::Ok;
}

}  // namespace qkal::macro
