// The programming job against the simulated boot loaders, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/HookedBackend.h"
#include "firmware/FirmwareSettings.h"
#include "firmware/IspJob.h"
#include "platform/clock/Clock.h"
#include "platform/hid/TracingHidBackend.h"
#include "sim/SimHidBackend.h"
#include "sim/SimIspChip.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::firmware {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct Chip {
  sim::SimKind kind;
  const char* kindName;
  const char* name;
  uint16_t product;
  uint64_t transfers;  // of a whole successful run
};
// Family 2: 32 requests and replies around its 2558 pieces; family 12: 22 around 472.
const Chip kSn8f2288{sim::SimKind::Isp7500, "isp7500", "SN8F2288", 0x7500, 2558 + 32};
const Chip kSn8f22e88b{sim::SimKind::Isp7B00, "isp7b00", "SN8F22E88B", 0x7B00, 472 + 22};

// The password the program ships for a chip (never written into a test).
std::string shippedPassword(const Chip& chip) {
  const auto password = ispPassword(firmwareSettingsPath(), chip.name);
  if (!password) ADD_FAILURE() << "firmware.ini beside the test has no password for " << chip.name;
  return password.value_or("");
}

struct Rig {
  explicit Rig(const Chip& c, const std::string& options = "", platform::Clock* clock = nullptr)
      : chip(c),
        clk(clock ? *clock : virtualClock),
        backend(sim::makeSimBackend(std::string(c.kindName) + (options.empty() ? "" : ":" + options), clk)),
        hooks(*backend),
        job(hooks, clk) {}

  // Sets up the job as the upgrade does; false when a step refused.
  bool configure(const Bytes& image) {
    return job.setPassword(shippedPassword(chip)) && job.setChip(chip.name) && job.setVendorId(0x0C45) &&
           job.setProductId(chip.product) && job.findDevices(0x0C45, chip.product) == 1 && job.setImage(image);
  }
  IspStatus run(const Bytes& image) {
    if (!configure(image)) return job.status();
    const IspStatus started = job.start();
    if (started != IspStatus::Ok) return started;
    EXPECT_TRUE(job.waitFinished(20s)) << "the job did not finish";
    return job.status();
  }
  sim::SimMouse::IspState state() const { return backend->device(0).ispState(); }

  const Chip& chip;
  platform::VirtualClock virtualClock;
  platform::Clock& clk;
  std::unique_ptr<sim::SimHidBackend> backend;
  device::testing::HookedBackend hooks;  // faults of the boot loader's transfers (none by default)
  IspJob job;
};

class IspJobOnChip : public ::testing::TestWithParam<Chip> {};

TEST_P(IspJobOnChip, ProgramsAndVerifiesTheWholeImageInVirtualTime) {
  const Chip& chip = GetParam();
  Rig rig(chip);
  const Bytes image = sim::makeSyntheticImage(chip.kind);
  ASSERT_EQ(rig.run(image), IspStatus::Ok) << describe(rig.job.status());
  EXPECT_TRUE(rig.job.finished());
  EXPECT_EQ(rig.job.progress(), 100);
  EXPECT_EQ(rig.job.transfers(), chip.transfers);

  const sim::IspChipModel& model = sim::ispChipOf(chip.kind);
  const auto state = rig.state();
  EXPECT_TRUE(state.exited);
  EXPECT_EQ(state.unlockFailures, 0);
  EXPECT_EQ(state.earlyReads, 0u) << "a reply was read before the boot loader's wait had passed";
  // Everything the chip's checksum covers now equals the image body (the boot loader's own
  // first bytes are erased in both).
  EXPECT_TRUE(std::equal(state.program.begin(), state.program.begin() + model.checksumBytes, image.begin() + 256));
  if (chip.kind == sim::SimKind::Isp7500) {
    // The option words are the little-endian 32-bit values at word 0x2FFC and 0x2FFE of the
    // body: file bytes 256 + 0x5FF8 and 256 + 0x5FFC.
    auto le32At = [&](size_t at) {
      return static_cast<uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                   uint32_t{image[at + 3]} << 24);
    };
    EXPECT_EQ(state.optionWords[0], le32At(256 + 0x5FF8));
    EXPECT_EQ(state.optionWords[1], le32At(256 + 0x5FFC));
  }
  // 100 erase waits, a wait per piece (three on family 12) and the command delays all took
  // virtual time; the job measured it.
  EXPECT_GT(rig.job.elapsedMs(), 3000);
  const auto log = rig.job.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("Total Time = ", 0), 0u) << log.back();
}

TEST_P(IspJobOnChip, WrongPasswordIsStatus14AndTheChipIsNotErased) {
  const Chip& chip = GetParam();
  Rig rig(chip, "password=00000000");
  const auto before = rig.state().program;
  EXPECT_EQ(rig.run(sim::makeSyntheticImage(chip.kind)), IspStatus::PasswordRejected);
  EXPECT_TRUE(rig.job.finished());
  EXPECT_EQ(rig.job.progress(), 0);
  EXPECT_EQ(rig.state().program, before);
  EXPECT_EQ(rig.state().unlockFailures, 1);
}

TEST_P(IspJobOnChip, ChecksumMismatchAfterWritingFailsAndNeverReaches100) {
  const Chip& chip = GetParam();
  Rig rig(chip, "corrupt=100");
  const IspStatus want =
      chip.kind == sim::SimKind::Isp7500 ? IspStatus::ChecksumDiffers : IspStatus::ChecksumUnreadable;
  EXPECT_EQ(rig.run(sim::makeSyntheticImage(chip.kind)), want);
  EXPECT_GE(rig.job.progress(), 50);
  EXPECT_LT(rig.job.progress(), 100);
  EXPECT_FALSE(rig.state().exited);
}

TEST_P(IspJobOnChip, UnplugMidWriteFailsClearlyWithoutHanging) {
  const Chip& chip = GetParam();
  Rig rig(chip, "unplug=200");
  EXPECT_EQ(rig.run(sim::makeSyntheticImage(chip.kind)), IspStatus::PieceFailed);
  EXPECT_TRUE(rig.job.finished());
  EXPECT_GE(rig.job.progress(), 50);
  EXPECT_LT(rig.job.progress(), 100);
  EXPECT_EQ(rig.state().piecesWritten, 199u);
  EXPECT_TRUE(rig.backend->enumerate().empty());

  // Plugged in again, the chip is found anew and a second run programs it.
  rig.backend->replug(0);
  IspJob again(*rig.backend, rig.clk);
  ASSERT_TRUE(again.setPassword(shippedPassword(chip)) && again.setChip(chip.name) && again.setVendorId(0x0C45) &&
              again.setProductId(chip.product) && again.setImage(sim::makeSyntheticImage(chip.kind)));
  ASSERT_EQ(again.start(), IspStatus::Ok);
  ASSERT_TRUE(again.waitFinished(20s));
  EXPECT_EQ(again.status(), IspStatus::Ok) << describe(again.status());
  EXPECT_TRUE(rig.state().exited);
}

INSTANTIATE_TEST_SUITE_P(Chips, IspJobOnChip, ::testing::Values(kSn8f2288, kSn8f22e88b),
                         [](const auto& info) { return std::string(info.param.kindName); });

TEST(IspJob, PasswordTextRules) {
  platform::VirtualClock clock;
  auto backend = sim::makeSimBackend("isp7500", clock);
  struct Case {
    const char* text;
    bool ok;
    std::string_view message;
  } cases[] = {
      {"", false, kPasswordMissing},
      {"1234567", false, kPasswordLength},
      {"1234a678", false, kPasswordDigits},
      {"12345 78", false, kPasswordDigits},
      {"12345678", true, ""},
      {"12345678xyz", true, ""},  // the first 8 characters count
  };
  for (const auto& c : cases) {
    IspJob job(*backend, clock);
    EXPECT_EQ(job.setPassword(c.text), c.ok) << c.text;
    EXPECT_EQ(job.message(), c.message) << c.text;
    EXPECT_EQ(job.status(), c.ok ? IspStatus::Ok : IspStatus::PasswordInvalid) << c.text;
  }
}

TEST(IspJob, ChipNamesIncludeTheirTrailingBlank) {
  EXPECT_EQ(chipFamily("SN8F2288"), 2);
  EXPECT_EQ(chipFamily("SN8F2288 "), 2);
  EXPECT_EQ(chipFamily("SN8F2288B"), 5);
  EXPECT_EQ(chipFamily("SN8F22E83B"), 12);
  EXPECT_EQ(chipFamily("SN8F228"), std::nullopt);
  EXPECT_EQ(chipFamily(""), std::nullopt);
  EXPECT_EQ(chipFamily("sn8f2288"), std::nullopt);
  EXPECT_EQ(featureReportLengthFor(2), 9u);
  EXPECT_EQ(featureReportLengthFor(12), 65u);
}

TEST(IspJob, SetUpRefusalsCarryTheirStatus) {
  platform::VirtualClock clock;
  auto backend = sim::makeSimBackend("isp7500", clock);
  const Bytes image = sim::makeSyntheticImage(sim::SimKind::Isp7500);
  IspJob job(*backend, clock);
  EXPECT_FALSE(job.setChip("SN9X"));
  EXPECT_EQ(job.status(), IspStatus::UnknownChip);
  EXPECT_FALSE(job.setImage(image)) << "no chip selected";
  EXPECT_EQ(job.status(), IspStatus::UnknownChip);
  EXPECT_FALSE(job.setVendorId(0));
  EXPECT_EQ(job.status(), IspStatus::VendorIdZero);
  EXPECT_FALSE(job.setProductId(0));
  EXPECT_EQ(job.status(), IspStatus::ProductIdZero);
  EXPECT_EQ(job.start(), IspStatus::PasswordInvalid);

  ASSERT_TRUE(job.setPassword(shippedPassword(kSn8f2288)));
  // The 7B00 chip needs 65-byte reports: the 7500 device does not qualify for it.
  ASSERT_TRUE(job.setChip("SN8F22E88B"));
  ASSERT_TRUE(job.setVendorId(0x0C45));
  ASSERT_TRUE(job.setProductId(0x7500));
  EXPECT_EQ(job.findDevices(0x0C45, 0x7500), 0);
  EXPECT_EQ(job.start(), IspStatus::NoDevice);

  ASSERT_TRUE(job.setChip("SN8F2288"));
  EXPECT_EQ(job.findDevices(0x0C45, 0x7500), 1);
  EXPECT_EQ(job.start(), IspStatus::NoImage);
  EXPECT_FALSE(job.setImage(sim::makeSyntheticImage(sim::SimKind::Isp7B00)));
  EXPECT_EQ(job.status(), IspStatus::ImageMismatch);
  EXPECT_FALSE(job.finished());
}

// Only the first interface of a composite boot loader is programmed; the interface number
// decides, whatever the path says.
TEST(IspJob, OnlyTheFirstInterfaceOfTheBootLoaderIsFound) {
  Rig rig(kSn8f2288);
  const std::string real = rig.backend->enumerate().front().path;
  platform::HidInterfaceInfo second = rig.backend->enumerate().front();
  second.path = "\\\\?\\hid#vid_0c45&pid_7500&mi_00#second";
  second.interfaceNumber = 1;
  rig.hooks.extra = {second};
  rig.hooks.innerPath = [&](std::string p) { return p == second.path ? real : p; };
  ASSERT_TRUE(rig.job.setChip(kSn8f2288.name));
  EXPECT_EQ(rig.job.findDevices(0x0C45, kSn8f2288.product), 1);
}

TEST(IspJob, ChipIdentifierChecks) {
  struct Case {
    const char* what;
    const Chip& chip;
    std::string options;
    sim::SyntheticImageOptions image;
    IspStatus want;
  } cases[] = {
      {"other family", kSn8f2288, "chipid=0x00280A00", {}, IspStatus::IdentifierFamily},
      {"2288: other identifier than the image's", kSn8f2288, "chipid=0x00290300", {}, IspStatus::IdentifierImage},
      {"2288: protected chip",
       kSn8f2288,
       "chipid=0x01280300",
       {.identifierGiven = true, .identifier = 0x01280300},
       IspStatus::Protected},
      {"E88B: other sub-model", kSn8f22e88b, "chipid=0x01000A00", {}, IspStatus::IdentifierImage},
      {"E88B: image without sub-model bytes",
       kSn8f22e88b,
       "chipid=0x00120A00",
       {.identifierGiven = true, .identifier = 0x00000000},
       IspStatus::Ok},
  };
  for (const auto& c : cases) {
    Rig rig(c.chip, c.options);
    EXPECT_EQ(rig.run(sim::makeSyntheticImage(c.chip.kind, c.image)), c.want) << c.what;
    EXPECT_TRUE(rig.job.finished()) << c.what;
  }

  // E88B: the chip already carries the image's identifier with a sub-model mark: left alone.
  Rig marked(kSn8f22e88b, "chipid=0x01000A00");
  EXPECT_EQ(
      marked.run(sim::makeSyntheticImage(sim::SimKind::Isp7B00, {.identifierGiven = true, .identifier = 0x01000A00})),
      IspStatus::Ok);
  EXPECT_EQ(marked.job.skippedDevices(), 1);
  EXPECT_EQ(marked.state().piecesWritten, 0u);
}

// Faults of single boot-loader transfers, each of which must end the run with its own status.
// Commands are matched by their first bytes: code, AA 55, sub-code; replies repeat them.
bool isCommand(std::span<const uint8_t> report, uint8_t code) {
  return report.size() > 4 && report[1] == code && report[2] == 0xAA && report[3] == 0x55;
}

TEST(IspJob, EveryFailingStepOfTheSequenceEndsWithItsStatus) {
  using Hooks = device::testing::HookedBackend;
  // Reply n (1-based) to command `code`, or every reply when n is 0, is changed by `edit`.
  auto onReply = [](Hooks& h, uint8_t code, int n, std::function<void(std::span<uint8_t>)> edit) {
    h.rewriteGet = [code, n, edit, seen = 0](std::span<uint8_t> r) mutable {
      if (isCommand(r, code) && (++seen == n || n == 0)) edit(r);
    };
  };
  auto refuse = [](std::span<uint8_t> r) { std::fill(r.begin() + 5, r.begin() + 9, 0); };
  auto breakEcho = [](std::span<uint8_t> r) { r[2] = 0; };
  auto failSend = [](Hooks& h, uint8_t code) {
    h.failSet = [code](std::span<const uint8_t> r) { return isCommand(r, code); };
  };
  const std::array<uint8_t, 8> enter = {0xDB, 0x67, 0xF1, 0x0D, 0xAD, 0x89, 0x68, 0xBA};

  struct Case {
    const char* what;
    const Chip& chip;
    std::function<void(Hooks&)> fault;
    IspStatus want;
  } const cases[] = {
      {"enter ISP not sent", kSn8f2288,
       [&](Hooks& h) {
         h.failSet = [&](std::span<const uint8_t> r) { return std::equal(enter.begin(), enter.end(), r.begin() + 1); };
       },
       IspStatus::EnterIspFailed},
      {"identifier reply without the echo", kSn8f22e88b, [&](Hooks& h) { onReply(h, 0x01, 1, breakEcho); },
       IspStatus::IdentifierUnreadable},
      {"prepare refused", kSn8f2288, [&](Hooks& h) { onReply(h, 0x03, 1, refuse); }, IspStatus::PrepareFailed},
      {"erase not sent", kSn8f2288, [&](Hooks& h) { failSend(h, 0x04); }, IspStatus::EraseFailed},
      {"erase poll refused", kSn8f22e88b, [&](Hooks& h) { onReply(h, 0x04, 1, refuse); }, IspStatus::ErasePollFailed},
      {"checksum after the erase not blank", kSn8f2288,
       [&](Hooks& h) { onReply(h, 0x06, 1, [](auto r) { r[7] ^= 1; }); }, IspStatus::NotBlank},
      {"checksum after the erase unreadable", kSn8f22e88b, [&](Hooks& h) { onReply(h, 0x06, 1, breakEcho); },
       IspStatus::NotBlank},
      {"program start refused", kSn8f22e88b, [&](Hooks& h) { onReply(h, 0x05, 1, refuse); },
       IspStatus::ProgramStartFailed},
      // Family 2 reads the two option words before the erase (never fatal) and again after the pieces.
      {"option words unreadable after the pieces", kSn8f2288, [&](Hooks& h) { onReply(h, 0x09, 3, breakEcho); },
       IspStatus::OptionWordsFailed},
      {"option word write refused", kSn8f2288, [&](Hooks& h) { onReply(h, 0x08, 2, refuse); },
       IspStatus::OptionWordsFailed},
      {"option words read back differ", kSn8f2288, [&](Hooks& h) { onReply(h, 0x09, 6, [](auto r) { r[8] ^= 0x80; }); },
       IspStatus::OptionWordsDiffer},
      {"option mask clear in the chip", kSn8f2288,
       [&](Hooks& h) {
         onReply(h, 0x09, 0, [](std::span<uint8_t> r) {
           if (r[4] == 0) r[5] &= static_cast<uint8_t>(~0x02);
         });
       },
       IspStatus::OptionMaskNotSet},
      {"exit not sent", kSn8f2288, [&](Hooks& h) { failSend(h, 0x07); }, IspStatus::ExitFailed},
      {"E88B option words unreadable", kSn8f22e88b, [&](Hooks& h) { onReply(h, 0x09, 4, breakEcho); },
       IspStatus::OptionWordsUnreadable},
  };
  for (const Case& c : cases) {
    Rig rig(c.chip);
    c.fault(rig.hooks);
    EXPECT_EQ(rig.run(sim::makeSyntheticImage(c.chip.kind)), c.want) << c.what << ": " << describe(rig.job.status());
    EXPECT_TRUE(rig.job.finished()) << c.what;
    if (c.want != IspStatus::OptionWordsDiffer && c.want != IspStatus::OptionMaskNotSet) {
      EXPECT_LT(rig.job.progress(), 100) << c.what;
    }
  }
}

// A clock that also takes one real millisecond per sleep, so a run lasts long enough to stop.
class SlowClock final : public platform::Clock {
 public:
  int64_t nowMs() const override { return inner_.nowMs(); }
  void sleepMs(int64_t ms) override {
    inner_.sleepMs(ms);
    std::this_thread::sleep_for(1ms);
  }

 private:
  platform::VirtualClock inner_;
};

// Virtual time that notes the job's progress at every wait of the worker.
class ProgressClock final : public platform::Clock {
 public:
  int64_t nowMs() const override { return inner_.nowMs(); }
  void sleepMs(int64_t ms) override {
    if (job) seen.push_back(job->progress());
    inner_.sleepMs(ms);
  }
  IspJob* job = nullptr;
  std::vector<int> seen;

 private:
  platform::VirtualClock inner_;
};

TEST(IspJob, ProgressRunsThroughTheEraseToHalfThenThroughThePiecesAndIs100OnlyWhenVerified) {
  for (const Chip* chip : {&kSn8f2288, &kSn8f22e88b}) {
    ProgressClock clock;
    Rig rig(*chip, "", &clock);
    clock.job = &rig.job;
    ASSERT_EQ(rig.run(sim::makeSyntheticImage(chip->kind)), IspStatus::Ok);
    const auto& seen = clock.seen;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << chip->name;
    EXPECT_EQ(seen.front(), 0);
    for (int p = 0; p <= 50; ++p)
      EXPECT_NE(std::find(seen.begin(), seen.end(), p), seen.end()) << chip->name << " " << p;
    EXPECT_NE(std::find(seen.begin(), seen.end(), 99), seen.end()) << chip->name;
    // 100 appears only in the wait after the device was verified.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), std::ptrdiff_t{10}) << chip->name;
  }
}

TEST(IspJob, StopEndsTheWorkerCooperatively) {
  SlowClock clock;
  Rig rig(kSn8f2288, "", &clock);
  ASSERT_TRUE(rig.configure(sim::makeSyntheticImage(sim::SimKind::Isp7500)));
  ASSERT_EQ(rig.job.start(), IspStatus::Ok);
  int progress = 0;
  while (progress < 10 && !rig.job.finished()) progress = rig.job.waitForProgress(progress, 5s);
  ASSERT_FALSE(rig.job.finished());
  // stop() returns once the worker has ended: the job reads finished at once.
  rig.job.stop();
  EXPECT_TRUE(rig.job.finished());
  EXPECT_EQ(rig.job.status(), IspStatus::Stopped);
  EXPECT_FALSE(rig.state().exited);
}

TEST(IspJob, TheTraceNeverShowsThePassword) {
  const std::string file = ::testing::TempDir() + "isp_trace.txt";
  std::remove(file.c_str());
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("isp7500", clock);
  {
    platform::TracingHidBackend traced(*sim, file);
    IspJob job(traced, clock);
    ASSERT_TRUE(job.setPassword(shippedPassword(kSn8f2288)));
    ASSERT_TRUE(job.setChip("SN8F2288"));
    ASSERT_TRUE(job.setVendorId(0x0C45));
    ASSERT_TRUE(job.setProductId(0x7500));
    ASSERT_TRUE(job.setImage(sim::makeSyntheticImage(sim::SimKind::Isp7500)));
    ASSERT_EQ(job.start(), IspStatus::Ok);
    ASSERT_TRUE(job.waitFinished(20s));
    ASSERT_EQ(job.status(), IspStatus::Ok);
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string trace = text.str();
  const std::string password = shippedPassword(kSn8f2288);
  const std::string bcd =
      password.substr(0, 2) + " " + password.substr(2, 2) + " " + password.substr(4, 2) + " " + password.substr(6, 2);
  EXPECT_EQ(trace.find(bcd), std::string::npos);
  EXPECT_NE(trace.find(" 00 02 aa 55 00 xx xx xx xx"), std::string::npos) << "the unlock request is traced, masked";
  EXPECT_NE(trace.find(" 00 01 aa 55 00 00 00 00 00"), std::string::npos) << "other requests are traced as sent";
}

// A synthetic test image never reaches a device that is not simulated: the job refuses it at
// setImage and no transfer is made; the same chip behind the simulator takes it.
TEST(IspJob, RefusesASyntheticImageForADeviceThatIsNotSimulated) {
  for (const Chip* chip : {&kSn8f2288, &kSn8f22e88b}) {
    SCOPED_TRACE(chip->name);
    Rig rig(*chip);
    rig.hooks.presentAsReal = true;
    EXPECT_FALSE(rig.configure(sim::makeSyntheticImage(chip->kind)));
    EXPECT_EQ(rig.job.status(), IspStatus::SyntheticImage);
    EXPECT_NE(rig.job.start(), IspStatus::Ok);
    EXPECT_EQ(rig.backend->device(0).counts().transfers, 0u) << "the boot loader was touched";
    EXPECT_EQ(rig.state().piecesWritten, 0u);

    // An image without the mark is programmed into the same device.
    EXPECT_EQ(rig.run(sim::makeSyntheticImage(chip->kind, {.unmarked = true})), IspStatus::Ok);
  }
}

}  // namespace
}  // namespace qkal::firmware
