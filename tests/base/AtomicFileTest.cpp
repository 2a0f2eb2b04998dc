// Replacing files whole: contents, permissions, symbolic links and failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/AtomicFile.h"

namespace qkal {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal-atomic-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::error_code put(const fs::path& p, const std::string& text,
                             SymlinkPolicy links = SymlinkPolicy::ReplaceTarget) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return WriteFileAtomically(p, bytes, links);
  }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
};

TEST_F(AtomicFile, ReplacesTheContentsAndKeepsThePermissions) {
  const fs::path file = dir_ / "set.ini";
  EXPECT_FALSE(put(file, "first"));
  EXPECT_EQ(read(file), "first");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  fs::permissions(file, fs::perms(0600));
  EXPECT_FALSE(put(file, "second, longer"));
  EXPECT_EQ(read(file), "second, longer");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  EXPECT_FALSE(put(file, ""));
  EXPECT_EQ(read(file), "");
  EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
}

TEST_F(AtomicFile, SymbolicLinksAreFollowedOrReplacedAsAsked) {
  const fs::path target = dir_ / "target.bin";
  const fs::path link = dir_ / "link.bin";
  write(target, "old");
  fs::create_symlink(target, link);
  EXPECT_FALSE(put(link, "through the link"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(target), "through the link");

  EXPECT_FALSE(put(link, "instead of the link", SymlinkPolicy::ReplaceLink));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(read(link), "instead of the link");
  EXPECT_EQ(read(target), "through the link");
}

TEST_F(AtomicFile, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  // A folder that does not exist: nothing can be created.
  EXPECT_TRUE(put(dir_ / "missing" / "file", "x"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // A folder standing where the file should be: the rename fails after the data was written.
  fs::create_directories(dir_ / "taken" / "inside");
  EXPECT_TRUE(put(dir_ / "taken", "x"));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AWriteCutShortByAFileSizeLimitKeepsTheOldBytes) {
  // The old file is smaller than the limit, the new bytes are not: the write stops part-way with
  // EFBIG (SIGXFSZ ignored). A writer that truncated or wrote in place would leave a cut file.
  const fs::path file = dir_ / "macro.mf";
  const std::string old(1000, 'o');
  write(file, old);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    const std::error_code ec = put(file, std::string(64 * 1024, 'n'));
    ::_exit(ec == std::errc::file_too_large ? 0 : ec ? 2 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write reported success, 2: another error than EFBIG";
  EXPECT_EQ(read(file), old);
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace qkal
