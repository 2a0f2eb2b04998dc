// Macro files: exact bytes against golden files written by an independent encoder, both versions
// and the one-byte-mode form, damaged files refused whole, atomic saves, rename, file names.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macro/MacroFile.h"
#include "macro/MacroItem.h"
#include "settings/Strings.h"

namespace qkal::macro {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMay6th2014 = 1399334400;

fs::path goldenDir() { return fs::path(__FILE__).parent_path() / "golden"; }

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<MacroItem> jumpItems() {
  return {MakeMacroItem({0x83, 0x2C}), MakeMacroItem({0x88, 0x0A}), MakeMacroItem({0x84, 0x2C})};
}

class MacroFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qkal_mf_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(MacroFileGolden, WriterProducesTheGoldenBytes) {
  struct Case {
    const char* file;
    std::u16string name;
    int32_t mode;
    std::vector<MacroItem> items;
    ModeField field;
  };
  const std::vector<Case> cases = {
      {"jump_v62.mf", u"Jump", 9, jumpItems(), ModeField::Dword},
      // 300 units: the length is written FF 2C 01.
      {"long_name_v62.mf", std::u16string(300, u'N'), 8, {}, ModeField::Dword},
      {"button_dialog_v62.mf",
       u"macro_2014-05-06",
       10,
       {MakeMacroItem({0x85, 0xE9, 0x00}), MakeMacroItem({0x89, 0xE8, 0x03}), MakeMacroItem({0x85, 0x00, 0x00})},
       ModeField::Byte},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SerializeMacroFile(c.name, c.mode, c.items, kMay6th2014, bytes, c.field), MacroFileStatus::Ok);
    EXPECT_EQ(bytes, readBytes(goldenDir() / c.file)) << c.file;
  }
  const auto longName = readBytes(goldenDir() / "long_name_v62.mf");
  // magic (3 + 1 + 18), reserved (4), time (8), then the name's marker and length.
  const std::vector<uint8_t> prefix(longName.begin() + 34, longName.begin() + 40);
  EXPECT_EQ(prefix, (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
}

TEST(MacroFileGolden, EveryVersionAndFormReadsBack) {
  struct Case {
    const char* file;
    ModeField field;
    MacroFileVersion version;
    std::u16string name;
    int32_t mode;
    std::vector<MacroItem> items;
  };
  const std::vector<Case> cases = {
      {"jump_v62.mf", ModeField::Dword, MacroFileVersion::V62, u"Jump", 9, jumpItems()},
      {"jump_v61.mf", ModeField::Dword, MacroFileVersion::V61, u"Jump", 9, jumpItems()},
      {"long_name_v62.mf", ModeField::Dword, MacroFileVersion::V62, std::u16string(300, u'N'), 8, {}},
      {"button_dialog_v62.mf",
       ModeField::Byte,
       MacroFileVersion::V62,
       u"macro_2014-05-06",
       10,
       {MakeMacroItem({0x85, 0xE9, 0x00}), MakeMacroItem({0x89, 0xE8, 0x03}), MakeMacroItem({0x85, 0x00, 0x00})}},
      // A text without the UTF-16 marker counts 8-bit characters.
      {"ansi_name_v61.mf",
       ModeField::Dword,
       MacroFileVersion::V61,
       u"Caf\u00e9",
       8,
       {MakeMacroItem({0x20}), MakeMacroItem({0x88, 0x40}), MakeMacroItem({0x40})}},
  };
  for (const Case& c : cases) {
    MacroFileData data;
    ASSERT_EQ(LoadMacroFile(goldenDir() / c.file, data, c.field), MacroFileStatus::Ok) << c.file;
    EXPECT_EQ(data.header.version, c.version) << c.file;
    EXPECT_EQ(data.header.name, c.name) << c.file;
    EXPECT_EQ(data.header.mode, c.mode) << c.file;
    EXPECT_EQ(data.header.savedTime, kMay6th2014) << c.file;
    EXPECT_EQ(data.items, c.items) << c.file;

    MacroListItem node;
    ASSERT_EQ(ReadMacroHeader(goldenDir() / c.file, node),
              c.field == ModeField::Dword ? MacroFileStatus::Ok : MacroFileStatus::Truncated)
        << c.file << ": a one-byte-mode file read with a 32-bit mode runs past its end";
    if (c.field == ModeField::Dword) {
      EXPECT_EQ(node.kind, MacroNodeKind::MacroFile);
      EXPECT_EQ(node.size, static_cast<int32_t>(data.header.byteCount + 2 * c.name.size())) << c.file;
      EXPECT_EQ(node.path, goldenDir() / c.file);
    }
  }
}

// Builds a file around raw instruction bytes (byteCount as given, which may lie).
std::vector<uint8_t> fileWith(const std::vector<uint8_t>& code, uint32_t byteCount) {
  std::vector<uint8_t> bytes;
  SerializeMacroFile(u"M", 8, std::span<const uint8_t>(code), kMay6th2014, bytes);
  const size_t at = bytes.size() - code.size() - 4;
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(byteCount >> (8 * i));
  return bytes;
}

TEST(MacroFileReader, InstructionBytesAreCutAsStored) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    size_t items;
  };
  const std::vector<Case> cases = {
      {"byteCount 0 is an empty list", {}, 0},
      {"bytes after a 00 are ignored", {0x83, 0x04, 0x00, 0x84, 0x04}, 1},
      {"a byte that is no instruction ends the list", {0x83, 0x04, 0xD0, 0x84, 0x04}, 1},
      {"an instruction cut off by byteCount is dropped", {0x83, 0x04, 0x80, 0x01, 0x00}, 1},
      {"0x81 steps over its operand", {0x81, 0x00, 0x83, 0x04}, 2},
  };
  for (const Case& c : cases) {
    MacroFileData data;
    ASSERT_EQ(ParseMacroFile(fileWith(c.code, static_cast<uint32_t>(c.code.size())), data), MacroFileStatus::Ok)
        << c.what;
    EXPECT_EQ(data.items.size(), c.items) << c.what;
    EXPECT_EQ(data.bytes, c.code) << c.what;
  }
}

TEST(MacroFileReader, DamagedFilesAreRefusedWholeWithTheRightStatus) {
  const std::vector<uint8_t> good = readBytes(goldenDir() / "jump_v62.mf");
  const MacroFileData untouched{{MacroFileVersion::V61, 7, u"keep", 9, 3}, {1, 2, 3}, {MakeMacroItem({0x01})}};
  // Every cut of a good file: too short below 10 bytes, else refused; never a partial load.
  for (size_t n = 0; n < good.size(); ++n) {
    MacroFileData data = untouched;
    const auto status = ParseMacroFile(std::span(good).first(n), data);
    // Cut inside the 22-byte magic the file is no macro file; after it, it ends early.
    const MacroFileStatus expected = n < kMacroFileMinSize ? MacroFileStatus::TooShort
                                     : n < 22              ? MacroFileStatus::InvalidFormat
                                                           : MacroFileStatus::Truncated;
    EXPECT_EQ(status, expected) << n;
    EXPECT_EQ(data.header.name, u"keep") << n;
    EXPECT_EQ(data.items.size(), 1u) << n;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    MacroFileStatus status;
  };
  std::vector<uint8_t> otherMagic = good;
  otherMagic[18] = '3';  // "_@_MF6.3_"
  std::vector<uint8_t> hugeName = good;
  hugeName[37] = 0xFF;  // the name's length prefix "04" becomes FF + u16 from the name's own bytes
  const std::vector<Case> cases = {
      {"byteCount past the end", fileWith({0x83, 0x04}, 3), MacroFileStatus::Truncated},
      {"byteCount 4 GB", fileWith({0x83, 0x04}, 0xFFFFFFFF), MacroFileStatus::Truncated},
      {"another magic", otherMagic, MacroFileStatus::InvalidFormat},
      {"a name longer than the file", hugeName, MacroFileStatus::Truncated},
      {"not an archive at all", std::vector<uint8_t>(64, 0x41), MacroFileStatus::InvalidFormat},
      {"a 64-bit length prefix",
       {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
       MacroFileStatus::InvalidFormat},
  };
  for (const Case& c : cases) {
    MacroFileData data = untouched;
    EXPECT_EQ(ParseMacroFile(c.bytes, data), c.status) << c.what;
    EXPECT_EQ(data.header.name, u"keep") << c.what;
    MacroFileHeader header;
    EXPECT_EQ(ParseMacroHeader(c.bytes, header), c.status) << c.what;
  }
  EXPECT_EQ(MacroFileMessage(MacroFileStatus::InvalidFormat), u"invalid format !!");
  EXPECT_EQ(MacroFileMessage(MacroFileStatus::Truncated), u"invalid format !!");
  EXPECT_EQ(MacroFileMessage(MacroFileStatus::TooShort), u"");
  EXPECT_EQ(MacroFileMessage(MacroFileStatus::OpenFailed), u"");
  settings::StringTable japanese;
  japanese.set(settings::StringFamily::Msg, 20, u"形式が正しくありません");
  EXPECT_EQ(MacroFileMessage(MacroFileStatus::InvalidFormat, japanese), u"形式が正しくありません");
}

TEST_F(MacroFileOnDisk, ExtensionDecidesWhatLoadsWithoutRegardToCase) {
  const auto golden = readBytes(goldenDir() / "jump_v62.mf");
  for (const char* name : {"upper.MF", "mixed.Mf", "lower.mf"}) {
    writeBytes(dir_ / name, golden);
    MacroFileData data;
    EXPECT_EQ(LoadMacroFile(dir_ / name, data), MacroFileStatus::Ok) << name;
    EXPECT_EQ(data.items, jumpItems()) << name;
  }
  for (const char* name : {"other.txt", "mf", "x.mfx"}) {
    writeBytes(dir_ / name, golden);
    MacroFileData data;
    EXPECT_EQ(LoadMacroFile(dir_ / name, data), MacroFileStatus::NotMacroFile) << name;
  }
  MacroFileData data;
  EXPECT_EQ(LoadMacroFile(dir_ / "missing.mf", data), MacroFileStatus::OpenFailed);
  fs::create_directory(dir_ / "folder.mf");
  EXPECT_EQ(LoadMacroFile(dir_ / "folder.mf", data), MacroFileStatus::OpenFailed);
}

TEST_F(MacroFileOnDisk, HeaderOfAFileWithANameLongerThanTheFirstRead) {
  const std::u16string name(2000, u'x');
  ASSERT_EQ(SaveMacroFile(dir_ / "long.mf", name, 10, jumpItems(), 5), MacroFileStatus::Ok);
  MacroFileHeader header;
  ASSERT_EQ(ReadMacroHeader(dir_ / "long.mf", header), MacroFileStatus::Ok);
  EXPECT_EQ(header.name, name);
  EXPECT_EQ(header.byteCount, 6u);
  // The same file cut inside its instruction bytes: the header reader checks byteCount against
  // the whole file, not against what it read first.
  auto bytes = readBytes(dir_ / "long.mf");
  bytes.pop_back();
  writeBytes(dir_ / "cut.mf", bytes);
  EXPECT_EQ(ReadMacroHeader(dir_ / "cut.mf", header), MacroFileStatus::Truncated);
  writeBytes(dir_ / "short.mf", {0xFF, 0xFE, 0xFF, 0x09});
  EXPECT_EQ(ReadMacroHeader(dir_ / "short.mf", header), MacroFileStatus::TooShort);
}

TEST_F(MacroFileOnDisk, SaveReplacesAtomicallyAndAFailedSaveKeepsTheOldFile) {
  const fs::path file = dir_ / "m.mf";
  ASSERT_EQ(SaveMacroFile(file, u"first", 8, jumpItems(), 1), MacroFileStatus::Ok);
  const auto before = readBytes(file);
  // More than 64 KB of instructions cannot be stored: nothing is written.
  const std::vector<MacroItem> tooMany(65537 / 2 + 1, MakeMacroItem({0x88, 0x01}));
  EXPECT_EQ(SaveMacroFile(file, u"second", 8, tooMany, 2), MacroFileStatus::TooLarge);
  EXPECT_EQ(readBytes(file), before);
  // Exactly 65536 bytes fit.
  const std::vector<MacroItem> full(65536 / 2, MakeMacroItem({0x88, 0x01}));
  ASSERT_EQ(SaveMacroFile(file, u"full", 8, full, 3), MacroFileStatus::Ok);
  MacroFileData data;
  ASSERT_EQ(LoadMacroFile(file, data), MacroFileStatus::Ok);
  EXPECT_EQ(data.items.size(), full.size());
  // A folder in the way of the target: the save fails and leaves no temporary file behind.
  fs::create_directory(dir_ / "dir.mf");
  EXPECT_EQ(SaveMacroFile(dir_ / "dir.mf", u"x", 8, jumpItems(), 4), MacroFileStatus::WriteFailed);
  EXPECT_EQ(SaveMacroFile(dir_ / "no" / "such.mf", u"x", 8, jumpItems(), 4), MacroFileStatus::WriteFailed);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2u) << "m.mf and dir.mf only";
}

TEST_F(MacroFileOnDisk, ASaveCutShortByAFileSizeLimitKeepsTheOldFile) {
  const fs::path file = dir_ / "m.mf";
  ASSERT_EQ(SaveMacroFile(file, u"first", 8, jumpItems(), 1), MacroFileStatus::Ok);
  const auto before = readBytes(file);
  ASSERT_LT(before.size(), 4096u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The save's write stops with EFBIG part-way through the 64 KB of instructions.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    const std::vector<MacroItem> full(65536 / 2, MakeMacroItem({0x88, 0x01}));
    ::_exit(SaveMacroFile(file, u"second", 8, full, 2) == MacroFileStatus::WriteFailed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report WriteFailed";
  EXPECT_EQ(readBytes(file), before);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

TEST_F(MacroFileOnDisk, RenameRewritesOnlyTheInnerNameAndTime) {
  for (const char* golden : {"jump_v61.mf", "jump_v62.mf"}) {
    const fs::path file = dir_ / "1234.mf";
    fs::copy_file(goldenDir() / golden, file, fs::copy_options::overwrite_existing);
    ASSERT_EQ(RenameMacroFile(file, u"Double jump", 1500000000), MacroFileStatus::Ok) << golden;
    EXPECT_TRUE(fs::exists(file));
    MacroFileData data;
    ASSERT_EQ(LoadMacroFile(file, data), MacroFileStatus::Ok);
    EXPECT_EQ(data.header.version, MacroFileVersion::V62) << golden;
    EXPECT_EQ(data.header.name, u"Double jump");
    EXPECT_EQ(data.header.mode, 9);
    EXPECT_EQ(data.header.savedTime, 1500000000);
    EXPECT_EQ(data.items, jumpItems());
  }
  // A damaged file is not rewritten.
  writeBytes(dir_ / "bad.mf", std::vector<uint8_t>(40, 0x41));
  EXPECT_EQ(RenameMacroFile(dir_ / "bad.mf", u"x"), MacroFileStatus::InvalidFormat);
  EXPECT_EQ(readBytes(dir_ / "bad.mf"), std::vector<uint8_t>(40, 0x41));
}

TEST(MacroFileNames, ExportDialogAndLibraryNames) {
  const CalendarDate may6{2014, 5, 6};
  EXPECT_EQ(ExportFileName(u"Jump", may6), u"Jump_2014-05-06");
  EXPECT_EQ(ExportFileName(u"a\\b/c\"d:e<f>g|h?i*j", may6), u"a_b_c_d_e_f_g_h_i_j_2014-05-06");
  EXPECT_EQ(ExportFileName(u"", {2026, 12, 31}), u"_2026-12-31");
  EXPECT_EQ(ButtonDialogFileName(may6), u"macro_2014-05-06");
  EXPECT_EQ(LibraryMacroFileName("/f", 1399334400), fs::path("/f/1399334400.mf"));
  // The low 32 bits as a signed decimal.
  EXPECT_EQ(LibraryMacroFileName("/f", 0x100000005LL), fs::path("/f/5.mf"));
  EXPECT_EQ(LibraryMacroFileName("/f", 0xFFFFFFFFLL), fs::path("/f/-1.mf"));
  EXPECT_EQ(LibraryMacroFileName("/f", 0x80000000LL), fs::path("/f/-2147483648.mf"));
  const CalendarDate today = Today();
  EXPECT_GE(today.year, 2024);
  EXPECT_EQ(FormatDate(today).size(), 10u);
}

}  // namespace
}  // namespace qkal::macro
