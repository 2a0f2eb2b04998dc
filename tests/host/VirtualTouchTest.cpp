// The virtual-touch gesture in virtual time (a scripted clock releases the button and moves the
// pointer at given times), the touch thread over a paced virtual clock, and the availability rule.
#include "host/VirtualTouch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/desktop/TouchInjector.h"
#include "platform/lock/ProcessLock.h"

namespace qkal::host {
namespace {

using namespace std::chrono_literals;
using platform::FakeTouchInjector;
using platform::TouchPhase;
using Call = FakeTouchInjector::Call;

// Virtual time that runs a script after every sleep, so the button and the pointer change at
// fixed moments of the gesture.
class ScriptedClock final : public platform::Clock {
 public:
  int64_t nowMs() const override { return now_.load(); }
  void sleepMs(int64_t ms) override {
    now_.fetch_add(ms);
    if (onSleep) onSleep(now_.load());
  }
  std::function<void(int64_t)> onSleep;

 private:
  std::atomic<int64_t> now_{0};
};

struct Move {
  int64_t fromMs;
  PointerPoint at;
};

struct GestureCase {
  const char* name;
  int64_t releaseAtMs;
  std::vector<Move> pointer;  // where the pointer is from each time on (the first from 0)
  std::vector<Call> expected;
};

std::vector<Call> runScripted(const GestureCase& c) {
  ScriptedClock clock;
  FakeTouchInjector injector(clock);
  platform::InProcessLock owner;
  auto pointerAt = [&] {
    PointerPoint p{};
    for (const Move& m : c.pointer)
      if (m.fromMs <= clock.nowMs()) p = m.at;
    return p;
  };
  VirtualTouch touch(injector, clock, pointerAt, owner);
  clock.onSleep = [&](int64_t now) {
    if (now >= c.releaseAtMs) touch.setHeld(false);
  };
  touch.setHeld(true);
  touch.runGesture();
  return injector.calls();
}

TEST(VirtualTouchGesture, FollowsThePointerWhileHeld) {
  const std::vector<GestureCase> cases = {
      {"a press shorter than 16 ms: hover, down, up and leave at the first point, no drag",
       10,
       {{0, {10, 20}}, {8, {50, 60}}},
       {{TouchPhase::Hover, 10, 20, 0},
        {TouchPhase::Down, 10, 20, 8},
        {TouchPhase::Up, 10, 20, 16},
        {TouchPhase::Leave, 10, 20, 24}}},
      {"released just when the contact is down: still no drag",
       16,
       {{0, {3, 4}}},
       {{TouchPhase::Hover, 3, 4, 0},
        {TouchPhase::Down, 3, 4, 8},
        {TouchPhase::Up, 3, 4, 16},
        {TouchPhase::Leave, 3, 4, 24}}},
      {"held and moved: one drag per 8 ms at the new points, up and leave where the last drag was",
       36,
       {{0, {10, 20}}, {16, {11, 20}}, {24, {15, 25}}, {32, {30, 40}}, {40, {99, 99}}},
       {{TouchPhase::Hover, 10, 20, 0},
        {TouchPhase::Down, 10, 20, 8},
        {TouchPhase::Drag, 11, 20, 16},
        {TouchPhase::Drag, 15, 25, 24},
        {TouchPhase::Drag, 30, 40, 32},
        {TouchPhase::Up, 30, 40, 40},
        {TouchPhase::Leave, 30, 40, 48}}},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runScripted(c), c.expected);
  }
}

TEST(VirtualTouchGesture, HoldingStillDragsEvery8MsUntilReleased) {
  const std::vector<Call> calls = runScripted({"held 100 ms", 100, {{0, {7, 7}}}, {}});
  ASSERT_GE(calls.size(), 4u);
  std::vector<int64_t> drags;
  for (const Call& c : calls)
    if (c.phase == TouchPhase::Drag) drags.push_back(c.atMs);
  // Drags at 16, 24, ..., 96: the release at 100 is seen after the drag at 96.
  ASSERT_EQ(drags.size(), 11u);
  for (size_t i = 0; i < drags.size(); ++i) EXPECT_EQ(drags[i], 16 + 8 * static_cast<int64_t>(i));
  EXPECT_EQ(calls[calls.size() - 2], (Call{TouchPhase::Up, 7, 7, 104}));
  EXPECT_EQ(calls.back(), (Call{TouchPhase::Leave, 7, 7, 112}));
}

TEST(VirtualTouchGesture, NothingWhenTheButtonIsNotHeld) {
  ScriptedClock clock;
  FakeTouchInjector injector(clock);
  platform::InProcessLock owner;
  VirtualTouch touch(
      injector, clock,
      [] {
        return PointerPoint{1, 1};
      },
      owner);
  touch.runGesture();
  EXPECT_TRUE(injector.calls().empty());
  EXPECT_EQ(clock.nowMs(), 0);
}

// Virtual time that also lets real time pass a little, so a thread that drags while the button
// is held does not fill the memory before the test releases it.
class PacedClock final : public platform::Clock {
 public:
  int64_t nowMs() const override { return now_.load(); }
  void sleepMs(int64_t ms) override {
    now_.fetch_add(ms);
    std::this_thread::sleep_for(200us);
  }

 private:
  std::atomic<int64_t> now_{0};
};

bool waitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

size_t count(const std::vector<Call>& calls, TouchPhase phase) {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.phase == phase; }));
}
bool countOf(const std::vector<Call>& calls, TouchPhase phase, size_t atLeast) {
  return count(calls, phase) >= atLeast;
}

// Each gesture: hover, down, any drags, up, leave, in that order.
void expectWholeGestures(const std::vector<Call>& calls, size_t gestures) {
  size_t i = 0;
  for (size_t g = 0; g < gestures; ++g) {
    SCOPED_TRACE("gesture " + std::to_string(g));
    ASSERT_LT(i + 3, calls.size());
    EXPECT_EQ(calls[i++].phase, TouchPhase::Hover);
    EXPECT_EQ(calls[i++].phase, TouchPhase::Down);
    while (i < calls.size() && calls[i].phase == TouchPhase::Drag) ++i;
    ASSERT_LT(i + 1, calls.size());
    EXPECT_EQ(calls[i++].phase, TouchPhase::Up);
    EXPECT_EQ(calls[i++].phase, TouchPhase::Leave);
  }
  EXPECT_EQ(i, calls.size());
}

TEST(VirtualTouchThread, EachPressBecomesOneGesture) {
  PacedClock clock;
  FakeTouchInjector injector(clock);
  platform::InProcessLock owner;
  VirtualTouch touch(
      injector, clock,
      [] {
        return PointerPoint{5, 6};
      },
      owner);
  ASSERT_EQ(touch.start(), TouchState::Running);
  for (size_t press = 1; press <= 2; ++press) {
    const size_t dragsBefore = count(injector.calls(), TouchPhase::Drag);
    touch.setHeld(true);
    ASSERT_TRUE(waitFor([&] { return countOf(injector.calls(), TouchPhase::Drag, dragsBefore + 1); }));
    touch.setHeld(false);
    ASSERT_TRUE(waitFor([&] { return countOf(injector.calls(), TouchPhase::Leave, press); }));
  }
  touch.stop();
  EXPECT_EQ(touch.state(), TouchState::Ended);
  expectWholeGestures(injector.calls(), 2);
}

TEST(VirtualTouchThread, StopLiftsAHeldContact) {
  PacedClock clock;
  FakeTouchInjector injector(clock);
  platform::InProcessLock owner;
  VirtualTouch touch(
      injector, clock,
      [] {
        return PointerPoint{5, 6};
      },
      owner);
  ASSERT_EQ(touch.start(), TouchState::Running);
  touch.setHeld(true);
  ASSERT_TRUE(waitFor([&] { return countOf(injector.calls(), TouchPhase::Drag, 1); }));
  touch.stop();  // the button is still held
  expectWholeGestures(injector.calls(), 1);
}

TEST(VirtualTouchThread, DoesNotRunWithoutADeviceOrWhenAnotherProcessOwnsTheTouch) {
  PacedClock clock;
  platform::InProcessLock owner;
  {
    FakeTouchInjector injector(clock);
    injector.present = false;
    VirtualTouch touch(
        injector, clock, [] { return PointerPoint{}; }, owner);
    EXPECT_EQ(touch.start(), TouchState::Unavailable);
  }
  {
    FakeTouchInjector injector(clock);
    ASSERT_TRUE(owner.try_lock());  // held by "another process"
    std::thread([&] {
      VirtualTouch touch(
          injector, clock, [] { return PointerPoint{}; }, owner);
      EXPECT_EQ(touch.start(), TouchState::OwnedElsewhere);
      touch.setHeld(true);
      std::this_thread::sleep_for(20ms);
      touch.stop();
    }).join();
    owner.unlock();
    EXPECT_TRUE(injector.calls().empty());
  }
}

TEST(VirtualTouchAvailability, NeedsADeviceAndTheSettingNotOff) {
  EXPECT_TRUE(touchAvailable(true, 1));
  EXPECT_TRUE(touchAvailable(true, 2));
  EXPECT_FALSE(touchAvailable(true, 0));
  EXPECT_FALSE(touchAvailable(false, 1));
  EXPECT_EQ(startMenuVisible.load(), 0);
}

}  // namespace
}  // namespace qkal::host
