// Every reader of a file the user names refuses a FIFO, an endless device node and a folder at
// once: nothing waits for a writer and nothing reads without end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "cli/CliContext.h"
#include "cli/FirmwareCommands.h"
#include "cli/RunCommandLine.h"
#include "macro/MacroFile.h"
#include "settings/BackupFile.h"
#include "settings/Ini.h"
#include "settings/VersionResource.h"

namespace qkal {
namespace {

namespace fs = std::filesystem;

TEST(NonRegularFiles, EveryReaderRefusesThemWithoutBlocking) {
  const fs::path dir = fs::temp_directory_path() / ("qkal_nonregular_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.mf");
  const fs::path fifo = dir / "fifo.mf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // Each reader answers true when it refused the file.
  const std::pair<const char*, std::function<bool(const fs::path&)>> readers[] = {
      {"macro file",
       [](const fs::path& p) {
         macro::MacroFileData data;
         return macro::LoadMacroFile(p, data) != macro::MacroFileStatus::Ok;
       }},
      {"macro header",
       [](const fs::path& p) {
         macro::MacroFileHeader header;
         return macro::ReadMacroHeader(p, header) != macro::MacroFileStatus::Ok;
       }},
      {"backup file",
       [](const fs::path& p) {
         settings::BackupData data;
         return settings::ReadBackupFile(p, data) != settings::BackupFileStatus::Ok;
       }},
      {"INI file",
       [](const fs::path& p) {
         settings::IniDocument doc;
         return settings::IniDocument::load(p, doc) != settings::IniStatus::Ok;
       }},
      {"version resource", [](const fs::path& p) { return !settings::FileDescriptionOf(p).has_value(); }},
      {"firmware info",
       [](const fs::path& p) {
         cli::CliContext ctx;
         try {
           cli::testing::runCommandLine(ctx, [&](CLI::App& app) { cli::registerFirmwareCommands(app, ctx); },
                                        {"firmware", "info", p.string()});
         } catch (const cli::CommandError&) {
           return true;
         }
         return false;
       }},
  };
  for (const auto& [what, refuses] : readers) {
    for (const fs::path& input : {fifo, fs::path("/dev/zero"), dir / "folder.mf"}) {
      auto reading = std::async(std::launch::async, [&, path = input] { return refuses(path); });
      if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocks on " << input;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked reader go on
        if (writer >= 0) ::close(writer);
      }
      EXPECT_TRUE(reading.get()) << what << " accepted " << input;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qkal
