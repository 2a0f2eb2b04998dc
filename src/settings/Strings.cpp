#include "settings/Strings.h"

#include <string>

#include "settings/Ini.h"

namespace qkal::settings {
namespace {

std::u16string decimalText(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Turns the two-character sequences backslash-r and backslash-n into CR and LF (CR only when
// `withCr`); every other character, backslashes included, stays as typed.
std::u16string unescape(std::u16string_view value, bool withCr) {
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size()) {
      if (value[i + 1] == u'n') {
        out.push_back(u'\n');
        ++i;
        continue;
      }
      if (withCr && value[i + 1] == u'r') {
        out.push_back(u'\r');
        ++i;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

std::u16string keyName(StringFamily family, size_t index) {
  const FamilyInfo& f = familyInfo(family);
  if (index >= f.loadedCount) return {};
  if (!f.indexed) return std::u16string(f.keyPattern);
  std::u16string key(f.keyPattern);
  const size_t at = key.find(u"%d");
  key.replace(at, 2, decimalText(static_cast<long long>(f.firstKeyNumber + index)));
  return key;
}

std::optional<StringKey> findStringKey(std::u16string_view key) {
  for (const FamilyInfo& f : stringFamilies()) {
    if (!f.indexed) {
      if (iniNameEquals(key, f.keyPattern)) return StringKey{f.family, 0};
      continue;
    }
    const std::u16string_view prefix = f.keyPattern.substr(0, f.keyPattern.find(u"%d"));
    if (key.size() <= prefix.size() || !iniNameEquals(key.substr(0, prefix.size()), prefix)) continue;
    const std::u16string_view digits = key.substr(prefix.size());
    if (digits.size() > 4 || (digits.size() > 1 && digits[0] == u'0')) continue;
    size_t n = 0;
    bool ok = true;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9')
        ok = false;
      else
        n = n * 10 + static_cast<size_t>(c - u'0');
    }
    if (!ok || n < f.firstKeyNumber || n - f.firstKeyNumber >= f.loadedCount) continue;
    return StringKey{f.family, n - f.firstKeyNumber};
  }
  return std::nullopt;
}

StringTable::StringTable() {
  entries_.resize(kStringFamilyCount);
  for (const FamilyInfo& f : stringFamilies()) {
    auto& list = entries_[static_cast<size_t>(f.family)];
    list.reserve(f.size);
    for (size_t i = 0; i < f.size; ++i) list.emplace_back(defaultText(f.family, i));
  }
}

StringTable StringTable::load(int languageId, const std::filesystem::path& languageFile) {
  return load(languageId, IniDocument::loadOrEmpty(languageFile));
}

StringTable StringTable::load(int languageId, const IniDocument& languageFile) {
  StringTable table;
  table.apply(languageId, languageFile);
  return table;
}

void StringTable::apply(int languageId, const IniDocument& file) {
  const std::u16string section = decimalText(languageId);
  for (const FamilyInfo& f : stringFamilies()) {
    auto& list = entries_[static_cast<size_t>(f.family)];
    for (size_t i = 0; i < f.loadedCount; ++i) {
      const std::u16string key = keyName(f.family, i);
      std::u16string_view fallback = kNoString;
      if (f.rule == LoadRule::B) fallback = list[i];
      if (f.rule == LoadRule::C) fallback = u"";
      std::u16string value = file.readString(section, key, fallback, kMaxLanguageValue);
      if (f.escapes != Escapes::None) value = unescape(value, f.escapes == Escapes::CrLf);
      // The sentinel itself, typed into the file, means "keep the default" under every rule.
      if (value == kNoString) continue;
      if (f.rule == LoadRule::C && value.empty()) continue;
      list[i] = std::move(value);
    }
  }
  // The profile label is fixed: the per-application entries are named after it in the settings file.
  entries_[static_cast<size_t>(StringFamily::Profile)][0] = u"Profile";
}

std::u16string_view StringTable::text(StringFamily family, size_t index) const {
  const auto f = static_cast<size_t>(family);
  if (f >= entries_.size() || index >= entries_[f].size()) return {};
  return entries_[f][index];
}

size_t StringTable::size(StringFamily family) const {
  const auto f = static_cast<size_t>(family);
  return f < entries_.size() ? entries_[f].size() : 0;
}

void StringTable::set(StringFamily family, size_t index, std::u16string text) {
  const auto f = static_cast<size_t>(family);
  if (f < entries_.size() && index < entries_[f].size()) entries_[f][index] = std::move(text);
}

const StringTable& defaultStrings() {
  static const StringTable table;
  return table;
}

}  // namespace qkal::settings
