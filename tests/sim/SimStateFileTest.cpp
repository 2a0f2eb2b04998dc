// The memory image kept in a state file between runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SimLink.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SimLayout.h"

namespace qkal::sim {
namespace {

class StateFile : public ::testing::Test {
 protected:
  StateFile() {
    dir_ = std::filesystem::temp_directory_path() / ("qkal_sim_state_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~StateFile() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static size_t fileSize(const std::string& p) { return std::filesystem::file_size(p); }

  std::filesystem::path dir_;
  platform::VirtualClock clock_;
};

TEST_F(StateFile, CreatedFromFactoryThenWrittenBackAndLoaded) {
  const std::string file = path("mouse.bin");
  {
    auto backend = makeSimBackend("long64:memory=4096,state=" + file, clock_);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(fileSize(file), 4096u);
    test::SimLink link(*backend, backend->device(0).path());
    link.send({0x01, 0x03, 0x00, 0x05, 3, 0xA1, 0xA2, 0xA3});
    backend->device(0).pressDpiButton();
  }  // the destructor writes the image back
  auto backend = makeSimBackend("long64:state=" + file, clock_);
  SimMouse& mouse = backend->device(0);
  EXPECT_EQ(mouse.setup().memoryBytes, 4096u) << "the file sets the size when memory= is not given";
  EXPECT_EQ(mouse.peek(0x500), 0xA1);
  EXPECT_EQ(mouse.peek(0x502), 0xA3);
  EXPECT_EQ(mouse.peek(kLong64Layout.currentLevel) & 7, 1);
  EXPECT_EQ(mouse.live().level, 1);

  mouse.poke(0x600, std::vector<uint8_t>{0x5C});
  backend->saveState();
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(uint8_t(bytes[0x600]), 0x5C);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(StateFile, RejectsFilesThatDoNotFit) {
  const std::string file = path("small.bin");
  { std::ofstream(file, std::ios::binary) << std::string(100, 'x'); }
  EXPECT_THROW(makeSimBackend("short9:state=" + file, clock_), SimSetupError);
  EXPECT_EQ(fileSize(file), 100u) << "a rejected file is left as it was";

  const std::string sized = path("sized.bin");
  { makeSimBackend("short9:memory=2048,state=" + sized, clock_); }
  try {
    makeSimBackend("short9:memory=8192,state=" + sized, clock_);
    ADD_FAILURE() << "size mismatch accepted";
  } catch (const SimSetupError& e) {
    EXPECT_NE(std::string(e.what()).find("2048 bytes but memory=8192"), std::string::npos) << e.what();
  }
  EXPECT_THROW(makeSimBackend("short9:state=" + path("no/such/dir/x.bin"), clock_), SimSetupError);
}

TEST_F(StateFile, ExplicitSaveReportsFailure) {
  const std::string file = path("gone.bin");
  auto backend = makeSimBackend("short9:state=" + file, clock_);
  std::filesystem::remove_all(dir_);
  EXPECT_THROW(backend->saveState(), SimSetupError);
  std::filesystem::create_directories(dir_);
}

}  // namespace
}  // namespace qkal::sim
