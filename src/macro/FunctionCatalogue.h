#pragma once
// Function catalogues: INI files of assignable button functions and catalogue macros. Items are
// the sections <tag>0 to <tag>99; an item needs a "name"; "path" makes it a macro file, otherwise
// "type" and "op1".."op3" are a button function. The built-in catalogue "bulitin.ini" has the
// tags "Advanced", "Mouse", "Keyboard" and "Consumer"; a catalogue of the "library" folder names
// itself in its "DB" section ("name", "tag").
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::settings {
class IniDocument;
}

namespace qkal::macro {

inline constexpr int kCatalogueMaxItems = 100;  // sections <tag>0 .. <tag>99
inline constexpr size_t kCatalogueMaxName = 200;
inline constexpr size_t kCatalogueMaxPath = 1024;
inline constexpr size_t kCatalogueMaxDesc = 200;

inline constexpr std::u16string_view kBuiltinTags[] = {u"Advanced", u"Mouse", u"Keyboard", u"Consumer"};

struct CatalogueItem {
  int index = 0;  // the section number
  std::u16string name;
  std::filesystem::path path;  // a macro file; empty for a button function
  std::u16string description;
  int32_t type = 0;
  int32_t op1 = 0;
  int32_t op2 = 0;
  int32_t op3 = 0;

  bool isMacro() const { return !path.empty(); }
};

// Items of sections <tag>0..<tag>99 that have a "name", in index order. A relative "path" is
// taken relative to `baseFolder`.
std::vector<CatalogueItem> ReadCatalogueItems(const settings::IniDocument& ini, std::u16string_view tag,
                                              const std::filesystem::path& baseFolder = {});

// A catalogue of the "library" folder.
struct CatalogueFile {
  std::filesystem::path path;
  std::u16string name;  // "DB" "name"
  std::u16string tag;   // "DB" "tag"
};

// The "*.ini" files of `folder` (extension compared without regard to case) whose "DB" section
// has both "name" and "tag", ordered by file name so that the catalogues keep their places from
// one run to the next.
std::vector<CatalogueFile> FindCatalogueFiles(const std::filesystem::path& folder);

}  // namespace qkal::macro
