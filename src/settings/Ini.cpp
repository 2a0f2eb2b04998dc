#include "settings/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/RegularFile.h"
#include "base/Utf.h"

namespace qkal::settings {
namespace {

constexpr bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// The value as the reader sees it: blanks around it removed, then one pair of matching quotes.
std::u16string_view unquote(std::u16string_view v) {
  v = trim(v);
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\'')) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return v;
}

bool holdsLineBreakOrNul(std::u16string_view s) {
  for (char16_t c : s)
    if (c == u'\r' || c == u'\n' || c == 0) return true;
  return false;
}

bool holdsLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

bool iniNameEquals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

std::string_view describe(IniStatus status) {
  switch (status) {
    case IniStatus::Ok:
      return "ok";
    case IniStatus::FileMissing:
      return "file not found";
    case IniStatus::ReadFailed:
      return "file could not be read";
    case IniStatus::InvalidSection:
      return "invalid section name (empty, line break, NUL or ']')";
    case IniStatus::InvalidKey:
      return "invalid key name (empty, line break, NUL, '=' or leading '[')";
    case IniStatus::InvalidValue:
      return "invalid value (line break, NUL or unpaired surrogate)";
    case IniStatus::WriteFailed:
      return "file could not be written";
    case IniStatus::LinkLeavesFolder:
      return "the file is a symbolic link to a file outside its folder: not written";
  }
  return "unknown status";
}

IniDocument IniDocument::parse(std::span<const uint8_t> bytes) {
  IniDocument doc;
  size_t pos = 0;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    doc.encoding_ = IniEncoding::Utf16Le;
    doc.bom_.assign(bytes.begin(), bytes.begin() + 2);
    pos = 2;
  } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    doc.bom_.assign(bytes.begin(), bytes.begin() + 3);
    pos = 3;
  }
  const size_t unit = doc.encoding_ == IniEncoding::Utf16Le ? 2 : 1;
  const size_t end = pos + (bytes.size() - pos) / unit * unit;
  auto unitAt = [&](size_t at) -> char16_t {
    return unit == 2 ? char16_t(bytes[at] | (bytes[at + 1] << 8)) : char16_t(bytes[at]);
  };
  Line line;
  size_t start = pos;
  while (pos < end) {
    const char16_t c = unitAt(pos);
    if (c == u'\r' || c == u'\n') {
      size_t stop = pos + unit;
      if (c == u'\r' && stop < end && unitAt(stop) == u'\n') stop += unit;
      line.raw.assign(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(pos));
      line.end.assign(bytes.begin() + static_cast<ptrdiff_t>(pos), bytes.begin() + static_cast<ptrdiff_t>(stop));
      doc.lines_.push_back(std::move(line));
      line = Line{};
      pos = start = stop;
    } else {
      pos += unit;
    }
  }
  if (start < end) {
    line.raw.assign(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(end));
    doc.lines_.push_back(std::move(line));
  }
  doc.tail_.assign(bytes.begin() + static_cast<ptrdiff_t>(end), bytes.end());
  doc.index();
  return doc;
}

IniStatus IniDocument::load(const std::filesystem::path& path, IniDocument& out) {
  out = IniDocument{};
  std::vector<uint8_t> bytes;
  switch (ReadRegularFile(path, kMaxIniFileSize, bytes)) {
    case ReadFileStatus::Ok:
      break;
    case ReadFileStatus::Missing:
      return IniStatus::FileMissing;
    case ReadFileStatus::NotRegular:
    case ReadFileStatus::TooLarge:
    case ReadFileStatus::Failed:
      return IniStatus::ReadFailed;
  }
  out = parse(bytes);
  return IniStatus::Ok;
}

IniDocument IniDocument::loadOrEmpty(const std::filesystem::path& path) {
  IniDocument doc;
  load(path, doc);
  return doc;
}

std::u16string IniDocument::decode(const std::vector<uint8_t>& raw) const {
  if (encoding_ == IniEncoding::Utf8)
    return toUtf16(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  std::u16string text;
  text.reserve(raw.size() / 2);
  for (size_t i = 0; i + 1 < raw.size(); i += 2) text.push_back(char16_t(raw[i] | (raw[i + 1] << 8)));
  return text;
}

std::vector<uint8_t> IniDocument::encode(std::u16string_view text) const {
  std::vector<uint8_t> out;
  if (encoding_ == IniEncoding::Utf8) {
    const std::string utf8 = toUtf8(text);
    out.assign(utf8.begin(), utf8.end());
  } else {
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
      out.push_back(static_cast<uint8_t>(c & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  return out;
}

std::vector<uint8_t> IniDocument::lineBreak() const {
  // New lines follow the file's own line ends; a file without any gets CR LF.
  for (const Line& l : lines_)
    if (!l.end.empty()) return l.end;
  return encode(u"\r\n");
}

void IniDocument::index() {
  sections_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::u16string text = decode(lines_[i].raw);
    const std::u16string_view t = trim(text);
    if (!t.empty() && t.front() == u'[') {
      std::u16string_view name = t.substr(1);
      const size_t close = name.find(u']');
      if (close != std::u16string_view::npos) name = name.substr(0, close);
      sections_.push_back(Section{std::u16string(trim(name)), i, i, {}});
      continue;
    }
    if (sections_.empty()) continue;  // keys before the first section belong to none
    const size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string_view key = trim(t.substr(0, eq));
    if (key.empty()) continue;
    sections_.back().entries.push_back(Entry{std::u16string(key), i});
    sections_.back().lastLine = i;
  }
}

const IniDocument::Section* IniDocument::findSection(std::u16string_view name) const {
  const std::u16string_view wanted = trim(name);
  for (const Section& s : sections_)
    if (iniNameEquals(s.name, wanted)) return &s;
  return nullptr;
}

const IniDocument::Entry* IniDocument::findEntry(const Section& s, std::u16string_view key) const {
  const std::u16string_view wanted = trim(key);
  for (const Entry& e : s.entries)
    if (iniNameEquals(e.key, wanted)) return &e;
  return nullptr;
}

std::u16string IniDocument::readString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view fallback, size_t maxChars) const {
  const Section* s = findSection(section);
  const Entry* e = s ? findEntry(*s, key) : nullptr;
  if (!e) return std::u16string(fallback.substr(0, std::min(maxChars, fallback.size())));
  const std::u16string text = decode(lines_[e->line].raw);
  const std::u16string_view line = text;
  std::u16string value(unquote(line.substr(line.find(u'=') + 1)));
  if (value.size() > maxChars) {
    size_t cut = maxChars;
    // Never leave half of a surrogate pair at the end.
    if (cut > 0 && value[cut - 1] >= 0xD800 && value[cut - 1] <= 0xDBFF) --cut;
    value.resize(cut);
  }
  return value;
}

int32_t IniDocument::readInt(std::u16string_view section, std::u16string_view key, int32_t fallback) const {
  const Section* s = findSection(section);
  const Entry* e = s ? findEntry(*s, key) : nullptr;
  if (!e) return fallback;
  const std::u16string value = readString(section, key, u"");
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) negative = value[i++] == u'-';
  int64_t n = 0;
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
    n = n * 10 + (value[i] - u'0');
    if (n > int64_t{1} << 32) n = int64_t{1} << 32;  // saturates below
  }
  if (negative) n = -n;
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

bool IniDocument::hasKey(std::u16string_view section, std::u16string_view key) const {
  const Section* s = findSection(section);
  return s && findEntry(*s, key);
}

std::vector<std::u16string> IniDocument::sectionNames() const {
  std::vector<std::u16string> names;
  for (const Section& s : sections_)
    if (findSection(s.name) == &s) names.push_back(s.name);
  return names;
}

std::vector<std::u16string> IniDocument::keyNames(std::u16string_view section) const {
  std::vector<std::u16string> names;
  const Section* s = findSection(section);
  if (!s) return names;
  for (const Entry& e : s->entries)
    if (findEntry(*s, e.key) == &e) names.push_back(e.key);
  return names;
}

IniStatus IniDocument::set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  if (section.empty() || holdsLineBreakOrNul(section) || section.find(u']') != std::u16string_view::npos ||
      trim(section) != section || holdsLoneSurrogate(section))
    return IniStatus::InvalidSection;
  if (key.empty() || holdsLineBreakOrNul(key) || key.find(u'=') != std::u16string_view::npos || key.front() == u'[' ||
      trim(key) != key || holdsLoneSurrogate(key))
    return IniStatus::InvalidKey;
  if (holdsLineBreakOrNul(value) || holdsLoneSurrogate(value)) return IniStatus::InvalidValue;

  std::u16string text(key);
  text += u'=';
  if (unquote(value) != value) {
    // Blanks at either end or a pair of quotes around the value would be lost on reading.
    text += u'"';
    text += value;
    text += u'"';
  } else {
    text += value;
  }

  // The index is updated in place: decoding the whole file again for every key written would make
  // a save of many keys into a large file quadratic.
  const Section* found = findSection(section);
  if (found) {
    Section& s = sections_[static_cast<size_t>(found - sections_.data())];
    if (const Entry* e = findEntry(s, key)) {
      Entry& entry = s.entries[static_cast<size_t>(e - s.entries.data())];
      lines_[entry.line].raw = encode(text);
      entry.key = std::u16string(key);
    } else {
      const size_t after = s.lastLine;
      Line added{encode(text), lineBreak()};
      if (lines_[after].end.empty()) {
        // The section ends the file without a line end: give that line one, the new line none.
        lines_[after].end = added.end;
        added.end.clear();
      }
      lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(after + 1), std::move(added));
      for (Section& other : sections_) {
        if (other.line > after) ++other.line;
        if (other.lastLine > after) ++other.lastLine;
        for (Entry& e2 : other.entries)
          if (e2.line > after) ++e2.line;
      }
      s.entries.push_back(Entry{std::u16string(key), after + 1});
      s.lastLine = after + 1;
    }
  } else {
    const std::vector<uint8_t> br = lineBreak();
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = br;
    std::u16string header = u"[";
    header += section;
    header += u']';
    lines_.push_back(Line{encode(header), br});
    lines_.push_back(Line{encode(text), br});
    const size_t keyLine = lines_.size() - 1;
    sections_.push_back(Section{std::u16string(section), keyLine - 1, keyLine, {Entry{std::u16string(key), keyLine}}});
  }
  return IniStatus::Ok;
}

IniStatus IniDocument::setInt(std::u16string_view section, std::u16string_view key, int32_t value) {
  const std::string digits = std::to_string(value);
  return set(section, key, std::u16string(digits.begin(), digits.end()));
}

std::vector<uint8_t> IniDocument::serialize() const {
  std::vector<uint8_t> out(bom_);
  for (const Line& l : lines_) {
    out.insert(out.end(), l.raw.begin(), l.raw.end());
    out.insert(out.end(), l.end.begin(), l.end.end());
  }
  out.insert(out.end(), tail_.begin(), tail_.end());
  return out;
}

IniStatus IniDocument::save(const std::filesystem::path& linkOrPath) const {
  const std::vector<uint8_t> bytes = serialize();
  // A symbolic link keeps pointing at the file: the file it names is replaced, not the link.
  return WriteFileAtomically(linkOrPath, bytes) ? IniStatus::WriteFailed : IniStatus::Ok;
}

IniStatus checkLinkStaysInFolder(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return IniStatus::Ok;
  const fs::path folder = fs::weakly_canonical(path.has_parent_path() ? path.parent_path() : fs::path("."), ec);
  if (ec) return IniStatus::LinkLeavesFolder;
  const fs::path target = fs::weakly_canonical(path, ec);
  if (ec) return IniStatus::LinkLeavesFolder;
  const auto [f, t] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
  return f == folder.end() && t != target.end() ? IniStatus::Ok : IniStatus::LinkLeavesFolder;
}

namespace {

IniStatus writeOne(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) {
  IniDocument doc;
  const IniStatus loaded = IniDocument::load(path, doc);
  // A file that exists but cannot be read is never replaced by one holding a single key.
  if (loaded != IniStatus::Ok && loaded != IniStatus::FileMissing) return loaded;
  if (const IniStatus st = doc.set(section, key, value); st != IniStatus::Ok) return st;
  return doc.save(path);
}

}  // namespace

IniStatus writeIniString(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
  return writeOne(path, section, key, value);
}

IniStatus writeIniInt(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                      int32_t value) {
  const std::string digits = std::to_string(value);
  return writeOne(path, section, key, std::u16string(digits.begin(), digits.end()));
}

}  // namespace qkal::settings
