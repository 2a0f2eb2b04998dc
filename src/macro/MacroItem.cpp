#include "macro/MacroItem.h"

#include <algorithm>

namespace qkal::macro {

int MacroItemLength(std::span<const uint8_t> code, MacroItem& item) {
  item.code.fill(0);
  std::copy_n(code.begin(), std::min<size_t>(code.size(), item.code.size()), item.code.begin());
  item.length = code.empty() ? 0 : MacroOpcodeLength(item.code[0]);
  // Only the meaningful bytes survive, so equal instructions compare equal and nothing beyond
  // the length can leak into a file or the device.
  for (size_t i = static_cast<size_t>(std::max(item.length, 1)); i < item.code.size(); ++i) item.code[i] = 0;
  if (item.length == 0) return kMacroNoInstruction;
  const uint8_t op = item.code[0];
  if (op == kOpModeOneTime || op == kOpModeLoop || op == kOpModeFirekey) return kMacroRunModeInstruction;
  return kMacroInstruction;
}

MacroItem MakeMacroItem(std::initializer_list<uint8_t> code) {
  MacroItem item;
  MacroItemLength(std::span<const uint8_t>(code.begin(), code.size()), item);
  return item;
}

MacroStream CutMacroStream(std::span<const uint8_t> bytes) {
  MacroStream out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes[pos] == kOpEnd) {
      out.end = MacroStreamEnd::EndByte;
      break;
    }
    MacroItem item;
    if (MacroItemLength(bytes.subspan(pos), item) == kMacroNoInstruction) {
      out.end = MacroStreamEnd::NoInstruction;
      break;
    }
    const size_t len = static_cast<size_t>(item.length);
    if (len > bytes.size() - pos) {
      out.end = MacroStreamEnd::Truncated;
      break;
    }
    out.items.push_back(item);
    pos += len;
  }
  out.consumed = pos;
  return out;
}

std::vector<MacroItem> WaitItems(uint32_t ms) {
  std::vector<MacroItem> out;
  while (ms > 0) {
    if (ms <= 0xFF) {
      out.push_back(MakeMacroItem({kOpWaitShort, static_cast<uint8_t>(ms)}));
      break;
    }
    const uint32_t part = std::min<uint32_t>(ms, 0xFFFF);
    out.push_back(MakeMacroItem({kOpWaitLong, static_cast<uint8_t>(part & 0xFF), static_cast<uint8_t>(part >> 8)}));
    ms -= part;
  }
  return out;
}

size_t MacroSize(std::span<const MacroItem> items) {
  size_t n = 34;
  for (const auto& item : items) n += static_cast<size_t>(std::max(item.length, 0));
  return n;
}

}  // namespace qkal::macro
