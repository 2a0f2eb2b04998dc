// Backup and restore against every simulated model in virtual time: pieces, exact writes, the
// round trip, refusals that leave mouse and settings alone, unplugging, state reports.
#include "settings/Backup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "device/Commands.h"
#include "device/InputReports.h"
#include "device/SyncRig.h"
#include "sim/testing/AllModels.h"

namespace qkal::settings {
namespace {

namespace fs = std::filesystem;
using device::testing::SyncRig;

std::vector<uint8_t> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class BackupEveryModel : public ::testing::TestWithParam<sim::SimModel> {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<SyncRig>(sim::setupOf(GetParam()));
    rig_->load();
    dir_ = fs::temp_directory_path() /
           ("qkal-bf-" + std::string(GetParam().name) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    entries_ = DefaultAppEntries();
    entries_[3] = {1, u"/usr/bin/game", u"Game"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  SyncRig& rig() { return *rig_; }
  uint32_t memoryBytes() const { return GetParam().memoryBytes; }
  device::Generation generation() { return rig_->settings().generation(); }
  // The restore's block writes as the mouse received them, in order: address, length and (on
  // Long64, where the data travels in the same report) the data.
  struct BlockWrite {
    uint32_t address = 0;
    size_t length = 0;
    std::vector<uint8_t> data;
    friend bool operator==(const BlockWrite&, const BlockWrite&) = default;
  };
  std::vector<BlockWrite> blockWrites() {
    std::vector<BlockWrite> out;
    const bool short9 = generation() == device::Generation::Short9;
    for (const auto& r : rig_->mouse().requests()) {
      if (short9 && r.size() == 9 && r[1] == 0x05 && r[2] == 0x02) {
        out.push_back({static_cast<uint32_t>(r[3] | r[4] << 8 | r[5] << 16), r[6], {}});
      } else if (!short9 && r.size() == 64 && r[1] == 0x01 && r[2] == 0x03) {
        const size_t n = std::min<size_t>(r[5], 32);
        out.push_back(
            {static_cast<uint32_t>(r[3] | r[4] << 8), r[5], std::vector<uint8_t>(r.begin() + 6, r.begin() + 6 + n)});
      }
    }
    return out;
  }
  std::vector<BlockWrite> expectedBlockWrites(const std::vector<uint8_t>& image) {
    std::vector<BlockWrite> out;
    const bool short9 = generation() == device::Generation::Short9;
    for (size_t a = 0; a < image.size(); a += 32) {
      const size_t n = std::min<size_t>(32, image.size() - a);
      out.push_back({static_cast<uint32_t>(a), n,
                     short9 ? std::vector<uint8_t>{} : std::vector<uint8_t>(image.begin() + a, image.begin() + a + n)});
    }
    return out;
  }

  std::unique_ptr<SyncRig> rig_;
  fs::path dir_;
  AppEntries entries_;
};

TEST_P(BackupEveryModel, BackupReadsSevenBytePiecesAndWritesTheWholeMemory) {
  std::vector<double> progress;
  rig().sync().hooks().progress = [&](double v) { progress.push_back(v); };
  const fs::path file = dir_ / "mouse.bf";
  const BackupResult r = BackupMouse(rig().sync(), entries_, file);
  ASSERT_TRUE(r.ok()) << describe(r);
  EXPECT_EQ(r.imageBytes, memoryBytes());

  // One progress step per piece (at piece address / memory size) between the 0 of the start and
  // the 1 of the end: 1171 pieces on 8 KB.
  const uint32_t pieces = (memoryBytes() + 6) / 7;
  if (memoryBytes() == 8192) {
    EXPECT_EQ(pieces, 1171u);
  }
  ASSERT_EQ(progress.size(), pieces + 2);
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_EQ(progress.back(), 1.0);
  for (uint32_t k = 0; k < pieces; ++k) EXPECT_DOUBLE_EQ(progress[k + 1], 7.0 * k / memoryBytes());
  EXPECT_FALSE(rig().sync().progressShown());

  const auto bytes = fileBytes(file);
  BackupData data;
  ASSERT_EQ(ParseBackupFile(bytes, data), BackupFileStatus::Ok);
  EXPECT_EQ(data.image, rig().image());
  EXPECT_EQ(data.entries, entries_);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0x08}));
  EXPECT_EQ(bytes[20] | bytes[21] << 8 | bytes[22] << 16 | bytes[23] << 24, static_cast<int>(memoryBytes()));
}

TEST_P(BackupEveryModel, RoundTripRestoresTheSameMemoryImage) {
  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  const auto saved = rig().image();

  // Change buttons, levels, the profile and bytes all over the memory, the top included.
  ASSERT_TRUE(rig().sync().AssignButton(1, 2, device::ButtonRecord{5, 0x01, 0x04, 0}).ok());
  ASSERT_TRUE(rig().sync().SetLevelValues(0, 33, 34).ok());
  ASSERT_TRUE(rig().sync().FlushLevels().ok());
  ASSERT_TRUE(rig().sync().SelectProfile(2).ok());
  ASSERT_TRUE(rig().sync().PersistSelection().ok());
  const uint8_t junk[5] = {0xDE, 0xAD, 0xBE, 0xEF, 0x42};
  for (uint32_t at : {0x300u, 0x500u, memoryBytes() / 2, memoryBytes() - 40}) rig().mouse().poke(at, junk);
  ASSERT_NE(rig().image(), saved);

  AppEntries entries = DefaultAppEntries();
  int saves = 0;
  rig().mouse().clearLog();
  rig().mouse().setLogLimit(100000);
  std::vector<double> progress;
  rig().sync().hooks().progress = [&](double v) { progress.push_back(v); };
  const BackupResult r = RestoreMouse(rig().sync(), file, entries, [&] {
    ++saves;
    EXPECT_EQ(entries, entries_);  // the entries are in place when the settings are saved
    return IniStatus::Ok;
  });
  ASSERT_TRUE(r.ok()) << describe(r);
  EXPECT_EQ(rig().image(), saved);
  EXPECT_EQ(entries, entries_);
  EXPECT_EQ(saves, 1);
  // Pieces of at most 32 bytes that hold every byte of the image, in the restore's order (the
  // order itself is tested by cutting the restore at every transfer); 256 of the image's own
  // bytes on 8 KB, plus the emptied directory and the macro buttons' function bytes.
  const auto pieces = RestorePieces(saved, generation());
  std::vector<bool> covered(saved.size(), false);
  std::vector<BlockWrite> expected;
  for (const RestorePiece& p : pieces) {
    ASSERT_LE(p.bytes.size(), 32u);
    for (size_t i = 0; i < p.bytes.size(); ++i)
      covered[p.address + i] = covered[p.address + i] || p.bytes[i] == saved[p.address + i];
    expected.push_back(
        {p.address, p.bytes.size(), generation() == device::Generation::Short9 ? std::vector<uint8_t>{} : p.bytes});
  }
  EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0);
  if (memoryBytes() == 8192) {
    EXPECT_GE(pieces.size(), 256u);
  }
  EXPECT_EQ(blockWrites(), expected);
  // The whole configuration was loaded again: the model shows the restored mouse.
  const uint32_t level0 = generation() == device::Generation::Short9 ? 0x04 : 0x03;
  EXPECT_EQ(rig().settings().levels[0], (device::LevelPair{saved[level0], saved[level0 + 1], false}));
  EXPECT_EQ(rig().settings().currentLevel, saved[0x02] & 7);
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
  EXPECT_FALSE(rig().sync().progressShown());
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), 0.0);
}

TEST_P(BackupEveryModel, OlderFileRestoresTheMemoryAndClearsTheEntries) {
  // An image 5 bytes shorter than the memory: the last piece is written with its own length and
  // the bytes beyond it stay as they were.
  const std::vector<uint8_t> before = rig().image();
  std::vector<uint8_t> image(before.begin(), before.end() - 5);
  image[0x300] ^= 0x5A;
  image[image.size() - 1] ^= 0xFF;
  std::vector<uint8_t> file{7, '_', '@', '_', 'B', 'F', '6', '_'};
  const auto length = static_cast<uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
  file.insert(file.end(), image.begin(), image.end());
  BackupData data;
  ASSERT_EQ(ParseBackupFile(file, data), BackupFileStatus::Ok);

  AppEntries entries = entries_;
  const BackupResult r = RestoreMouse(rig().sync(), data, entries, {});
  ASSERT_TRUE(r.ok()) << describe(r);
  std::vector<uint8_t> expected = image;
  expected.insert(expected.end(), before.end() - 5, before.end());
  EXPECT_EQ(rig().image(), expected);
  for (const AppEntry& e : entries) EXPECT_EQ(e, AppEntry{});
}

TEST_P(BackupEveryModel, RestoreSaysWhatFailedAfterTheMouseWasWritten) {
  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  const auto saved = rig().image();
  const uint8_t junk[4] = {1, 2, 3, 4};

  // The settings file cannot be saved: the mouse is restored and loaded again all the same.
  rig().mouse().poke(0x300, junk);
  AppEntries entries = DefaultAppEntries();
  BackupResult r = RestoreMouse(rig().sync(), file, entries, [] { return IniStatus::WriteFailed; });
  EXPECT_EQ(r.status, BackupStatus::SettingsFailed);
  EXPECT_EQ(r.settings, IniStatus::WriteFailed);
  EXPECT_TRUE(r.reload.ok());
  EXPECT_EQ(rig().image(), saved);
  EXPECT_EQ(entries, entries_);
  EXPECT_EQ(rig().settings().currentDevicePath, rig().mouse().path());

  // The mouse goes away before the load that follows the restore.
  rig().mouse().poke(0x300, junk);
  r = RestoreMouse(rig().sync(), file, entries, [&] {
    rig().mouse().unplug();
    return IniStatus::Ok;
  });
  EXPECT_EQ(r.status, BackupStatus::ReloadFailed);
  EXPECT_FALSE(r.reload.ok());
  EXPECT_EQ(rig().image(), saved);
  EXPECT_TRUE(rig().settings().currentDevicePath.empty());
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
  EXPECT_FALSE(rig().sync().progressShown());

  // An image of no bytes is refused before anything is sent.
  rig().mouse().replug();
  rig().load();
  rig().mouse().clearLog();
  BackupData empty;
  entries = DefaultAppEntries();
  int saves = 0;
  r = RestoreMouse(rig().sync(), empty, entries, [&] { return ++saves, IniStatus::Ok; });
  EXPECT_EQ(r.status, BackupStatus::FileFailed);
  EXPECT_EQ(r.file, BackupFileStatus::EmptyImage);
  EXPECT_EQ(rig().mouse().counts().setFeature, 0u);
  EXPECT_EQ(entries, DefaultAppEntries());
  EXPECT_EQ(saves, 0);
}

TEST_P(BackupEveryModel, RefusedRestoresChangeNothing) {
  const fs::path good = dir_ / "good.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, good).ok());
  const auto bytes = fileBytes(good);
  // A file cut inside its last entry, one cut inside the image, a longer image than the mouse
  // has (it would wrap onto the low addresses), an unknown tag.
  std::vector<uint8_t> longer = SerializeBackupFile(std::vector<uint8_t>(memoryBytes() * 2, 0x12), entries_);
  std::vector<uint8_t> tagged = bytes;
  tagged[4] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    BackupStatus status;
  } cases[] = {
      {"cut in the entries", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), BackupStatus::FileFailed},
      {"cut in the image", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24 + memoryBytes() / 2),
       BackupStatus::FileFailed},
      {"longer than the memory", longer, BackupStatus::ImageTooLong},
      {"unknown tag", tagged, BackupStatus::FileFailed},
  };
  const auto memory = rig().image();
  for (const Case& c : cases) {
    const fs::path file = dir_ / "bad.bf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    rig().mouse().clearLog();
    AppEntries entries = DefaultAppEntries();
    int saves = 0;
    const BackupResult r = RestoreMouse(rig().sync(), file, entries, [&] { return ++saves, IniStatus::Ok; });
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(rig().mouse().counts().setFeature, 0u) << c.what;  // not one request reached the mouse
    EXPECT_EQ(rig().image(), memory) << c.what;
    EXPECT_EQ(entries, DefaultAppEntries()) << c.what;
    EXPECT_EQ(saves, 0) << c.what;
  }
  BackupData longData;
  ASSERT_EQ(ParseBackupFile(longer, longData), BackupFileStatus::Ok);
  AppEntries entries;
  const BackupResult r = RestoreMouse(rig().sync(), longData, entries, {});
  EXPECT_EQ(describe(r), "the backup holds " + std::to_string(2 * memoryBytes()) + " bytes of memory, the mouse only " +
                             std::to_string(memoryBytes()) + "; nothing was written");
}

// A settings file that cannot take the restored entries is found before the first write, so
// the restore never ends as "the mouse was restored, but the settings file could not be saved".
TEST_P(BackupEveryModel, SettingsFileThatCannotBeSavedIsRefusedBeforeTheMouseIsWritten) {
  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  const uint8_t junk[4] = {1, 2, 3, 4};
  rig().mouse().poke(0x300, junk);
  const auto memory = rig().image();

  const fs::path outside = dir_ / "outside.ini";
  std::ofstream(outside) << "[VUV]\n";
  fs::create_directories(dir_ / "linked");
  fs::create_symlink(outside, dir_ / "linked" / "set.ini");
  fs::create_directories(dir_ / "folder" / "set.ini");
  std::ofstream(dir_ / "plain-file") << "x";
  struct Case {
    const char* what;
    fs::path settingsFile;
    IniStatus status;
  } cases[] = {
      {"a link that leads out of its folder", dir_ / "linked" / "set.ini", IniStatus::LinkLeavesFolder},
      {"a folder where the file should be", dir_ / "folder" / "set.ini", IniStatus::ReadFailed},
      {"a file where its folder should be", dir_ / "plain-file" / "sub" / "set.ini", IniStatus::ReadFailed},
  };
  for (const Case& c : cases) {
    rig().mouse().clearLog();
    AppEntries entries = DefaultAppEntries();
    int saves = 0;
    const BackupResult r = RestoreMouse(
        rig().sync(), file, entries, [&] { return ++saves, IniStatus::Ok; },
        [&](const AppEntries& restored) {
          EXPECT_EQ(restored, entries_) << c.what;
          Preferences prefs = DefaultPreferences();
          prefs.apps = restored;
          return CheckPreferencesSave(c.settingsFile, prefs);
        });
    EXPECT_EQ(r.status, BackupStatus::SettingsRefused) << c.what;
    EXPECT_EQ(r.settings, c.status) << c.what;
    EXPECT_EQ(rig().mouse().counts().setFeature, 0u) << c.what;
    EXPECT_EQ(rig().image(), memory) << c.what;
    EXPECT_EQ(entries, DefaultAppEntries()) << c.what;
    EXPECT_EQ(saves, 0) << c.what;
    EXPECT_NE(describe(r).find("nothing was written"), std::string::npos) << describe(r);
  }
  EXPECT_EQ(fileBytes(outside), (std::vector<uint8_t>{'[', 'V', 'U', 'V', ']', '\n'}));

  // A folder not there yet is created by the save: the check lets the restore go ahead.
  AppEntries entries = DefaultAppEntries();
  const fs::path fresh = dir_ / "new" / "set.ini";
  const BackupResult r = RestoreMouse(
      rig().sync(), file, entries, [] { return IniStatus::Ok; },
      [&](const AppEntries& restored) {
        Preferences prefs = DefaultPreferences();
        prefs.apps = restored;
        return CheckPreferencesSave(fresh, prefs);
      });
  EXPECT_TRUE(r.ok()) << describe(r);
  EXPECT_EQ(entries, entries_);
  EXPECT_FALSE(fs::exists(dir_ / "new"));  // the check itself writes nothing
}

TEST_P(BackupEveryModel, FailedBackupKeepsTheOldFile) {
  // A folder that does not exist is refused before the memory is read.
  rig().mouse().clearLog();
  const BackupResult missing = BackupMouse(rig().sync(), entries_, dir_ / "no" / "such" / "mouse.bf");
  EXPECT_EQ(missing.status, BackupStatus::FileFailed);
  EXPECT_EQ(missing.file, BackupFileStatus::WriteFailed);
  EXPECT_EQ(rig().mouse().counts().setFeature, 0u);

  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  const auto before = fileBytes(file);
  // Pull the plug at the second piece (the live bytes below 16 are always read).
  ASSERT_TRUE(rig().sync().LoadDevice().ok());
  rig().mouse().clearLog();
  rig().mouse().unplugAtTransfer(5);
  const int64_t t0 = rig().clock().nowMs();
  const BackupResult r = BackupMouse(rig().sync(), {}, file);
  EXPECT_EQ(r.status, BackupStatus::DeviceFailed);
  EXPECT_LT(rig().clock().nowMs() - t0, 5000);
  EXPECT_EQ(fileBytes(file), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);  // no temporary left
  EXPECT_FALSE(rig().sync().progressShown());
}

TEST_P(BackupEveryModel, UnplugDuringRestoreStopsAndTheNextLoadRepairs) {
  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  const uint8_t junk[4] = {1, 2, 3, 4};
  rig().mouse().poke(0x300, junk);
  rig().mouse().clearLog();
  rig().mouse().unplugAtTransfer(60);
  AppEntries entries = DefaultAppEntries();
  int saves = 0;
  const int64_t t0 = rig().clock().nowMs();
  const BackupResult r = RestoreMouse(rig().sync(), file, entries, [&] { return ++saves, IniStatus::Ok; });
  EXPECT_EQ(r.status, BackupStatus::DeviceFailed);
  EXPECT_LT(rig().clock().nowMs() - t0, 5000);
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
  EXPECT_FALSE(rig().sync().progressShown());
  EXPECT_EQ(entries, DefaultAppEntries());
  EXPECT_EQ(saves, 0);

  rig().mouse().replug();
  rig().load();
  EXPECT_EQ(rig().settings().currentDevicePath, rig().mouse().path());
  // A second restore, now that the mouse is back, completes.
  ASSERT_TRUE(RestoreMouse(rig().sync(), file, entries, {}).ok());
  EXPECT_EQ(entries, entries_);
}

// While the image is written the restore is marked as a bulk write (the window does not follow
// the mouse's state reports meanwhile); the mark is gone when the restore returns.
TEST_P(BackupEveryModel, TheRestoreWritesTheImageAsABulkWrite) {
  const fs::path file = dir_ / "mouse.bf";
  ASSERT_TRUE(BackupMouse(rig().sync(), entries_, file).ok());
  // The pieces' progress runs above 0 and below 1; 1 follows the last piece, before the reload
  // (whose own progress is not the restore's).
  int writing = 0, unmarked = 0;
  bool written = false;
  rig().sync().hooks().progress = [&](double v) {
    if (written || v <= 0.0) return;
    if (v >= 1.0) {
      written = true;
      return;
    }
    ++writing;
    if (!rig().sync().bulkWriteBusy().load()) ++unmarked;
  };
  AppEntries entries;
  ASSERT_TRUE(RestoreMouse(rig().sync(), file, entries, {}).ok());
  EXPECT_TRUE(written);
  EXPECT_GT(writing, 1);
  EXPECT_EQ(unmarked, 0);
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());
}

INSTANTIATE_TEST_SUITE_P(AllModels, BackupEveryModel, sim::allSimModels(), sim::SimModelName{});

}  // namespace
}  // namespace qkal::settings
