// Reads any bytes as an INI file, then writes one key back. Parsing must keep every byte (an
// unedited document serialises to its input), and writing one key must leave every other key of
// the file as it was and read back as written, or be refused with the document unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "settings/Ini.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

using qkal::settings::IniDocument;
using qkal::settings::IniStatus;

struct Value {
  std::u16string section, key, text;
  int32_t number;
};

std::vector<Value> snapshot(const IniDocument& doc) {
  std::vector<Value> values;
  for (const auto& section : doc.sectionNames())
    for (const auto& key : doc.keyNames(section))
      values.push_back({section, key, doc.readString(section, key), doc.readInt(section, key, 0)});
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::settings;
  const std::span<const uint8_t> bytes(data, size);
  const IniDocument original = IniDocument::parse(bytes);
  check(original.serialize() == std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const std::vector<Value> before = snapshot(original);
  for (const Value& v : before) check(original.hasKey(v.section, v.key));

  // The key to write: an existing one, a new key in an existing section, or a new section,
  // chosen by the first byte; the value by the last byte.
  static const std::u16string kValues[] = {u"v", u" padded ", u"\"quoted\"", u"", u"a=b", u"語", u"'x'"};
  const uint8_t pick = size ? data[0] : 0;
  const std::u16string& value = kValues[(size ? data[size - 1] : 0) % std::size(kValues)];
  std::u16string section = u"fuzz section";
  std::u16string key = u"fuzz key";
  if (!before.empty() && pick % 3 != 2) {
    const Value& target = before[(pick / 3) % before.size()];
    section = target.section;
    if (pick % 3 == 0) key = target.key;
  }

  IniDocument edited = original;
  const IniStatus status = edited.set(section, key, value);
  if (status != IniStatus::Ok) {
    check(status == IniStatus::InvalidSection || status == IniStatus::InvalidKey);
    check(edited.serialize() == original.serialize());
    return 0;
  }
  const IniDocument reread = IniDocument::parse(edited.serialize());
  check(reread.readString(section, key) == value);
  for (const Value& v : before) {
    if (iniNameEquals(v.section, section) && iniNameEquals(v.key, key)) continue;
    check(reread.readString(v.section, v.key) == v.text);
    check(reread.readInt(v.section, v.key, 0) == v.number);
  }
  check(snapshot(reread).size() == before.size() + (original.hasKey(section, key) ? 0 : 1));
  check(reread.encoding() == original.encoding());
  return 0;
}
