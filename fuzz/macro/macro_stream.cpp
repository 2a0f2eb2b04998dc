// Cuts any bytes into macro instructions and renders each one. The cutter must stop inside the
// given bytes, account for every byte it took, and hand out items that are exactly the input's
// bytes; re-cutting the items' own bytes must give the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "macro/MacroItem.h"
#include "macro/MacroText.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::macro;
  const std::span<const uint8_t> bytes(data, size);
  const MacroStream s = CutMacroStream(bytes);
  check(s.consumed <= size);

  size_t pos = 0;
  std::vector<uint8_t> again;
  for (const MacroItem& item : s.items) {
    check(item.length >= 1 && item.length <= 5);
    check(item.code[0] != kOpEnd);
    const auto b = item.bytes();
    check(pos + b.size() <= size);
    for (size_t i = 0; i < b.size(); ++i) check(b[i] == bytes[pos + i]);
    for (size_t i = b.size(); i < item.code.size(); ++i) check(item.code[i] == 0);
    pos += b.size();
    again.insert(again.end(), b.begin(), b.end());
    check(!MacroItemText(item).empty());
  }
  check(pos == s.consumed);

  switch (s.end) {
    case MacroStreamEnd::EndOfData:
      check(s.consumed == size);
      break;
    case MacroStreamEnd::EndByte:
      check(s.consumed < size && bytes[s.consumed] == kOpEnd);
      break;
    case MacroStreamEnd::NoInstruction:
      check(s.consumed < size && MacroOpcodeLength(bytes[s.consumed]) == 0);
      break;
    case MacroStreamEnd::Truncated:
      check(s.consumed<size&& static_cast<size_t>(MacroOpcodeLength(bytes[s.consumed]))> size - s.consumed);
      break;
  }

  const MacroStream s2 = CutMacroStream(again);
  check(s2.items == s.items && s2.end == MacroStreamEnd::EndOfData);
  return 0;
}
