// Reads any bytes as the header of a macro file, from memory and from a file on disk. The file
// reader reads the first KB and only reads on when a field runs past it; both must agree with the
// in-memory reader on every input, and a failed read must leave the library node untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <unistd.h>

#include "macro/MacroFile.h"
#include "macro/MacroListItem.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

const std::filesystem::path& scratchFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qkal_fuzz_header_" + std::to_string(::getpid()) + ".mf");
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::macro;
  const std::span<const uint8_t> bytes(data, size);
  MacroFileHeader fromMemory;
  const MacroFileStatus memoryStatus = ParseMacroHeader(bytes, fromMemory);
  if (memoryStatus == MacroFileStatus::Ok) {
    check(size >= kMacroFileMinSize);
    check(fromMemory.byteCount <= size);
    check(fromMemory.listSize() >= 0);
  }

  {
    std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  MacroFileHeader fromFile;
  const MacroFileStatus fileStatus = ReadMacroHeader(scratchFile(), fromFile);
  check(fileStatus == memoryStatus);
  if (fileStatus == MacroFileStatus::Ok) {
    check(fromFile.name == fromMemory.name && fromFile.mode == fromMemory.mode &&
          fromFile.byteCount == fromMemory.byteCount && fromFile.savedTime == fromMemory.savedTime &&
          fromFile.version == fromMemory.version);
  }

  MacroListItem node;
  node.name = u"untouched";
  node.id = 42;
  const MacroFileStatus nodeStatus = ReadMacroHeader(scratchFile(), node);
  check(nodeStatus == memoryStatus);
  if (nodeStatus == MacroFileStatus::Ok) {
    check(node.name == fromMemory.name && node.size == fromMemory.listSize() && node.id == 42);
  } else {
    check(node.name == u"untouched");
  }
  std::error_code ec;
  std::filesystem::remove(scratchFile(), ec);
  return 0;
}
