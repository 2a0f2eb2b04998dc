// GNOME's mouse settings as the acceleration option switches them, against a stand-in for the
// `gsettings` program that keeps the two keys in files and logs every change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/AccelerationPolicy.h"
#include "platform/desktop/PointerAcceleration.h"

namespace qkal::host {
namespace {

namespace fs = std::filesystem;
using platform::MouseParameters;

class FakeGsettings {
 public:
  explicit FakeGsettings(bool schemaPresent) {
    dir_ = fs::temp_directory_path() /
           ("qkal-gsettings-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir_);
    program_ = dir_ / "gsettings";
    std::ofstream script(program_);
    script << "#!/bin/sh\n"
              "dir=$(dirname \"$0\")\n"
           << (schemaPresent ? "" : "echo 'No such schema' >&2; exit 1\n")
           << "[ \"$2\" = org.gnome.desktop.peripherals.mouse ] || exit 1\n"
              "case \"$1\" in\n"
              "  get) cat \"$dir/$3\" 2>/dev/null || exit 1 ;;\n"
              "  set) printf '%s\\n' \"$4\" > \"$dir/$3\"; printf '%s=%s\\n' \"$3\" \"$4\" >> \"$dir/log\" ;;\n"
              "  *) exit 1 ;;\n"
              "esac\n";
    script.close();
    ::chmod(program_.c_str(), 0700);
    write("accel-profile", "'default'");
    write("speed", "0.4");
  }
  ~FakeGsettings() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& key, const std::string& value) { std::ofstream(dir_ / key) << value << "\n"; }
  std::string log() const {
    std::ifstream in(dir_ / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string program() const { return program_.string(); }

 private:
  fs::path dir_;
  fs::path program_;
};

TEST(PointerAccelerationGnome, ReadsAndSwitchesTheProfileAndSpeed) {
  FakeGsettings gsettings(true);
  auto pointer = platform::makeGnomePointerAcceleration(gsettings.program());
  ASSERT_TRUE(pointer->available());
  EXPECT_EQ(pointer->parameters(), platform::kAccelerationOn);
  EXPECT_EQ(pointer->pointerSpeed(), 14);

  // Ticked: flat profile and the neutral speed.
  AccelerationResult r = ApplyAccelerationPolicy(1, *pointer);
  EXPECT_EQ(r.status, AccelerationStatus::Ok);
  EXPECT_TRUE(r.speedReset);
  EXPECT_EQ(pointer->parameters(), platform::kAccelerationOff);
  EXPECT_EQ(pointer->pointerSpeed(), 10);
  // Unticked while off: on again, the speed left alone.
  r = ApplyAccelerationPolicy(0, *pointer);
  EXPECT_TRUE(r.reenabled);
  EXPECT_EQ(pointer->parameters(), platform::kAccelerationOn);
  EXPECT_EQ(gsettings.log(), "speed=0.0\naccel-profile='flat'\naccel-profile='adaptive'\n");

  // The speed's ends and a value that is no number.
  const std::pair<const char*, std::optional<int>> speeds[] = {
      {"-1.0", 1}, {"1.0", 20}, {"-0.55", 4}, {"fast", std::nullopt}};
  for (const auto& [text, expected] : speeds) {
    gsettings.write("speed", text);
    EXPECT_EQ(pointer->pointerSpeed(), expected) << text;
  }
  EXPECT_TRUE(pointer->setPointerSpeed(3));
  EXPECT_EQ(pointer->pointerSpeed(), 3);
  EXPECT_FALSE(pointer->setPointerSpeed(21));
}

TEST(PointerAccelerationGnome, MissingSchemaOrProgramIsUnavailable) {
  FakeGsettings noSchema(false);
  for (const std::string& program : {noSchema.program(), std::string("/nonexistent/gsettings")}) {
    auto pointer = platform::makeGnomePointerAcceleration(program);
    EXPECT_FALSE(pointer->available()) << program;
    EXPECT_EQ(pointer->parameters(), std::nullopt) << program;
    EXPECT_EQ(ApplyAccelerationPolicy(1, *pointer).status, AccelerationStatus::Unavailable) << program;
  }
  EXPECT_EQ(noSchema.log(), "");
}

}  // namespace
}  // namespace qkal::host
