#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "base/Utf.h"
#include "settings/VersionResource.h"

namespace qkal::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kLanguageKey = u"language";
constexpr std::u16string_view kOsdKey = u"osd";
constexpr std::u16string_view kDisableAccKey = u"disable_acc";
constexpr std::u16string_view kVirtualTouchKey = u"virtual_touch";
constexpr std::u16string_view kHotkeyKey = u"hotkey";
// The exact key code of the hotkey, which the make code in "hotkey" cannot always tell.
constexpr std::u16string_view kHotkeyCodeKey = u"hotkey_code";

std::u16string indexedKey(std::u16string_view stem, int i) { return std::u16string(stem) + toUtf16(std::to_string(i)); }

std::u16string lowerAscii(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// An INI value cannot hold a line break or NUL: those become blanks.
// A text that an INI value cannot hold as it is (it comes from a backup file or a dialog): line
// breaks and NUL become blanks, half of a surrogate pair the replacement character, so that a
// save never fails on a text (a restore would otherwise write the mouse and then fail here).
std::u16string iniSafe(std::u16string_view text) {
  std::u16string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    char16_t& c = out[i];
    if (c == u'\r' || c == u'\n' || c == u'\0') {
      c = u' ';
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
        ++i;  // a whole pair
      else
        c = 0xFFFD;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
  }
  return out;
}

// The program an Exec line runs: its first word (quotes and backslash escapes of the .desktop
// rules undone), after an "env VAR=value ..." prefix.
std::string execProgram(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size())
        word.push_back(exec[++i]);
      else if (c == '"')
        quoted = false;
      else
        word.push_back(c);
    } else if (c == '"') {
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word)), word.clear(), inWord = false;
      if (!words.empty() && words.front() != "env") break;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  size_t first = 0;
  if (!words.empty() && words.front() == "env") {
    first = 1;
    while (first < words.size() && words[first].find('=') != std::string::npos) ++first;
  }
  return first < words.size() ? words[first] : std::string();
}

bool sameFile(const fs::path& a, const fs::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

bool runs(const std::string& program, const fs::path& executable, const ExecutableNames& names) {
  if (program.empty()) return false;
  const fs::path p(program);
  if (p.is_absolute()) return sameFile(p, executable);
  if (program.find('/') != std::string::npos) return false;
  for (const fs::path& folder : names.programFolders) {
    const fs::path candidate = folder / p;
    std::error_code ec;
    if (candidate.lexically_normal() == executable.lexically_normal()) return true;
    if (fs::exists(candidate, ec)) return sameFile(candidate, executable);  // the first one on $PATH runs
  }
  return false;
}

std::vector<fs::path> desktopFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".desktop" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> splitPaths(const char* value, const std::vector<fs::path>& fallback) {
  if (!value || !*value) return fallback;
  std::vector<fs::path> out;
  std::string_view rest(value);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view item = rest.substr(0, colon);
    if (!item.empty() && item.front() == '/') out.emplace_back(item);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

}  // namespace

std::u16string DefaultAppEntryName(int i, const StringTable& strings) {
  return std::u16string(strings.text(StringFamily::Profile)) + u" " + toUtf16(std::to_string(i + 1));
}

AppEntries DefaultAppEntries(const StringTable& strings) {
  AppEntries entries;
  for (int i = 0; i < kAppEntryCount; ++i) entries[static_cast<size_t>(i)].name = DefaultAppEntryName(i, strings);
  return entries;
}

Preferences DefaultPreferences(const StringTable& strings) {
  Preferences p;
  p.apps = DefaultAppEntries(strings);
  return p;
}

ExecutableNames ExecutableNames::fromEnvironment() {
  ExecutableNames names;
  const char* home = std::getenv("HOME");
  const fs::path homeFolder = home && *home ? fs::path(home) : fs::path("/");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const fs::path userData =
      dataHome && *dataHome && *dataHome == '/' ? fs::path(dataHome) : homeFolder / ".local/share";
  names.applicationFolders.push_back(userData / "applications");
  for (const fs::path& dir : splitPaths(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"}))
    names.applicationFolders.push_back(dir / "applications");
  names.programFolders = splitPaths(std::getenv("PATH"), {"/usr/local/bin", "/usr/bin", "/bin"});
  return names;
}

std::u16string ExecutableBaseName(std::u16string_view path) {
  std::u16string_view name = path;
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos && slash > 0) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::u16string(name);
}

std::u16string DesktopEntryName(const fs::path& executable, const ExecutableNames& names) {
  for (const fs::path& folder : names.applicationFolders) {
    for (const fs::path& file : desktopFiles(folder)) {
      const IniDocument entry = IniDocument::loadOrEmpty(file);
      constexpr std::u16string_view group = u"Desktop Entry";
      if (lowerAscii(entry.readString(group, u"Hidden", u"false")) == u"true") continue;
      const std::u16string exec = entry.readString(group, u"Exec", u"");
      const std::u16string name = entry.readString(group, u"Name", u"");
      if (name.empty() || exec.empty()) continue;
      if (runs(execProgram(toUtf8(exec)), executable, names)) return name;
    }
  }
  return {};
}

std::u16string ExecutableDisplayName(std::u16string_view path, const ExecutableNames& names) {
  const std::u16string extension = lowerAscii(path.size() <= 4 ? path : path.substr(path.size() - 4));
  const fs::path file(toUtf8(path));
  if (extension == u".exe") {
    if (auto description = FileDescriptionOf(file)) return *description;
  } else if (file.is_absolute()) {
    if (std::u16string name = DesktopEntryName(file, names); !name.empty()) return name;
  }
  return ExecutableBaseName(path);
}

int32_t HotkeyMakeCode(int32_t keyCode) {
  if (keyCode == kPauseKeyCode) return kPauseMakeCode;
  if (keyCode >= kPrefixedKeyBase && keyCode <= kPrefixedKeyBase + 0xFF) return keyCode - kPrefixedKeyBase;
  return keyCode;
}

int32_t HotkeyFromFile(int32_t stored, std::optional<int32_t> exactKeyCode) {
  // A make code is below 0x80; 0xC5 and 0xE0xx are no make codes but the key codes themselves.
  if (stored == kPauseKeyCode || (stored >= kPrefixedKeyBase && stored <= kPrefixedKeyBase + 0xFF)) return stored;
  if (exactKeyCode && HotkeyMakeCode(*exactKeyCode) == stored) return *exactKeyCode;
  return stored;
}

Preferences LoadPreferences(const IniDocument& file, const StringTable& strings, const ExecutableNames& names) {
  Preferences p;
  constexpr auto S = kSettingsSection;
  p.languageId = file.readInt(S, kLanguageKey, kDefaultLanguageId);
  {
    const int32_t stored = file.readInt(S, kHotkeyKey, kDefaultHotkey);
    constexpr int32_t kAbsent = INT32_MIN;
    const int32_t exact = file.readInt(S, kHotkeyCodeKey, kAbsent);
    p.hotkey = HotkeyFromFile(stored, exact == kAbsent ? std::nullopt : std::optional<int32_t>(exact));
  }
  p.osd = file.readInt(S, kOsdKey, 1);
  p.disableAcceleration = file.readInt(S, kDisableAccKey, 1);
  p.virtualTouch = file.readInt(S, kVirtualTouchKey, 1);
  for (int i = 0; i < kAppEntryCount; ++i) {
    AppEntry& e = p.apps[static_cast<size_t>(i)];
    e.enabled = file.readInt(S, indexedKey(u"app_enable", i), 0);
    const std::u16string app = file.readString(S, indexedKey(u"app", i), kNoString, kMaxSettingsText);
    const std::u16string name = file.readString(S, indexedKey(u"app_name", i), kNoString, kMaxSettingsText);
    if (app != kNoString && !app.empty()) {
      e.path = app;
      e.name = name != kNoString ? name : ExecutableDisplayName(app, names);
    } else {
      e.name = name != kNoString ? name : DefaultAppEntryName(i, strings);
      e.path.clear();
    }
  }
  return p;
}

Preferences LoadPreferences(const fs::path& file, const StringTable& strings, const ExecutableNames& names) {
  return LoadPreferences(IniDocument::loadOrEmpty(file), strings, names);
}

namespace {

// The document a save writes: the file as it is with every key of `prefs` set. Whatever would
// make the save fail before its write (a link out of the folder, a file that cannot be read, a
// value the file cannot hold) fails here.
IniStatus preparePreferences(const fs::path& file, const Preferences& prefs, IniDocument& doc) {
  if (const IniStatus s = checkLinkStaysInFolder(file); s != IniStatus::Ok) return s;
  // A file that exists but cannot be read is not replaced by one holding only these keys.
  if (const IniStatus s = IniDocument::load(file, doc); s == IniStatus::ReadFailed) return s;
  constexpr auto S = kSettingsSection;
  IniStatus status = IniStatus::Ok;
  auto keep = [&status](IniStatus s) {
    if (status == IniStatus::Ok) status = s;
  };
  keep(doc.setInt(S, kOsdKey, prefs.osd));
  keep(doc.setInt(S, kDisableAccKey, prefs.disableAcceleration));
  keep(doc.setInt(S, kHotkeyKey, HotkeyMakeCode(prefs.hotkey)));
  keep(doc.setInt(S, kHotkeyCodeKey, prefs.hotkey));
  for (int i = 0; i < kAppEntryCount; ++i) {
    const AppEntry& e = prefs.apps[static_cast<size_t>(i)];
    keep(doc.setInt(S, indexedKey(u"app_enable", i), e.enabled));
    keep(doc.set(S, indexedKey(u"app", i), iniSafe(e.path)));
    keep(doc.set(S, indexedKey(u"app_name", i), iniSafe(e.name)));
  }
  return status;
}

// The folder that will hold `file` takes a new file: it exists and is writable, or the nearest
// folder above it that exists is (the folder is then created).
bool folderTakesFile(const fs::path& file) {
  std::error_code ec;
  fs::path folder = fs::absolute(file, ec).parent_path();
  if (ec) return false;
  while (!fs::exists(folder, ec)) {
    if (ec || !folder.has_parent_path() || folder.parent_path() == folder) return false;
    folder = folder.parent_path();
  }
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

IniStatus SavePreferences(const fs::path& file, const Preferences& prefs) {
  IniDocument doc;
  if (const IniStatus s = preparePreferences(file, prefs, doc); s != IniStatus::Ok) return s;
  return doc.save(file);
}

IniStatus CheckPreferencesSave(const fs::path& file, const Preferences& prefs) {
  IniDocument doc;
  if (const IniStatus s = preparePreferences(file, prefs, doc); s != IniStatus::Ok) return s;
  return folderTakesFile(file) ? IniStatus::Ok : IniStatus::WriteFailed;
}

}  // namespace qkal::settings
