// The X11 capture against a private Xvfb, typed into and clicked with XTest from another
// connection (another client has the input, as when the editor is not in front). Run once with
// the capture linked in and once through the module that qkalctl loads at run time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "XTestTypist.h"
#include "base/Hex.h"
#include "host/XvfbServer.h"
#include "macro/CaptureInput.h"
#include "platform/input/CaptureChoice.h"
#include "platform/input/x11/X11InputCapture.h"

namespace qkal::platform {
namespace {

// One instruction as hex digits without blanks ("83e4").
std::string compactHex(const macro::MacroItem& item) {
  std::string hex = toHex(item.bytes());
  std::erase(hex, ' ');
  return hex;
}

using Kind = InputEvent::Kind;

class Collector {
 public:
  InputCapture::Sink sink() {
    return [this](const InputEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    };
  }
  // Waits until `count` events other than pointer movement arrived.
  bool waitForInput(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return inputCount() >= count; });
  }
  std::vector<InputEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return inputCount();
  }

 private:
  size_t inputCount() const {
    size_t n = 0;
    for (const auto& e : events_) n += e.kind != Kind::Motion;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
};

std::unique_ptr<InputCapture> makeCapture(bool throughModule, const std::string& display, Clock& clock,
                                          std::string& error) {
  return throughModule ? loadX11InputCapture(display, clock, error) : makeX11InputCapture(display, clock, error);
}

class X11Capture : public ::testing::TestWithParam<bool> {};

TEST_P(X11Capture, XTestInputArrivesAsTheRecorderExpects) {
  test::XvfbServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  SystemClock clock;
  std::string error;
  auto capture = makeCapture(GetParam(), server.name(), clock, error);
  ASSERT_TRUE(capture) << error;
  EXPECT_EQ(capture->backendName(), "x11");
  EXPECT_TRUE(capture->global());

  Collector collector;
  ASSERT_TRUE(capture->start(collector.sink())) << capture->error();

  test::XTestTypist typist(server.name());
  ASSERT_TRUE(typist.connected());
  typist.moveTo(120, 80);
  typist.tapKey(97 + 8);   // Right Ctrl
  typist.tapKey(103 + 8);  // Up
  typist.tapKey(119 + 8);  // Pause
  typist.tapKey(30 + 8);   // A
  typist.click(1);         // left
  typist.click(4);         // wheel away from the user
  typist.click(5);         // wheel towards the user
  typist.click(8);         // back
  typist.click(9);         // forward
  typist.click(3);         // right
  typist.click(6);         // horizontal wheel: no instruction for it
  typist.sync();

  ASSERT_TRUE(collector.waitForInput(18)) << "only " << collector.count() << " events arrived";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more may come
  const auto events = collector.events();

  std::vector<InputEvent> input;
  bool movedThere = false;
  int64_t lastTime = 0;
  for (const auto& e : events) {
    EXPECT_GE(e.timeMs, lastTime);
    lastTime = e.timeMs;
    if (e.kind == Kind::Motion)
      movedThere = movedThere || (e.x == 120 && e.y == 80);
    else
      input.push_back(e);
  }
  EXPECT_TRUE(movedThere);
  ASSERT_EQ(input.size(), 18u);

  struct Expected {
    uint16_t scanCode;
    ScanPrefix prefix;
    uint16_t virtualKey;
  };
  const Expected keys[] = {
      {0x1D, ScanPrefix::E0, 0}, {0x48, ScanPrefix::E0, 0}, {0x1D, ScanPrefix::E1, 0x13}, {0x1E, ScanPrefix::None, 0}};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(input[i].kind, Kind::Key);
    EXPECT_EQ(input[i].down, i % 2 == 0);
    EXPECT_EQ(input[i].scanCode, keys[i / 2].scanCode);
    EXPECT_EQ(input[i].prefix, keys[i / 2].prefix);
    EXPECT_EQ(input[i].virtualKey, keys[i / 2].virtualKey);
  }
  for (size_t i = 8; i < input.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(input[i].positionKnown);
    EXPECT_EQ(input[i].x, 120);
    EXPECT_EQ(input[i].y, 80);
  }
  EXPECT_EQ(input[10].kind, Kind::Wheel);
  EXPECT_EQ(input[10].wheelDelta, kWheelNotch);
  EXPECT_EQ(input[11].wheelDelta, -kWheelNotch);

  // Through the adapter into a recorder that keeps click positions and no waits.
  macro::RecorderOptions options;
  options.recordDelays = false;
  options.recordClickPositions = true;
  macro::Recorder recorder(options);
  recorder.startRecording();
  std::string hex;
  for (const auto& e : events)
    for (const auto& item : macro::FeedRecorder(recorder, e).append) hex += (hex.empty() ? "" : " ") + compactHex(item);
  EXPECT_EQ(hex, "83e4 84e4 8352 8452 8348 8448 8304 8404 c078005000 21 41 61 7f 28 48 30 50 22 42");

  // Stopped, nothing arrives; started again, it does.
  capture->stop();
  const size_t before = collector.count();
  typist.tapKey(30 + 8);
  typist.sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(collector.count(), before);
  ASSERT_TRUE(capture->start(collector.sink()));
  typist.tapKey(30 + 8);
  typist.sync();
  EXPECT_TRUE(collector.waitForInput(before + 2));
}

TEST_P(X11Capture, MissingDisplayIsReportedWithItsName) {
  SystemClock clock;
  std::string error;
  auto capture = makeCapture(GetParam(), ":9731", clock, error);
  EXPECT_FALSE(capture);
  EXPECT_NE(error.find("cannot open the X display ':9731'"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(, X11Capture, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughModule" : "Linked"; });

}  // namespace
}  // namespace qkal::platform
