#include "platform/hid/TracingHidBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "base/Hex.h"

namespace qkal::platform {
namespace {

// A backend of fixed interfaces whose devices answer get-feature with a counter pattern, fail
// where told to, and count what reached them.
struct FakeState {
  std::atomic<int> sets{0};
  std::atomic<int> gets{0};
  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
  bool failGet = false;
};

class FakeDevice final : public HidDevice {
 public:
  FakeDevice(HidInterfaceInfo info, FakeState& state) : info_(std::move(info)), state_(state) { ++state_.opened; }
  ~FakeDevice() override { ++state_.closed; }
  const HidInterfaceInfo& info() const override { return info_; }
  bool getFeature(std::span<uint8_t> report) override {
    ++state_.gets;
    if (state_.failGet) return false;
    for (size_t i = 1; i < report.size(); ++i) report[i] = static_cast<uint8_t>(0xA0 + i);
    return true;
  }
  bool setFeature(std::span<const uint8_t>) override {
    ++state_.sets;
    return true;
  }
  std::optional<std::vector<uint8_t>> indexedString(int index, size_t maxBytes) override {
    if (index != 199) return std::nullopt;
    std::vector<uint8_t> s{0x00, 0x01, 'V', 'U', 'V', 0x1c};
    if (s.size() > maxBytes) s.resize(maxBytes);
    return s;
  }
  void cancelIo() override {}

 private:
  HidInterfaceInfo info_;
  FakeState& state_;
};

class FakeBackend final : public HidBackend {
 public:
  explicit FakeBackend(FakeState& state) : state_(state) {}
  std::vector<HidInterfaceInfo> enumerate() override { return {info("a"), info("b")}; }
  std::unique_ptr<HidDevice> open(const std::string& path) override {
    if (path == "missing") return nullptr;
    return std::make_unique<FakeDevice>(info(path), state_);
  }
  std::unique_ptr<HidInputStream> openInput(const std::string&) override { return nullptr; }
  std::unique_ptr<HotplugSubscription> watchHotplug(std::function<void(const HotplugEvent&)>) override {
    return nullptr;
  }

 private:
  static HidInterfaceInfo info(const std::string& path) {
    HidInterfaceInfo i;
    i.path = path;
    i.featureReportLength = 9;
    return i;
  }
  FakeState& state_;
};

// Each look at the time moves it on by a fixed step (in microseconds), from an origin far from 0.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(int64_t stepUs) : stepUs_(stepUs) {}
  int64_t nowMs() const override { return nowUs() / 1000; }
  int64_t nowUs() const override { return now_.fetch_add(stepUs_); }
  void sleepMs(int64_t) override {}

 private:
  int64_t stepUs_;
  mutable std::atomic<int64_t> now_{987'654'321};
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() /
            ("qkal-trace-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::filesystem::remove(file_);
  }
  void TearDown() override { std::filesystem::remove(file_); }

  std::vector<std::string> lines() const {
    std::ifstream in(file_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  std::filesystem::path file_;
  FakeState state_;
};

TEST_F(TraceTest, WritesOneExactLinePerOperation) {
  const std::string path = R"(\\?\hid#vid_5a17&pid_0e01&mi_00#hidraw0#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  SteppingClock clock(1'501);  // each line 1.501 ms after the one before
  {
    auto backend = withHidTrace(std::make_unique<FakeBackend>(state_), file_.string(), nullptr, clock);
    ASSERT_NE(dynamic_cast<TracingHidBackend*>(backend.get()), nullptr);
    EXPECT_EQ(backend->enumerate().size(), 2u);
    auto dev = backend->open(path);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->info().path, path);

    const uint8_t request[9] = {0x00, 0x09, 0x10, 0xff, 0, 0, 0, 0, 0x5a};
    EXPECT_TRUE(dev->setFeature(request));
    uint8_t reply[4] = {0x01, 0, 0, 0};
    EXPECT_TRUE(dev->getFeature(reply));
    EXPECT_EQ(reply[3], 0xA3);  // the caller still sees the inner device's answer
    std::vector<uint8_t> scratch(200, 0);
    EXPECT_TRUE(dev->getFeature(scratch));  // only the 9-byte report is traced
    state_.failGet = true;
    EXPECT_FALSE(dev->getFeature(reply));
    auto s = dev->indexedString(199, 4);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 4u);
    EXPECT_FALSE(dev->indexedString(198, 510));
    EXPECT_EQ(backend->open("missing"), nullptr);
  }
  EXPECT_EQ(state_.sets, 1);
  EXPECT_EQ(state_.gets, 3);
  EXPECT_EQ(state_.closed, 1);
  // The time in milliseconds since the first line, three decimals, leads every line.
  const std::vector<std::string> expected = {
      "0.000 OPEN " + path,
      "1.501 SET " + path + " 00 09 10 ff 00 00 00 00 5a",
      "3.002 GET " + path + " 01 a1 a2 a3",
      "4.503 GET " + path + " 00 a1 a2 a3 a4 a5 a6 a7 a8",
      "6.004 GET " + path + " FAIL",
      "7.505 STR " + path + " 199 00 01 56 55",
      "9.006 STR " + path + " 198 FAIL",
      "10.507 OPEN missing FAIL",
      "12.008 CLOSE " + path,
  };
  EXPECT_EQ(lines(), expected);
}

TEST_F(TraceTest, AppendsToAnExistingTraceAndWrapsANonOwnedBackend) {
  { std::ofstream(file_) << "earlier\n"; }
  FakeBackend inner(state_);
  VirtualClock clock;
  {
    TracingHidBackend tracing(inner, file_.string(), clock);
    EXPECT_TRUE(tracing.error().empty());
    clock.advance(40);  // the origin is the first line written, not the backend's creation
    auto dev = tracing.open("p");
    clock.advance(421);
    const uint8_t r[2] = {1, 2};
    dev->setFeature(r);
  }
  EXPECT_EQ(lines(), (std::vector<std::string>{"earlier", "0.000 OPEN p", "421.000 SET p 01 02", "421.000 CLOSE p"}));
}

TEST_F(TraceTest, NoTraceMeansNoWrapperAndAnUnopenableFileIsReported) {
  auto inner = std::make_unique<FakeBackend>(state_);
  HidBackend* raw = inner.get();
  auto same = withHidTrace(std::move(inner), "");
  EXPECT_EQ(same.get(), raw);

  std::string error;
  auto unwrapped = withHidTrace(std::move(same), "/nonexistent-dir/trace.txt", &error);
  EXPECT_EQ(unwrapped.get(), raw);
  EXPECT_NE(error.find("/nonexistent-dir/trace.txt"), std::string::npos);
}

TEST_F(TraceTest, ConcurrentThreadsNeverInterleaveLines) {
  constexpr int kThreads = 8;
  constexpr int kOps = 300;
  SteppingClock clock(7);
  {
    auto backend = withHidTrace(std::make_unique<FakeBackend>(state_), file_.string(), nullptr, clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        auto dev = backend->open("dev" + std::to_string(t));
        std::vector<uint8_t> report(64, static_cast<uint8_t>(t));
        for (int i = 0; i < kOps; ++i) {
          report[1] = static_cast<uint8_t>(i);
          dev->setFeature(report);
          dev->getFeature(report);
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  const std::regex set(R"(SET dev([0-7]) ([0-9a-f]{2})( [0-9a-f]{2}){63})");
  const std::regex get(R"(GET dev([0-7]) ([0-9a-f]{2})( [0-9a-f]{2}){8})");  // the 9-byte report
  const std::regex stamped(R"(([0-9]+)\.([0-9]{3}) (.*))");
  std::map<std::string, int> count;
  int64_t lastUs = 0;
  for (const auto& stampedLine : lines()) {
    std::smatch t;
    ASSERT_TRUE(std::regex_match(stampedLine, t, stamped)) << stampedLine;
    // Lines of all threads reach the file in the order of their times.
    const int64_t us = std::stoll(t[1].str()) * 1000 + std::stoll(t[2].str());
    EXPECT_GE(us, lastUs) << stampedLine;
    lastUs = us;
    const std::string l = t[3].str();
    std::smatch m;
    if (std::regex_match(l, m, set) || std::regex_match(l, m, get)) {
      EXPECT_EQ(m[2].str(), toHex(std::vector<uint8_t>{static_cast<uint8_t>(std::stoi(m[1].str()))}));
      ++count[l.substr(0, 3)];
    } else if (l.rfind("OPEN dev", 0) == 0 || l.rfind("CLOSE dev", 0) == 0) {
      ++count[l.substr(0, l.find(' '))];
    } else {
      ADD_FAILURE() << "malformed line: " << l;
    }
  }
  EXPECT_EQ(count["SET"], kThreads * kOps);
  EXPECT_EQ(count["GET"], kThreads * kOps);
  EXPECT_EQ(count["OPEN"], kThreads);
  EXPECT_EQ(count["CLOSE"], kThreads);
}

}  // namespace
}  // namespace qkal::platform
