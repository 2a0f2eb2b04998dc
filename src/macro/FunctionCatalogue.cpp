#include "macro/FunctionCatalogue.h"

#include <algorithm>
#include <system_error>

#include "settings/Ini.h"

namespace qkal::macro {

namespace {

namespace fs = std::filesystem;
using settings::kNoString;

std::u16string sectionName(std::u16string_view tag, int index) {
  std::u16string name(tag);
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// A text key that may be absent: empty when it is.
std::u16string optionalText(const settings::IniDocument& ini, std::u16string_view section, std::u16string_view key,
                            size_t maxChars) {
  std::u16string value = ini.readString(section, key, kNoString, maxChars);
  if (value == kNoString) value.clear();
  return value;
}

bool hasIniExtension(const fs::path& path) {
  const std::u16string ext = path.extension().u16string();
  if (ext.size() != 4) return false;
  std::u16string lower = ext;
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return lower == u".ini";
}

}  // namespace

std::vector<CatalogueItem> ReadCatalogueItems(const settings::IniDocument& ini, std::u16string_view tag,
                                              const fs::path& baseFolder) {
  std::vector<CatalogueItem> items;
  for (int i = 0; i < kCatalogueMaxItems; ++i) {
    const std::u16string section = sectionName(tag, i);
    std::u16string name = ini.readString(section, u"name", kNoString, kCatalogueMaxName);
    if (name == kNoString) continue;
    CatalogueItem item;
    item.index = i;
    item.name = std::move(name);
    const std::u16string path = optionalText(ini, section, u"path", kCatalogueMaxPath);
    if (!path.empty()) {
      fs::path p(path);
      item.path = p.is_relative() && !baseFolder.empty() ? baseFolder / p : p;
    }
    item.description = optionalText(ini, section, u"desc", kCatalogueMaxDesc);
    item.type = ini.readInt(section, u"type", 0);
    item.op1 = ini.readInt(section, u"op1", 0);
    item.op2 = ini.readInt(section, u"op2", 0);
    item.op3 = ini.readInt(section, u"op3", 0);
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<CatalogueFile> FindCatalogueFiles(const fs::path& folder) {
  std::vector<CatalogueFile> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return found;
  for (const fs::directory_entry& entry : it) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc) || !hasIniExtension(entry.path())) continue;
    const settings::IniDocument ini = settings::IniDocument::loadOrEmpty(entry.path());
    CatalogueFile file;
    file.path = entry.path();
    file.name = ini.readString(u"DB", u"name", kNoString, kCatalogueMaxName);
    file.tag = ini.readString(u"DB", u"tag", kNoString, kCatalogueMaxName);
    if (file.name == kNoString || file.tag == kNoString) continue;
    found.push_back(std::move(file));
  }
  std::sort(found.begin(), found.end(),
            [](const CatalogueFile& a, const CatalogueFile& b) { return a.path.filename() < b.path.filename(); });
  return found;
}

}  // namespace qkal::macro
