// Formats any UTF-16 text as a template with a few typed arguments. A template typed into the
// language file must never crash the formatter, read past its arguments or make it produce
// more than a bounded amount of text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/Format.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::settings;
  if (size < 1) return 0;
  // First byte: argument count (low 3 bits, up to 7) and which of them are texts (high bits).
  const size_t count = data[0] & 0x07;
  std::vector<FormatArg> args;
  for (size_t i = 0; i < count; ++i) {
    if ((data[0] >> (3 + i % 5)) & 1)
      args.emplace_back(std::u16string(i + 1, char16_t(u'a' + i)));
    else
      args.emplace_back(static_cast<int64_t>(i % 2 ? -(int64_t(1) << (8 * i)) : int64_t(i) * 12345));
  }
  std::u16string pattern;
  for (size_t i = 1; i + 1 < size; i += 2) pattern.push_back(char16_t(data[i] | (data[i + 1] << 8)));

  const std::u16string out = formatText(pattern, args);
  // Each field takes at least two template characters and yields at most a 255-wide field or
  // an argument (the longest here is 7 characters) with a sign or prefix.
  check(out.size() <= pattern.size() * 130 + 16);
  // A template without "%" is copied unchanged.
  if (pattern.find(u'%') == std::u16string::npos) check(out == pattern);
  return 0;
}
