#pragma once
// Backup and restore of the whole mouse: the configuration memory image and the five
// per-application profile entries, to and from a ".bf" file (BackupFile.h).
//
// Backup reads the memory of the loaded mouse (address 0 to the end found by the last load) in
// 7-byte pieces through the cache and writes the file atomically: a backup that fails leaves an
// existing file as it was.
//
// Restore checks everything before the first write: the file is read and parsed whole, an
// image longer than the loaded mouse's memory is refused (the mouse would wrap the high
// addresses around onto the low ones), and the settings file is checked to take the restored
// entries (its texts, a file that can be read, a folder that can be written). Then, with bulkWriteBusy set so that
// state reports are ignored, it writes the image in 32-byte pieces, selects the level the image stores, applies the
// configuration, replaces the entries (cleared for an older file without entries), saves the settings and loads the
// whole configuration again. A write that fails ends the restore there: the entries and the settings are left alone,
// and the next load shows what the mouse holds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/SettingsSync.h"
#include "device/Status.h"
#include "settings/BackupFile.h"
#include "settings/Ini.h"
#include "settings/SettingsFile.h"

namespace qkal::settings {

inline constexpr uint32_t kBackupPieceBytes = 7;
inline constexpr uint32_t kRestorePieceBytes = 32;
inline constexpr uint8_t kRestoreLevel = 1;  // for an image too short to hold the level byte
inline constexpr int kRestoreSettleMs = 10;

enum class [[nodiscard]] BackupStatus{
    Ok,
    NoDevice,         // no mouse is loaded
    DeviceFailed,     // an exchange failed (`device` says how); the backup wrote no file, the restore
                      // stopped at that piece
    FileFailed,       // the file could not be read, is not a backup, or could not be written (`file`)
    ImageTooLong,     // restore: the image is longer than the loaded mouse's memory; nothing written
    SettingsRefused,  // restore: the settings file could not take the restored entries (`settings`);
                      // nothing written
    SettingsFailed,   // restore: the mouse was restored but the settings file could not be saved
    ReloadFailed,     // restore: the mouse was restored but the following load failed (`reload`)
};

struct [[nodiscard]] BackupResult {
  BackupStatus status = BackupStatus::Ok;
  device::Status device = device::Status::Ok;
  BackupFileStatus file = BackupFileStatus::Ok;
  IniStatus settings = IniStatus::Ok;
  device::SyncResult reload;
  uint32_t imageBytes = 0;   // the image read or the image of the file
  uint32_t memoryBytes = 0;  // the loaded mouse's memory (highest address + 1)
  bool ok() const { return status == BackupStatus::Ok; }
};

// The level the restore makes current: the one the image stores (bits 0..2 of its level byte,
// at most 4).
uint8_t RestoredLevel(std::span<const uint8_t> image, device::Generation g);

// One write of a restore: `bytes` at `address`.
struct RestorePiece {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};
// The writes of a restore, in an order that leaves the mouse readable after each of them: the
// configuration with every button that runs a macro released, the macro directory emptied, the
// mode bytes and the macro area, the directory of the image, and last the function bytes of the
// released buttons. Pieces of at most 32 bytes; together they hold every byte of the image.
std::vector<RestorePiece> RestorePieces(std::span<const uint8_t> image, device::Generation g);

// One English line for messages ("the backup holds 16384 bytes, the mouse only 8192", ...).
std::string describe(const BackupResult& result);

// The memory of the loaded mouse, address 0 to its highest address, read in 7-byte pieces with
// the cache; progress from 0 towards 1 (piece address / memory size) through the sync's progress.
BackupResult ReadMemoryImage(device::SettingsSync& sync, std::vector<uint8_t>& image);

// Reads the memory and writes `file` with `entries`.
BackupResult BackupMouse(device::SettingsSync& sync, const AppEntries& entries, const std::filesystem::path& file);

// Writes a parsed backup into the loaded mouse; on success replaces `entries`, runs
// `saveSettings` (may be empty) and loads the configuration again. `checkSettings` (may be
// empty) is given the entries the restore will keep before anything is written; when it fails,
// the restore ends there (SettingsRefused) and the mouse and `entries` stay as they were.
BackupResult RestoreMouse(device::SettingsSync& sync, const BackupData& data, AppEntries& entries,
                          const std::function<IniStatus()>& saveSettings,
                          const std::function<IniStatus(const AppEntries&)>& checkSettings = {});
// The same from a file: nothing is written to the mouse or to `entries` unless the whole file
// is a valid backup that fits the mouse.
BackupResult RestoreMouse(device::SettingsSync& sync, const std::filesystem::path& file, AppEntries& entries,
                          const std::function<IniStatus()>& saveSettings,
                          const std::function<IniStatus(const AppEntries&)>& checkSettings = {});

}  // namespace qkal::settings
