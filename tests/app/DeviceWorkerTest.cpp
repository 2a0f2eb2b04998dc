// The device worker: jobs run one after another in the order they were queued, finish() drops
// only the loads that have not started, and two quick level clicks end on the second level.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ControllerRig.h"
#include "app/DeviceWorker.h"
#include "ui/MainWindow.h"

namespace qkal::app {
namespace {

// A job that waits until the test opens the gate, and tells when it has started.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> entered;
  DeviceWorker::Job job(std::function<void()> then = {}) {
    return [this, then] {
      entered.set_value();
      opened.wait();
      if (then) then();
    };
  }
};

class Journal {
 public:
  DeviceWorker::Job note(int n) {
    return [this, n] {
      std::lock_guard lock(mutex_);
      ran_.push_back(n);
    };
  }
  std::vector<int> ran() const {
    std::lock_guard lock(mutex_);
    return ran_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> ran_;
};

TEST(DeviceWorker, RunsJobsFirstInFirstOutAndReportsTheLastOneWhenIdle) {
  DeviceWorker worker;
  std::atomic<uint64_t> idleAfter{0};
  std::atomic<int> idleCalls{0};
  worker.setIdleCallback([&](uint64_t n) {
    idleAfter = n;
    ++idleCalls;
  });
  Journal journal;
  Gate gate;
  EXPECT_EQ(worker.post(gate.job(journal.note(0))), 1u);
  gate.entered.get_future().wait();  // the rest queue up behind a running job
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(worker.post(journal.note(n), n % 3 != 0), static_cast<uint64_t>(n + 1));
  EXPECT_TRUE(worker.busy());
  gate.open.set_value();
  ASSERT_TRUE(worker.waitIdle(5000));
  std::vector<int> order(21);
  for (int n = 0; n <= 20; ++n) order[static_cast<size_t>(n)] = n;
  EXPECT_EQ(journal.ran(), order);
  EXPECT_EQ(idleAfter.load(), 21u);
  EXPECT_EQ(idleCalls.load(), 1);  // the queue ran dry once
  EXPECT_FALSE(worker.busy());
}

TEST(DeviceWorker, FinishDropsOnlyTheLoadsThatHaveNotStarted) {
  DeviceWorker worker;
  Journal journal;
  Gate gate;
  // A load that has started runs to its end; the queued loads are dropped, the write-backs run.
  worker.post(gate.job(journal.note(1)), false);
  gate.entered.get_future().wait();
  worker.post(journal.note(2), true);
  worker.post(journal.note(3), false);
  worker.post(journal.note(4), true);
  worker.post(journal.note(5), false);
  auto finished = std::async(std::launch::async, [&] { return worker.finish(5000); });
  // finish() waits for the running load: it cannot end while the gate is shut.
  EXPECT_FALSE(worker.finish(0));
  EXPECT_EQ(worker.post(journal.note(6), true), 0u) << "no job is accepted once finishing";
  gate.open.set_value();
  ASSERT_TRUE(finished.get());
  EXPECT_EQ(journal.ran(), (std::vector<int>{1, 2, 4}));
}

TEST(ControllerClicks, TwoQuickLevelClicksEndOnTheSecondLevel) {
  for (const char* devices : {"long64", "short9"}) {
    SCOPED_TRACE(devices);
    testing::ControllerRig rig(devices);
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    const int first = rig.model().currentLevel == 1 ? 2 : 1;
    const int second = first == 1 ? 3 : 0;
    emit rig.window().levelClicked(first);
    emit rig.window().levelClicked(second);
    EXPECT_EQ(rig.model().currentLevel, second);
    ASSERT_TRUE(rig.controller().settle(3000));
    EXPECT_EQ(rig.mouse(0).live().level, second);
    EXPECT_EQ(rig.model().currentLevel, second);
    EXPECT_EQ(rig.controller().workerSync().settings().currentLevel, second);
    // The persisted byte (address 2 on both generations) is the second level too.
    rig.quit();
    EXPECT_EQ(rig.mouse(0).memory()[0x02] & 7, second);
  }
}

}  // namespace
}  // namespace qkal::app
