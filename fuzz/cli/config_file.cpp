// Reads any bytes as a qkalctl configuration file. A file is either accepted, with every value
// inside the ranges the import relies on, or refused with a message that names the file and,
// for a fault inside it, a line of the file. The line finder runs over any text without reading
// outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/ConfigFile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::cli;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;

  // The pointer the line finder walks: the last line of the input when it looks like one.
  const size_t lastLine = text.rfind('\n');
  const std::string_view pointer = lastLine == std::string_view::npos ? std::string_view() : text.substr(lastLine + 1);
  const size_t at =
      lineOfPointer(text, pointer.empty() || pointer[0] != '/' ? std::string_view("/profiles/0/buttons/1") : pointer);
  check(at >= 1 && at <= lines);

  try {
    const ConfigFile f = parseConfigFile(text, "fuzz.json");
    check(f.profiles.size() <= 5);
    check(f.version >= kOldestConfigFormatVersion && f.version <= kConfigFormatVersion);
    check(!f.enableFlags || f.enableFlags->size() <= static_cast<size_t>(kMaxConfigEnableFlags));
    // The keys a version 2 added are never taken from a version 1 file.
    check(f.version >= 2 || !f.enableFlags);
    check(!f.currentProfile || (*f.currentProfile >= 0 && *f.currentProfile < 5));
    check(!f.currentLevel || (*f.currentLevel >= 0 && *f.currentLevel < 4));
    check(!f.reportRateCode || (*f.reportRateCode >= 0 && *f.reportRateCode < 8));
    check(!f.liftLevel || (*f.liftLevel >= 0 && *f.liftLevel <= 7));
    if (f.levels) {
      check(f.levels->size() <= 4);
      for (const ConfigLevel& l : *f.levels) check(l.x >= 1 && l.y >= 1);
    }
    for (const ConfigProfile& p : f.profiles) {
      check(f.version >= 2 || !p.skip);
      check(p.buttons.size() <= static_cast<size_t>(kMaxConfigButtons));
      check(!p.name || p.name->size() <= static_cast<size_t>(kMaxConfigNameUnits));
      for (const ConfigButton& b : p.buttons) {
        check(b.line >= 1 && b.line <= lines);
        check(!b.macro || (b.macroSlot >= 0 && b.macroSlot < 80));
      }
    }
    if (f.macros)
      for (const ConfigMacro& m : *f.macros) {
        check(m.slot >= 0 && m.slot < 80 && m.name.size() <= 16);
        for (const auto& item : m.items) check(item.length >= 1 && item.length <= 5 && item.code[0] != 0);
      }
  } catch (const ConfigFileError& e) {
    const std::string message = e.what();
    check(message.rfind("fuzz.json:", 0) == 0);
    const size_t digits = message.find_first_not_of("0123456789", 10);
    if (digits != 10) {
      const unsigned long line = std::stoul(message.substr(10, digits - 10));
      check(line >= 1 && line <= lines);
    }
  }
  return 0;
}
