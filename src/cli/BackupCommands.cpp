#include "cli/BackupCommands.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "cli/ConfigSession.h"
#include "settings/Backup.h"
#include "settings/BackupFile.h"
#include "settings/SettingsFile.h"

namespace qkal::cli {

namespace {

namespace fs = std::filesystem;

struct BackupArgs {
  std::string file;
  std::string dataDir;
  bool yes = false;
};

fs::path settingsPath(const BackupArgs& a) { return userDataFolderFor(a.dataDir) / settings::kSettingsFileName; }

void check(const settings::BackupResult& r, const std::string& what, const settings::StringTable& strings) {
  if (r.ok()) return;
  std::string message = what + " failed: " + settings::describe(r);
  if (r.status == settings::BackupStatus::FileFailed && r.file != settings::BackupFileStatus::OpenFailed &&
      r.file != settings::BackupFileStatus::WriteFailed)
    message = what + " failed: " + toUtf8(settings::BackupFileMessage(r.file, strings)) + " (" +
              std::string(settings::describe(r.file)) + ")";
  throw CommandError(message);
}

void runBackup(CliContext& ctx, const BackupArgs& a) {
  ConfigSession session(ctx);
  const settings::Preferences prefs =
      settings::LoadPreferences(settingsPath(a), session.strings(), settings::ExecutableNames::fromEnvironment());
  ProgressBar bar("backing up");
  session.sync().hooks().progress = [&bar](double v) { bar.update(v); };
  const settings::BackupResult r = settings::BackupMouse(session.sync(), prefs.apps, a.file);
  bar.finish();
  check(r, "backup", session.strings());
  std::cout << "backup written: " << a.file << " (" << r.imageBytes << " bytes of memory)\n";
}

void runRestore(CliContext& ctx, const BackupArgs& a) {
  if (!a.yes) throw UsageError("restore overwrites the whole configuration of the mouse and its macros; add --yes");
  const settings::StringTable strings = cliStrings(ctx);
  // The whole file is checked before the mouse is touched.
  settings::BackupData data;
  if (const auto st = settings::ReadBackupFile(a.file, data); st != settings::BackupFileStatus::Ok) {
    settings::BackupResult r;
    r.status = settings::BackupStatus::FileFailed;
    r.file = st;
    check(r, "restore", strings);
  }
  ConfigSession session(ctx);
  const fs::path iniPath = settingsPath(a);
  settings::Preferences prefs =
      settings::LoadPreferences(iniPath, session.strings(), settings::ExecutableNames::fromEnvironment());
  ProgressBar bar("restoring");
  session.sync().hooks().progress = [&bar](double v) { bar.update(v); };
  const settings::BackupResult r = settings::RestoreMouse(
      session.sync(), data, prefs.apps,
      [&] {
        std::error_code ec;
        fs::create_directories(iniPath.parent_path(), ec);
        return settings::SavePreferences(iniPath, prefs);
      },
      [&](const settings::AppEntries& apps) {
        settings::Preferences restored = prefs;
        restored.apps = apps;
        return settings::CheckPreferencesSave(iniPath, restored);
      });
  bar.finish();
  check(r, "restore", session.strings());
  std::cout << "restored: " << a.file << " (" << r.imageBytes << " bytes of memory"
            << (data.hasEntries ? "" : ", older file without application entries") << ")\n";
}

}  // namespace

void registerBackupCommands(CLI::App& app, CliContext& ctx) {
  auto b = std::make_shared<BackupArgs>();
  CLI::App* backup = app.add_subcommand("backup", "Save the whole first listed mouse to a backup file (.bf)");
  backup->add_option("file", b->file, "FILE.bf")->required();
  backup->add_option("--data-dir", b->dataDir,
                     "User data folder holding set.ini (default $QKAL_DATA_DIR, else Documents/KORVEN Q-KAL10 20/)");
  backup->callback([&ctx, b] { runBackup(ctx, *b); });

  auto r = std::make_shared<BackupArgs>();
  CLI::App* restore = app.add_subcommand("restore", "Write a backup file (.bf) into the first listed mouse");
  restore->add_option("file", r->file, "FILE.bf")->required();
  restore->add_flag("--yes", r->yes, "Confirm: the whole configuration and every stored macro are replaced");
  restore->add_option("--data-dir", r->dataDir,
                      "User data folder holding set.ini (default $QKAL_DATA_DIR, else Documents/KORVEN Q-KAL10 20/)");
  restore->callback([&ctx, r] { runRestore(ctx, *r); });
}

}  // namespace qkal::cli
