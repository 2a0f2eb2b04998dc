#include "settings/Backup.h"

#include <algorithm>
#include <span>

#include <unistd.h>

#include "device/ButtonFunctions.h"
#include "device/Commands.h"
#include "device/MemoryMap.h"

namespace qkal::settings {

namespace {

// Shows the progress for the life of the guard and hides it at `endFraction`.
class ProgressShown {
 public:
  ProgressShown(device::SettingsSync& sync, double endFraction) : sync_(sync), end_(endFraction) {
    sync_.showProgress(true);
    sync_.publishProgress(0.0);
  }
  ~ProgressShown() {
    sync_.publishProgress(end_);
    sync_.showProgress(false);
  }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;

 private:
  device::SettingsSync& sync_;
  double end_;
};

BackupResult noDevice() {
  BackupResult r;
  r.status = BackupStatus::NoDevice;
  return r;
}

BackupResult deviceFailed(device::Status s, BackupResult r) {
  r.status = BackupStatus::DeviceFailed;
  r.device = s;
  return r;
}

}  // namespace

uint8_t RestoredLevel(std::span<const uint8_t> image, device::Generation g) {
  const uint32_t at = device::memoryMap(g).currentLevel;
  if (at >= image.size()) return kRestoreLevel;
  return static_cast<uint8_t>(std::min(image[at] & 0x07, 4));
}

std::vector<RestorePiece> RestorePieces(std::span<const uint8_t> image, device::Generation g) {
  const device::MemoryMap& map = device::memoryMap(g);
  const uint32_t length = static_cast<uint32_t>(image.size());
  std::vector<RestorePiece> pieces;
  auto add = [&](uint32_t from, uint32_t to, std::span<const uint8_t> source) {
    to = std::min(to, length);
    for (uint32_t a = from; a < to; a += kRestorePieceBytes) {
      const uint32_t n = std::min(kRestorePieceBytes, to - a);
      const auto bytes = source.subspan(a, n);
      pieces.push_back({a, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
  };
  // The buttons of the backup that run a macro (or the wheel tilt), and their function bytes.
  std::vector<uint8_t> released(image.begin(), image.end());
  std::vector<uint32_t> macroFunctions;
  for (int p = 0; p < device::kProfileCount; ++p)
    for (int b = 0; b < map.profile.buttonCount; ++b) {
      const uint32_t at[4] = {device::buttonAddress(map, p, b, 0), device::buttonAddress(map, p, b, 1),
                              device::buttonAddress(map, p, b, 2), device::buttonAddress(map, p, b, 3)};
      if (at[3] >= length) continue;
      const uint8_t f = image[at[0]];
      // Tilt records share the functions and differ by their third parameter, which lies in the
      // last plane: they are released as well, so that no mix of old and new planes runs a macro.
      if (f >= device::kFnMacroOneTime && f <= device::kFnMacroFirekey) {
        released[at[0]] = device::kFnDefault;
        macroFunctions.push_back(at[0]);
      }
    }
  const uint32_t directoryEnd = map.directoryBase + device::kMacroDirectoryEntrySize * device::kMacroSlotCount;
  const std::vector<uint8_t> emptyDirectory(directoryEnd, 0);
  add(0, map.directoryBase, released);
  add(map.directoryBase, directoryEnd, emptyDirectory);
  add(directoryEnd, length, image);
  add(map.directoryBase, directoryEnd, image);
  for (uint32_t at : macroFunctions) pieces.push_back({at, {image[at]}});
  return pieces;
}

std::string describe(const BackupResult& r) {
  switch (r.status) {
    case BackupStatus::Ok:
      return "ok";
    case BackupStatus::NoDevice:
      return "no mouse is loaded";
    case BackupStatus::DeviceFailed:
      return "the mouse did not answer: " + std::string(device::describe(r.device));
    case BackupStatus::FileFailed:
      return std::string(describe(r.file));
    case BackupStatus::ImageTooLong:
      return "the backup holds " + std::to_string(r.imageBytes) + " bytes of memory, the mouse only " +
             std::to_string(r.memoryBytes) + "; nothing was written";
    case BackupStatus::SettingsRefused:
      return "the settings file cannot take the entries of the backup: " + std::string(describe(r.settings)) +
             "; nothing was written";
    case BackupStatus::SettingsFailed:
      return "the mouse was restored, but the settings file could not be saved: " + std::string(describe(r.settings));
    case BackupStatus::ReloadFailed:
      return "the mouse was restored, but reading it back failed: " + device::describe(r.reload);
  }
  return "unknown";
}

BackupResult ReadMemoryImage(device::SettingsSync& sync, std::vector<uint8_t>& image) {
  BackupResult r;
  const device::DeviceSettings& s = sync.settings();
  if (s.currentDevicePath.empty()) return noDevice();
  const std::string path = s.currentDevicePath;
  const uint32_t length = s.macroAreaEnd + 1;
  r.memoryBytes = r.imageBytes = length;
  std::vector<uint8_t> buffer(length, 0);
  {
    ProgressShown shown(sync, 1.0);
    for (uint32_t a = 0; a < length; a += kBackupPieceBytes) {
      // The last piece stops at the end of the memory: a read past it could leave the address
      // space of a 64 KB mouse.
      const size_t n = std::min<size_t>(kBackupPieceBytes, length - a);
      if (device::Status st = device::ReadMemory(sync.link(), a, std::span(buffer).subspan(a, n), true, path);
          !device::ok(st))
        return deviceFailed(st, r);
      sync.publishProgress(static_cast<double>(a) / static_cast<double>(length));
    }
  }
  image = std::move(buffer);
  return r;
}

BackupResult BackupMouse(device::SettingsSync& sync, const AppEntries& entries, const std::filesystem::path& file) {
  if (sync.settings().currentDevicePath.empty()) return noDevice();
  // A folder that cannot take the file is found before the memory is read.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    BackupResult r;
    r.status = BackupStatus::FileFailed;
    r.file = BackupFileStatus::WriteFailed;
    return r;
  }
  std::vector<uint8_t> image;
  BackupResult r = ReadMemoryImage(sync, image);
  if (!r.ok()) return r;
  r.file = WriteBackupFile(file, image, entries);
  if (r.file != BackupFileStatus::Ok) r.status = BackupStatus::FileFailed;
  return r;
}

BackupResult RestoreMouse(device::SettingsSync& sync, const BackupData& data, AppEntries& entries,
                          const std::function<IniStatus()>& saveSettings,
                          const std::function<IniStatus(const AppEntries&)>& checkSettings) {
  BackupResult r;
  const device::DeviceSettings& s = sync.settings();
  if (s.currentDevicePath.empty()) return noDevice();
  const std::string path = s.currentDevicePath;
  r.memoryBytes = s.macroAreaEnd + 1;
  r.imageBytes = static_cast<uint32_t>(data.image.size());
  if (data.image.empty()) {
    r.status = BackupStatus::FileFailed;
    r.file = BackupFileStatus::EmptyImage;
    return r;
  }
  if (r.imageBytes > r.memoryBytes) {
    r.status = BackupStatus::ImageTooLong;
    return r;
  }
  const AppEntries restored = data.hasEntries ? data.entries : AppEntries{};
  if (checkSettings) {
    r.settings = checkSettings(restored);
    if (r.settings != IniStatus::Ok) {
      r.status = BackupStatus::SettingsRefused;
      return r;
    }
  }

  device::DeviceLink& link = sync.link();
  {
    ProgressShown shown(sync, 0.0);
    {
      device::FlagGuard busy(sync.bulkWriteBusy());
      // Another program of ours waits until the whole image is in.
      device::SettingsSync::StoreLock storeLock(sync);
      const auto pieces = RestorePieces(data.image, s.generation());
      size_t written = 0, total = 0;
      for (const RestorePiece& piece : pieces) total += piece.bytes.size();
      for (const RestorePiece& piece : pieces) {
        if (device::Status st = device::WriteMemory(link, piece.address, piece.bytes, path); !device::ok(st))
          return deviceFailed(st, r);
        written += piece.bytes.size();
        sync.publishProgress(static_cast<double>(written) / static_cast<double>(total));
      }
      // The mouse stores the level it is told to use: telling it the image's own level keeps
      // the restored memory equal to the backup (a fixed level would overwrite that byte).
      const uint8_t level = RestoredLevel(data.image, s.generation());
      if (device::Status st = device::SetLevel(link, level, path); !device::ok(st)) return deviceFailed(st, r);
    }
    sync.publishProgress(1.0);
    if (device::Status st = device::ApplyConfiguration(link, path); !device::ok(st)) return deviceFailed(st, r);
    link.clock().sleepMs(kRestoreSettleMs);
  }

  entries = restored;
  if (saveSettings) {
    r.settings = saveSettings();
    if (r.settings != IniStatus::Ok) r.status = BackupStatus::SettingsFailed;
  }
  r.reload = sync.LoadDevice();
  if (!r.reload.ok() && r.ok()) r.status = BackupStatus::ReloadFailed;
  return r;
}

BackupResult RestoreMouse(device::SettingsSync& sync, const std::filesystem::path& file, AppEntries& entries,
                          const std::function<IniStatus()>& saveSettings,
                          const std::function<IniStatus(const AppEntries&)>& checkSettings) {
  if (sync.settings().currentDevicePath.empty()) return noDevice();
  BackupData data;
  BackupResult r;
  r.file = ReadBackupFile(file, data);
  if (r.file != BackupFileStatus::Ok) {
    r.status = BackupStatus::FileFailed;
    return r;
  }
  return RestoreMouse(sync, data, entries, saveSettings, checkSettings);
}

}  // namespace qkal::settings
