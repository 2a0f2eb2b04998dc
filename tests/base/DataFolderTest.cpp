#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/DataFolder.h"

namespace qkal {
namespace {
namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qkal-datafolder-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }
  void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "[1033]\n";
  }
  fs::path root_;
};

// The build tree (files beside the program) wins over an installed tree; the installed tree is
// found from bin/ through ../share/qkal-config; with neither, the program's own folder.
TEST_F(DataFolderTest, PrefersFilesBesideTheProgramThenTheInstalledShareFolder) {
  const fs::path bin = root_ / "bin";
  EXPECT_EQ(dataFolderFor(bin), bin) << "nothing anywhere";

  touch(root_ / "share" / "qkal-config" / "language.ini");
  EXPECT_EQ(dataFolderFor(bin), root_ / "share" / "qkal-config");

  touch(bin / "bulitin.ini");
  EXPECT_EQ(dataFolderFor(bin), bin) << "bulitin.ini beside the program marks the build tree";
  fs::remove(bin / "bulitin.ini");
  touch(bin / "language.ini");
  EXPECT_EQ(dataFolderFor(bin), bin) << "language.ini beside the program marks the build tree";
}

TEST_F(DataFolderTest, AnotherProgramsShareFolderIsNotTaken) {
  touch(root_ / "share" / "other-program" / "language.ini");
  EXPECT_EQ(dataFolderFor(root_ / "bin"), root_ / "bin");
}

TEST(DataFolder, TheTestProgramFindsTheFilesCopiedBesideIt) {
  // The build copies the data files beside every executable of the tree.
  EXPECT_EQ(dataFolder(), executableFolder());
  EXPECT_TRUE(fs::exists(dataFolder() / "language.ini"));
}

}  // namespace
}  // namespace qkal
