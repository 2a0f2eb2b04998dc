// The scroll worker against the fake injector: steps gathered before and during a delivery, an
// amount that cancels out, the quit path, the desktop-wide owner lock and concurrent producers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "host/HorizontalScroll.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::host {
namespace {

using namespace std::chrono_literals;
using platform::FakeScrollInjector;

// Holds the worker inside its first delivery until release().
class Gate {
 public:
  void install(FakeScrollInjector& injector) {
    injector.setHook([this] {
      std::unique_lock lock(m_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
    });
  }
  bool waitEntered() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 5s, [this] { return entered_; });
  }
  void release() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
};

TEST(HorizontalScroll, TwoTiltsBeforeTheWorkerRunsAreDeliveredAsTwoStepsRight) {
  FakeScrollInjector injector;
  platform::InProcessLock owner;
  HorizontalScroll scroll(injector, owner);
  scroll.add(1);
  scroll.add(1);
  ASSERT_EQ(scroll.start(), ScrollState::Running);
  ASSERT_TRUE(injector.waitForTotal(2, 5s));
  scroll.stop();
  EXPECT_EQ(injector.calls(), std::vector<int>{2});
}

TEST(HorizontalScroll, StepsAddedDuringADeliveryFollowInOneAndACancelledAmountDoesNothing) {
  FakeScrollInjector injector;
  platform::InProcessLock owner;
  Gate gate;
  gate.install(injector);
  HorizontalScroll scroll(injector, owner);
  ASSERT_EQ(scroll.start(), ScrollState::Running);

  scroll.add(-1);
  ASSERT_TRUE(gate.waitEntered());
  // The worker is busy delivering: these wake-ups come while it is not waiting.
  scroll.add(-1);
  scroll.add(-2);
  EXPECT_EQ(scroll.pending(), -3);
  gate.release();
  ASSERT_TRUE(injector.waitForTotal(-4, 5s));
  EXPECT_EQ(injector.calls(), (std::vector<int>{-1, -3}));

  // Left and right again before the worker looks: nothing to deliver, nothing injected.
  Gate second;
  second.install(injector);
  scroll.add(5);
  ASSERT_TRUE(second.waitEntered());
  scroll.add(2);
  scroll.add(-2);
  second.release();
  ASSERT_TRUE(injector.waitForTotal(1, 5s));
  scroll.stop();  // the worker wakes once more, finds 0 and ends
  EXPECT_EQ(injector.calls(), (std::vector<int>{-1, -3, 5}));
  EXPECT_EQ(scroll.pending(), 0);
}

TEST(HorizontalScroll, StopEndsTheWorkerReleasesTheOwnerAndLaterStepsAreDropped) {
  FakeScrollInjector injector;
  platform::InProcessLock owner;
  HorizontalScroll scroll(injector, owner);
  ASSERT_EQ(scroll.start(), ScrollState::Running);
  EXPECT_TRUE(owner.held());
  scroll.add(3);
  ASSERT_TRUE(injector.waitForTotal(3, 5s));
  scroll.stop();
  EXPECT_EQ(scroll.state(), ScrollState::Ended);
  EXPECT_FALSE(owner.held());
  scroll.add(4);
  EXPECT_EQ(scroll.pending(), 0);
  EXPECT_EQ(scroll.start(), ScrollState::Ended);  // no second life
  EXPECT_EQ(injector.calls(), std::vector<int>{3});
}

TEST(HorizontalScroll, StopBeforeStartAndStopTwiceAreHarmless) {
  FakeScrollInjector injector;
  platform::InProcessLock owner;
  {
    HorizontalScroll scroll(injector, owner);
    scroll.stop();
    EXPECT_EQ(scroll.state(), ScrollState::Ended);
    EXPECT_EQ(scroll.start(), ScrollState::Ended);
    scroll.stop();
  }
  EXPECT_EQ(owner.acquisitions(), 0u);
  EXPECT_TRUE(injector.calls().empty());
}

TEST(HorizontalScroll, OnlyOneOwnerPerDesktopAndNoneWithoutAnInjector) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qkal-scroll-owner-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  platform::FileProcessLock firstLock(kScrollOwnerLockName, dir.string());
  platform::FileProcessLock secondLock(kScrollOwnerLockName, dir.string());  // as another process would
  FakeScrollInjector first, second;
  {
    HorizontalScroll owner(first, firstLock);
    ASSERT_EQ(owner.start(), ScrollState::Running);
    HorizontalScroll other(second, secondLock);
    EXPECT_EQ(other.start(), ScrollState::OwnedElsewhere);
    other.add(2);
    EXPECT_EQ(other.pending(), 0);
    owner.add(1);
    ASSERT_TRUE(first.waitForTotal(1, 5s));
    EXPECT_TRUE(second.calls().empty());
  }
  // The owner ended: the next one may take over.
  HorizontalScroll next(second, secondLock);
  EXPECT_EQ(next.start(), ScrollState::Running);
  next.stop();

  FakeScrollInjector none;
  none.present = false;
  platform::InProcessLock unused;
  HorizontalScroll noDesktop(none, unused);
  EXPECT_EQ(noDesktop.start(), ScrollState::Unavailable);
  noDesktop.add(1);
  EXPECT_EQ(noDesktop.pending(), 0);
  EXPECT_EQ(unused.acquisitions(), 0u);
  fs::remove_all(dir);
}

TEST(HorizontalScroll, ConcurrentProducersLoseNoStep) {
  FakeScrollInjector injector;
  platform::InProcessLock owner;
  HorizontalScroll scroll(injector, owner);
  ASSERT_EQ(scroll.start(), ScrollState::Running);
  constexpr int kThreads = 4, kAdds = 20000;
  const int pattern[] = {1, 2, -1, 3, -2};
  long expected = 0;
  for (int i = 0; i < kAdds; ++i) expected += pattern[i % 5];
  expected *= kThreads;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) scroll.add(pattern[i % 5]);
    });
  for (auto& p : producers) p.join();
  ASSERT_TRUE(injector.waitForTotal(expected, 10s)) << "delivered " << injector.total() << " of " << expected;
  scroll.stop();
  EXPECT_EQ(injector.total(), expected);
  EXPECT_EQ(scroll.pending(), 0);
}

TEST(HorizontalScroll, AFailedDeliveryIsCountedAndTheWorkerGoesOn) {
  FakeScrollInjector injector;
  injector.failing = true;
  platform::InProcessLock owner;
  HorizontalScroll scroll(injector, owner);
  ASSERT_EQ(scroll.start(), ScrollState::Running);
  scroll.add(1);
  ASSERT_TRUE(injector.waitForTotal(1, 5s));
  injector.failing = false;
  scroll.add(1);
  ASSERT_TRUE(injector.waitForTotal(2, 5s));
  scroll.stop();
  EXPECT_EQ(scroll.failedDeliveries(), 1u);
}

}  // namespace
}  // namespace qkal::host
