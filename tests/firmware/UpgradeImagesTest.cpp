// Where upgrade images are found (firmware.ini names, the user's folder before the installed
// one), what the user is told when none is installed, and the checks before any device is
// touched, with the refusal of synthetic test images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "firmware/UpgradeImages.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::firmware {
namespace {

namespace fs = std::filesystem;

class UpgradeImages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal_upgrade_images_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    fs::create_directories(dir_ / "installed");
    ini_ = dir_ / "firmware.ini";
    std::ofstream(ini_) << "[images]\nmodel1= q-kal10wh.bin \nmodel2=../escape.bin\nmodel3=q-kal20wh.bin\n"
                           "model4=\n[support]\nurl=https://support.invalid/qkal\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<fs::path> folders() const { return {dir_ / "user", dir_ / "installed"}; }

  fs::path dir_;
  fs::path ini_;
};

TEST_F(UpgradeImages, FileNamesComeFromFirmwareIniAndStayInsideTheFolder) {
  EXPECT_EQ(imageFileName(ini_, 1), "q-kal10wh.bin");
  EXPECT_EQ(imageFileName(ini_, 0), "q-kal10wh.bin") << "model 0 behaves like model 1";
  EXPECT_EQ(imageFileName(ini_, 2), std::nullopt) << "a path is not a file name";
  EXPECT_EQ(imageFileName(ini_, 3), "q-kal20wh.bin");
  EXPECT_EQ(imageFileName(ini_, 4), std::nullopt) << "empty";
  EXPECT_EQ(imageFileName(dir_ / "none.ini", 1), std::nullopt);
  EXPECT_EQ(supportPageUrl(ini_), "https://support.invalid/qkal");
  EXPECT_EQ(supportPageUrl(dir_ / "none.ini"), "");
  EXPECT_EQ(upgradeModel(4).chip, "SN8F22E88B");
  EXPECT_EQ(upgradeModel(9).name, "Q-KAL10WH");
}

TEST_F(UpgradeImages, TheUsersFolderComesFirstAndAMissingImageIsExplained) {
  ImageLocation where = locateUpgradeImage(3, ini_, folders());
  EXPECT_EQ(where.fileName, "q-kal20wh.bin");
  EXPECT_FALSE(where.found);
  const std::string text = missingImageText(upgradeModel(3), where);
  EXPECT_NE(text.find("New firmware is needed"), std::string::npos) << text;
  EXPECT_NE(text.find("no firmware image is installed"), std::string::npos) << text;
  EXPECT_NE(text.find("\"q-kal20wh.bin\" into " + (dir_ / "user").string() + " or " + (dir_ / "installed").string()),
            std::string::npos)
      << text;
  EXPECT_NE(
      missingImageText(upgradeModel(4), locateUpgradeImage(4, ini_, folders())).find("key model4 in section [images]"),
      std::string::npos);

  write(dir_ / "installed" / "q-kal20wh.bin", {1});
  EXPECT_EQ(locateUpgradeImage(3, ini_, folders()).found, dir_ / "installed" / "q-kal20wh.bin");
  write(dir_ / "user" / "q-kal20wh.bin", {2});
  EXPECT_EQ(locateUpgradeImage(3, ini_, folders()).found, dir_ / "user" / "q-kal20wh.bin");
}

TEST_F(UpgradeImages, TheUsersFolderFollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(userFirmwareFolder(), fs::path("/data/home/qkal-config/firmware"));
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(userFirmwareFolder(), fs::path(std::getenv("HOME")) / ".local/share/qkal-config/firmware");
  ASSERT_EQ(firmwareFolders().size(), 2u);
  EXPECT_EQ(firmwareFolders().back().filename(), "firmware");
  if (oldXdg)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(UpgradeImages, AnImageIsCheckedWholeAndASyntheticOneGoesOnlyIntoASimulatedBootLoader) {
  const fs::path synthetic = dir_ / "synthetic.bin";
  write(synthetic, sim::makeSyntheticImage(sim::SimKind::Isp7B00));
  UpgradeImage real = loadUpgradeImage(synthetic, upgradeModel(3), false);
  EXPECT_EQ(real.status, IspStatus::SyntheticImage);
  EXPECT_TRUE(real.bytes.empty());
  EXPECT_NE(real.problem.find("synthetic test image"), std::string::npos) << real.problem;
  const UpgradeImage simulated = loadUpgradeImage(synthetic, upgradeModel(4), true);
  EXPECT_EQ(simulated.status, IspStatus::Ok);
  EXPECT_EQ(simulated.bytes.size(), 33024u);

  const fs::path plain = dir_ / "plain.bin";
  write(plain, sim::makeSyntheticImage(sim::SimKind::Isp7B00, {.unmarked = true}));
  EXPECT_EQ(loadUpgradeImage(plain, upgradeModel(3), false).status, IspStatus::Ok);
  const UpgradeImage wrongChip = loadUpgradeImage(plain, upgradeModel(1), false);
  EXPECT_EQ(wrongChip.status, IspStatus::ImageMismatch);
  EXPECT_NE(wrongChip.problem.find("refused for Q-KAL10WH (SN8F2288)"), std::string::npos) << wrongChip.problem;

  auto cut = sim::makeSyntheticImage(sim::SimKind::Isp7B00, {.unmarked = true});
  cut.pop_back();
  write(plain, cut);
  EXPECT_EQ(loadUpgradeImage(plain, upgradeModel(3), false).status, IspStatus::ImageMismatch);
  const UpgradeImage missing = loadUpgradeImage(dir_ / "missing.bin", upgradeModel(3), false);
  EXPECT_EQ(missing.status, IspStatus::NoImage);
  EXPECT_NE(missing.problem.find("no such file"), std::string::npos);
  EXPECT_EQ(loadUpgradeImage(dir_, upgradeModel(3), false).status, IspStatus::NoImage) << "a folder";
}

}  // namespace
}  // namespace qkal::firmware
