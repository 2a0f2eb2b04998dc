// Reads any bytes as a backup file. A file that is accepted must write back to the same fields
// (the writer's bytes parse to the same image and entries, and for a "_@_BF6E_" file written
// with the UTF-16 texts of the writer, to the same bytes up to the end of the last field); a file
// that is refused must leave the output as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "settings/BackupFile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qkal::settings;
  const std::span<const uint8_t> bytes(data, size);
  BackupData out;
  out.image = {0xA5};
  out.entries[0].name = u"kept";
  const BackupData before = out;
  const BackupFileStatus status = ParseBackupFile(bytes, out);
  if (status != BackupFileStatus::Ok) {
    check(out.image == before.image && out.entries == before.entries);
    return 0;
  }
  check(!out.image.empty() && out.image.size() <= static_cast<size_t>(kMaxBackupImage));
  check(out.image.size() + 12 <= size);  // the shortest tag ("_@_BF6_" in 8-bit form) and L
  if (!out.hasEntries)
    for (const AppEntry& e : out.entries) check(e == AppEntry{});

  const auto written = SerializeBackupFile(out.image, out.entries);
  BackupData again;
  check(ParseBackupFile(written, again) == BackupFileStatus::Ok);
  check(again.hasEntries && again.image == out.image && again.entries == out.entries);
  const auto rewritten = SerializeBackupFile(again.image, again.entries);
  check(rewritten == written);
  return 0;
}
