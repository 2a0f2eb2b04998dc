// Loads any bytes as the on-screen keyboard layout file and as the scan-code table text. The
// loader must stay within 140 keys, keep the hit rectangles consistent with the positions it
// computed, and the scan-code parser must keep every usage within the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "settings/Ini.h"
#include "settings/KeyTables.h"
#include "settings/Strings.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::settings;
  const std::span<const uint8_t> bytes(data, size);
  const IniDocument file = IniDocument::parse(bytes);
  const KeyboardLayout layout = loadKeyboardLayout(file, defaultStrings());
  check(layout.keys.size() <= static_cast<size_t>(kMaxKeyboardKeys));
  for (const KeyboardKey& k : layout.keys) {
    check(!k.pressed);
    check(k.consumerUsage >= 0 && k.consumerUsage <= 0xFFFF);
    if (k.consumerUsage == 0 && k.label.find(u'\\') != std::u16string::npos) {
      // Only the sequence backslash-n is turned into a line break.
      const size_t at = k.label.find(u"\\n");
      check(at == std::u16string::npos);
    }
    const int64_t right = int64_t{k.x} + k.width + layout.originX - 5;
    if (right > INT32_MIN && right < INT32_MAX) check(k.right == right);
  }

  const auto table = parseScanCodeTable(bytes);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint32_t code = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
    const uint8_t usage = usageFromScanCode(table, code);
    check(usage == 0 || (usage < 255 && table[usage] == code));
  }
  return 0;
}
