// Reads any bytes as a macro file, with the 32-bit and the one-byte mode field. A file that reads
// must hold exactly byteCount instruction bytes, give the items its bytes cut into, and come back
// unchanged when written again; a file that does not read must leave the output untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "macro/MacroFile.h"
#include "macro/MacroItem.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::macro;
  const std::span<const uint8_t> bytes(data, size);
  for (const ModeField field : {ModeField::Dword, ModeField::Byte}) {
    MacroFileData out;
    out.header.name = u"untouched";
    const MacroFileStatus status = ParseMacroFile(bytes, out, field);
    MacroFileHeader header;
    const MacroFileStatus headerStatus = ParseMacroHeader(bytes, header, field);
    check(status == headerStatus);  // the header reader already checks byteCount against the file
    if (status != MacroFileStatus::Ok) {
      check(out.header.name == u"untouched" && out.items.empty() && out.bytes.empty());
      check(size >= kMacroFileMinSize || status == MacroFileStatus::TooShort);
      continue;
    }
    check(out.bytes.size() == out.header.byteCount && out.bytes.size() <= size);
    check(header.name == out.header.name && header.mode == out.header.mode && header.byteCount == out.header.byteCount);
    check(CutMacroStream(out.bytes).items == out.items);
    if (field == ModeField::Byte) check(out.header.mode >= 0 && out.header.mode <= 0xFF);

    std::vector<uint8_t> again;
    if (SerializeMacroFile(out.header.name, out.header.mode, std::span<const uint8_t>(out.bytes), out.header.savedTime,
                           again, field) != MacroFileStatus::Ok) {
      check(out.bytes.size() > kMacroFileMaxBytes);
      continue;
    }
    MacroFileData back;
    check(ParseMacroFile(again, back, field) == MacroFileStatus::Ok);
    check(back.header.version == MacroFileVersion::V62);
    check(back.header.name == out.header.name && back.header.mode == out.header.mode &&
          back.header.savedTime == out.header.savedTime && back.bytes == out.bytes && back.items == out.items);
  }
  return 0;
}
