// qkalctl list, mem read and mem write against simulated mice, in-process and as the program.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Hex.h"
#include "cli/CliContext.h"
#include "cli/DeviceCommands.h"
#include "cli/RunCommandLine.h"
#include "device/HookedBackend.h"
#include "sim/SimHidBackend.h"

namespace qkal::cli {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string simulate;
  std::string trace;
};

// Runs one command line through the device commands as qkalctl would and returns its output.
std::string run(const Options& opt, std::vector<std::string> args) {
  CliContext ctx;
  ctx.simulate = opt.simulate;
  ctx.traceFile = opt.trace;
  return testing::runCommandLine(
      ctx, [&](CLI::App& app) { registerDeviceCommands(app, ctx); }, args);
}

class TempDir {
 public:
  TempDir()
      : path_(fs::temp_directory_path() / ("qkal-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++n_))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  static inline int n_ = 0;
  fs::path path_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(ListCommand, OneLinePerMouseAndJsonRecords) {
  const Options twoMice{"short9;long64:model=12,maxdpi=70", ""};
  const auto text = lines(run(twoMice, {"list"}));
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].rfind("0  Short9  vendor 0x5A17  product 0x0E01  firmware 36  variant 1  model 11  max DPI step 64 "
                          "(3200 DPI)  \\\\?\\hid#vid_5a17&pid_0e01&mi_00#",
                          0),
            0u)
      << text[0];
  EXPECT_EQ(text[1].rfind("1  Long64  vendor 0x5A17  product 0x0E03  firmware 12  variant 3  model 12  max DPI step 70 "
                          "(3500 DPI)  \\\\?\\hid#vid_5a17&pid_0e03&mi_01#",
                          0),
            0u)
      << text[1];

  const auto json = nlohmann::json::parse(run(twoMice, {"list", "--json"}));
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["protocolRevision"], 0);
  EXPECT_EQ(json[1]["vendorId"], 0x5A17);
  EXPECT_EQ(json[1]["productId"], 0x0E03);
  EXPECT_EQ(json[1]["protocolRevision"], 1);
  EXPECT_EQ(json[1]["firmwareVersion"], 12);
  EXPECT_EQ(json[1]["firmwareVariant"], 3);
  EXPECT_EQ(json[1]["runMode"], 3);
  EXPECT_EQ(json[1]["modelType"], 12);
  EXPECT_EQ(json[1]["maxDpiStep"], 70);
  EXPECT_EQ(json[1]["path"].get<std::string>().find("pid_0e03&mi_01"), 17u);
  EXPECT_EQ(json[1]["serialNumber"], "SIM-0E03-1");
  EXPECT_EQ(json[1].size(), 10u);
}

TEST(ListCommand, NoMouseIsAFailure) {
  try {
    run({"short9:runmode=2", ""}, {"list"});
    FAIL() << "expected CommandError";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "No device !!");
  }
  EXPECT_THROW(run({"short9", ""}, {"list", "--bogus"}), CLI::ParseError);
  EXPECT_THROW(run({"nonsense", ""}, {"list"}), UsageError);
}

// A mouse that keeps answering busy while it is identified (another program is using it) is
// there: list and the commands say it is busy and what to do, not that no mouse is attached.
TEST(ListCommand, BusyMouseIsReportedAsBusy) {
  for (const char* kind : {"short9:busy=100000", "long64:busy=100000"}) {
    for (std::vector<std::string> args : {std::vector<std::string>{"list"}, {"mem", "read", "0", "1"}}) {
      try {
        run({kind, ""}, args);
        ADD_FAILURE() << kind << " " << args[0] << " did not fail";
      } catch (const CommandError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Device busy !! ", 0), 0u) << kind << ": " << m;
        EXPECT_NE(m.find("another program may be using it"), std::string::npos) << m;
        EXPECT_EQ(m.find("No device"), std::string::npos) << m;
      }
    }
  }
  // A mouse whose interface another program holds (the backend marks it busy) is busy too.
  {
    platform::VirtualClock clock;
    auto sim = sim::makeSimBackend("long64", clock);
    sim->device(0).unplug();
    device::testing::HookedBackend hooked(*sim);
    platform::HidInterfaceInfo held;
    held.path = R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw5#{4d1e55b2-f16f-11cf-88cb-001111000030})";
    held.vendorId = 0x5A17;
    held.productId = 0x0E03;
    held.busy = true;
    hooked.extra = {held};
    CliContext ctx;
    ctx.useBackend(hooked);
    try {
      testing::runCommandLine(ctx, [&](CLI::App& app) { registerDeviceCommands(app, ctx); }, {"list"});
      ADD_FAILURE() << "list did not fail";
    } catch (const CommandError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("Device busy !! ", 0), 0u) << m;
      EXPECT_NE(m.find("hidraw5"), std::string::npos) << m;
    }
  }
  // Busy for a moment only: the probe waits it out and the mouse is listed.
  EXPECT_EQ(lines(run({"long64:busy=3", ""}, {"list"})).size(), 1u);
}

TEST(MemCommands, WriteThenReadRoundTripsOnBothGenerations) {
  for (const char* kind : {"short9", "long64"}) {
    TempDir dir;
    const Options opt{std::string(kind) + ":state=" + dir.file("mouse.bin"), ""};
    std::vector<std::string> write{"mem", "write", "0x500"};
    std::vector<uint8_t> data(70);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + 3 * i);
    write.push_back(toHex(std::span(data).first(33)));  // one word with blanks inside
    for (size_t i = 33; i < data.size(); ++i) write.push_back(toHex(std::span(data).subspan(i, 1)));
    EXPECT_EQ(run(opt, write), "");
    // A second run on the same state file sees the bytes.
    const auto out = run(opt, {"mem", "read", "0x500", "70"});
    std::string expected;
    for (size_t at = 0; at < data.size(); at += 16)
      expected += toHex(std::span(data).subspan(at, std::min<size_t>(16, data.size() - at))) + "\n";
    EXPECT_EQ(out, expected) << kind;
    // The state file is the raw memory image.
    std::ifstream image(dir.file("mouse.bin"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0x500u + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 0x500)) << kind;
  }
}

TEST(MemCommands, UsageErrors) {
  const Options opt{"long64", ""};
  EXPECT_THROW(run(opt, {"mem", "read", "x", "4"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "read", "0", "0"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "read", "0", "65537"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "read", "0xFFF0", "32"}), UsageError);  // past the 16-bit address space
  // Past the last address of the memory (8 KiB here) a write would wrap to address 0.
  EXPECT_THROW(run(opt, {"mem", "write", "0x1FFF", "01", "02"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "write", "0x2000", "01"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "write", "0x400", "1"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "write", "0x400", "zz"}), UsageError);
  EXPECT_THROW(run(opt, {"mem", "write", "0x400"}), CLI::ParseError);
  EXPECT_THROW(run(opt, {"mem"}), CLI::ParseError);
}

// Hex of a 64-byte request: report ID 1, `bytes` from byte 1, checksum in byte 63.
std::string long64Hex(std::vector<uint8_t> bytes) {
  std::vector<uint8_t> r(64, 0);
  r[0] = 1;
  uint8_t x = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    r[1 + i] = bytes[i];
    x ^= bytes[i];
  }
  r[63] = x;
  return toHex(r);
}

// Every trace line has one of the documented forms after its time, and the times never go
// back; returns the SET lines' bytes and puts the last time (milliseconds) in *lastMs.
std::vector<std::string> checkTrace(const std::string& file, const std::string& path, double* lastMs = nullptr) {
  std::ifstream in(file);
  std::vector<std::string> sets;
  const std::string p = path;
  const std::regex bytes("([0-9a-f]{2})( [0-9a-f]{2})*");
  const std::regex stamped(R"(([0-9]+\.[0-9]{3}) (.*))");
  int open = 0;
  double last = 0;
  for (std::string stampedLine; std::getline(in, stampedLine);) {
    std::smatch t;
    if (!std::regex_match(stampedLine, t, stamped)) {
      ADD_FAILURE() << "trace line without its time: " << stampedLine;
      continue;
    }
    EXPECT_GE(std::stod(t[1].str()), last) << stampedLine;
    last = std::stod(t[1].str());
    const std::string line = t[2].str();
    auto rest = [&](const char* tag) -> std::optional<std::string> {
      const std::string head = std::string(tag) + " " + p;
      if (line.rfind(head, 0) != 0) return std::nullopt;
      return line.size() == head.size() ? std::string() : line.substr(head.size() + 1);
    };
    if (auto r = rest("OPEN"); r && r->empty()) {
      ++open;
    } else if (auto r = rest("CLOSE"); r && r->empty()) {
      --open;
    } else if (auto r = rest("SET")) {
      EXPECT_TRUE(std::regex_match(*r, bytes)) << line;
      sets.push_back(*r);
    } else if (auto r = rest("GET")) {
      EXPECT_TRUE(*r == "FAIL" || std::regex_match(*r, bytes)) << line;
    } else if (auto r = rest("STR")) {
      EXPECT_TRUE(std::regex_match(*r, std::regex("(198|199) (FAIL|([0-9a-f]{2})( [0-9a-f]{2})*)"))) << line;
    } else {
      ADD_FAILURE() << "unexpected trace line: " << line;
    }
    EXPECT_GE(open, 0);
  }
  EXPECT_EQ(open, 0);
  if (lastMs) *lastMs = last;
  return sets;
}

TEST(MemCommands, TraceShowsExactlyTheRequests) {
  {
    TempDir dir;
    const std::string trace = dir.file("short9.trace");
    run({"short9", trace}, {"mem", "write", "0x400", "11", "22", "33", "44", "55", "66", "77", "88"});
    std::vector<std::string> expected{
        "00 00 02 00 00 00 00 12 10",  // info query (run mode from string 198)
        "00 00 00 00 00 00 00 12 12",  // status query
    };
    for (uint8_t i = 0; i < 16; ++i) {  // factory entries
      const uint8_t entry[9] = {0, 0x00, 0x02, 0x04, i, 0, 0, 0x12, static_cast<uint8_t>(0x14 ^ i)};
      expected.push_back(toHex(entry));
    }
    expected.insert(expected.end(), {
                                        "00 01 01 01 00 00 00 12 13",  // probe finish
                                        "00 00 01 0d 00 00 00 12 1e",  // select (13)
                                        "00 00 00 00 00 00 00 12 12",  // poll for the echo
                                        "00 05 00 fe ff 00 00 12 16",  // memory end: 0xFFFE down
                                        "00 05 00 fe 7f 00 00 12 96",  // to the first candidate
                                        "00 05 00 fe 3f 00 00 12 d6",  // without the markers
                                        "00 05 00 fe 1f 00 00 12 f6", "00 05 00 fe 0f 00 00 12 e6",
                                        "00 09 00 11 22 33 44 55 66",  // staging
                                        "00 09 06 77 88 33 44 55 66",
                                        "00 05 02 00 04 00 08 12 19",  // commit 8 bytes at 0x400
                                    });
    double lastMs = 0;
    EXPECT_EQ(
        checkTrace(trace, "\\\\?\\hid#vid_5a17&pid_0e01&mi_00#sim0#{4d1e55b2-f16f-11cf-88cb-001111000030}", &lastMs),
        expected);
    // The times are the link's own (virtual with simulated mice): its reply waits and pacing show.
    EXPECT_GT(lastMs, 100.0);
  }
  {
    TempDir dir;
    const std::string trace = dir.file("long64.trace");
    run({"long64", trace}, {"mem", "write", "0x300", "01", "02", "03"});
    const std::vector<std::string> expected{
        long64Hex({0x00, 0x12, 0x12}),        // mode request
        long64Hex({0x01, 0x06, 0x02, 0x02}),  // table open
        long64Hex({0x01, 0x00, 0x01, 0}),     // table reads
        long64Hex({0x01, 0x00, 0x01, 30}),
        long64Hex({0x01, 0x00, 0x01, 60}),
        long64Hex({0x01, 0x00, 0x01, 90}),
        long64Hex({0x01, 0x00, 0x01, 120}),
        long64Hex({0x00, 0x01, 0x12, 13}),          // select (13)
        long64Hex({0x00, 0x00, 0x00, 13}),          // poll for the echo
        long64Hex({0x01, 0x00, 0x00, 0xfe, 0xff}),  // memory end probe
        long64Hex({0x01, 0x00, 0x00, 0xfe, 0x7f}),
        long64Hex({0x01, 0x00, 0x00, 0xfe, 0x3f}),
        long64Hex({0x01, 0x00, 0x00, 0xfe, 0x1f}),
        long64Hex({0x01, 0x00, 0x00, 0xfe, 0x0f}),
        long64Hex({0x01, 0x03, 0x00, 0x03, 3, 1, 2, 3}),  // block write
    };
    EXPECT_EQ(checkTrace(trace, "\\\\?\\hid#vid_5a17&pid_0e03&mi_01#sim0#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
              expected);
  }
}

// Interfaces of a mouse that this user may not open (the Linux backend marks them when the
// udev rule is missing): list and every command say so and name the fix instead of a bare
// "No device !!".
TEST(ListCommand, PermissionDeniedInterfacesAreNamedWithTheFix) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64", clock);
  device::testing::HookedBackend hooked(*sim);
  platform::HidInterfaceInfo denied;
  denied.path = R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw7#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  denied.vendorId = 0x5A17;
  denied.productId = 0x0E01;
  denied.accessDenied = true;
  platform::HidInterfaceInfo foreign = denied;  // another vendor's node: not ours to mention
  foreign.path = R"(\\?\hid#vid_046d&pid_c077#hidraw8#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  foreign.vendorId = 0x046D;
  hooked.extra = {denied, foreign};

  auto runWith = [&](platform::HidBackend& backend, std::vector<std::string> args) {
    CliContext ctx;
    ctx.useBackend(backend);
    return testing::runCommandLine(
        ctx, [&](CLI::App& app) { registerDeviceCommands(app, ctx); }, args);
  };
  // No mouse that may be opened: the error names the node and the udev rule.
  sim->device(0).unplug();
  for (std::vector<std::string> args : {std::vector<std::string>{"list"}, {"mem", "read", "0", "1"}}) {
    try {
      runWith(hooked, args);
      ADD_FAILURE() << args[0] << " did not fail";
    } catch (const CommandError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("No device !!"), std::string::npos) << m;
      EXPECT_NE(m.find("permission denied on /dev/hidraw7)"), std::string::npos) << m;
      EXPECT_NE(m.find("70-qkal.rules"), std::string::npos) << m;
      EXPECT_EQ(m.find("hidraw8"), std::string::npos) << m;
    }
  }
  // Beside a mouse that opens, list shows that one and warns about the other on stderr.
  sim->device(0).replug();
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  const std::string out = runWith(hooked, {"list"});
  std::cerr.rdbuf(old);
  EXPECT_EQ(lines(out).size(), 1u) << out;
  EXPECT_NE(err.str().find("/dev/hidraw7"), std::string::npos) << err.str();
  // Without denied interfaces nothing is said.
  hooked.extra = {foreign};
  err.str("");
  old = std::cerr.rdbuf(err.rdbuf());
  (void)runWith(hooked, {"list"});
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "");
}

// The program itself: exit codes and the one-line message on stderr.
struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

Result runProgram(const std::vector<std::string>& args, const std::string& simulateEnv) {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "qkalctl";
  TempDir dir;
  const std::string outFile = dir.file("out"), errFile = dir.file("err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(outFile.c_str(), "w", stdout) || !std::freopen(errFile.c_str(), "w", stderr)) ::_exit(99);
    if (simulateEnv.empty())
      ::unsetenv("QKAL_SIMULATE");
    else
      ::setenv("QKAL_SIMULATE", simulateEnv.c_str(), 1);
    ::unsetenv("QKAL_TRACE");
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(98);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto slurp = [](const std::string& f) {
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outFile), slurp(errFile)};
}

TEST(QkalctlProgram, ExitCodesAndMessages) {
  const Result listed = runProgram({"list"}, "long64");
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.out.rfind("0  Long64", 0), 0u) << listed.out;
  EXPECT_EQ(listed.err, "");

  const Result none = runProgram({"--simulate=long64:runmode=1", "mem", "read", "0", "4"}, "");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "qkalctl: No device !!\n");

  const Result usage = runProgram({"--simulate=short9", "mem", "read", "0", "zero"}, "");
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 1) << usage.err;

  const Result help = runProgram({"mem", "write", "--help"}, "short9");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("HEXBYTES"), std::string::npos);
}

// --device picks the mouse every command acts on, by index, path or serial number; the default
// stays the first listed. Both simulated mice keep their memory in files, so each run sees the last one's
// writes.
TEST(QkalctlProgram, DeviceOptionChoosesTheMouse) {
  TempDir dir;
  const std::string sim = "--simulate=short9:state=" + dir.file("a.bin") + ";long64:state=" + dir.file("b.bin");
  const Result listed = runProgram({sim, "list", "--json"}, "");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto records = nlohmann::json::parse(listed.out);
  ASSERT_EQ(records.size(), 2u);
  const std::string second = records[1]["path"];

  ASSERT_EQ(runProgram({sim, "--device", "1", "mem", "write", "0x300", "a5"}, "").exitCode, 0);
  auto byteAt = [&](std::vector<std::string> device) {
    std::vector<std::string> args{sim};
    args.insert(args.end(), device.begin(), device.end());
    for (const char* a : {"mem", "read", "0x300", "1"}) args.emplace_back(a);
    const Result r = runProgram(args, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  EXPECT_EQ(byteAt({"--device=" + second}), "a5\n");
  EXPECT_NE(byteAt({}), "a5\n");  // the first listed mouse was not written
  EXPECT_NE(byteAt({"--device", "0"}), "a5\n");

  // The configuration commands load the chosen mouse.
  const Result dumped = runProgram({sim, "--device", "1", "dump", "--json"}, "");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_EQ(nlohmann::json::parse(dumped.out)["currentDevicePath"], second);
  EXPECT_EQ(nlohmann::json::parse(dumped.out)["protocolRevision"], records[1]["protocolRevision"]);

  for (const char* wrong : {"2", "not-a-mouse"}) {
    const Result r = runProgram({sim, "--device", wrong, "dump"}, "");
    EXPECT_EQ(r.exitCode, 1) << wrong;
    EXPECT_NE(r.err.find(std::string("--device ") + wrong), std::string::npos) << r.err;
  }
}

// The serial number: list prints it (the simulated mouse's own, or its default), and --device
// takes it, also when it is all digits and no mouse has that index; a serial that two mice share
// names neither.
TEST(QkalctlProgram, DeviceOptionTakesTheSerialNumber) {
  TempDir dir;
  const std::string sim =
      "--simulate=short9:state=" + dir.file("a.bin") + ",serial=QK-LEFT;long64:state=" + dir.file("b.bin");
  const Result listed = runProgram({sim, "list"}, "");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto text = lines(listed.out);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_TRUE(text[0].ends_with("  serial QK-LEFT")) << text[0];
  EXPECT_TRUE(text[1].ends_with("  serial SIM-0E03-1")) << text[1];

  auto write = [&](const std::string& device, const char* byte) {
    const Result r = runProgram({sim, "--device", device, "mem", "write", "0x300", byte}, "");
    EXPECT_EQ(r.exitCode, 0) << device << ": " << r.err;
  };
  auto byteAt = [&](const char* index) {
    return runProgram({sim, "--device", index, "mem", "read", "0x300", "1"}, "").out;
  };
  write("SIM-0E03-1", "a5");
  write("QK-LEFT", "5a");
  EXPECT_EQ(byteAt("1"), "a5\n");
  EXPECT_EQ(byteAt("0"), "5a\n");

  const std::string digits = "--simulate=short9;long64:serial=7";
  const Result seven = runProgram({digits, "--device", "7", "dump", "--json"}, "");
  ASSERT_EQ(seven.exitCode, 0) << seven.err;
  EXPECT_EQ(nlohmann::json::parse(seven.out)["protocolRevision"], 1);

  const Result shared =
      runProgram({"--simulate=short9:serial=SAME;long64:serial=SAME", "--device", "SAME", "dump"}, "");
  EXPECT_EQ(shared.exitCode, 1);
  EXPECT_NE(shared.err.find("2 attached mice have this serial number"), std::string::npos) << shared.err;
}

}  // namespace
}  // namespace qkal::cli
