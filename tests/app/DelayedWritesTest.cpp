// The delayed write-backs on their own: each kind waits for its own quiet time, a new change
// restarts it, and a flush writes exactly the pending ones at once, in a fixed order.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <string>
#include <vector>

#include "WaitUntil.h"
#include "app/DelayedWrites.h"

namespace qkal::app {
namespace {

using testing::waitUntil;

struct Recorder {
  std::vector<std::string> written;
  bool deviceCurrent = true;
  DelayedWrites writes{[this](QString what, DelayedWrites::Op) { written.push_back(what.toStdString()); },
                       [this] { return deviceCurrent; }};
};

void runEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(DelayedWrites, FlushWritesOnlyThePendingOnesInOrderAndLeavesNoneBehind) {
  Recorder r;
  r.writes.schedule(DelayedWrite::StoreSelection);
  r.writes.schedule(DelayedWrite::Levels);
  r.writes.schedule(DelayedWrite::ReportRate);
  EXPECT_TRUE(r.writes.pending(DelayedWrite::Levels));
  EXPECT_FALSE(r.writes.pending(DelayedWrite::LiftLevel));
  r.writes.flush();
  EXPECT_EQ(r.written,
            (std::vector<std::string>{"Writing the sensitivity", "Writing the report rate", "Storing the selection"}));
  for (auto w : {DelayedWrite::Levels, DelayedWrite::ReportRate, DelayedWrite::StoreSelection})
    EXPECT_FALSE(r.writes.pending(w));
  r.writes.flush();  // nothing pending: nothing written twice
  runEventsFor(400);
  EXPECT_EQ(r.written.size(), 3u);
}

TEST(DelayedWrites, ANewChangeRestartsTheWaitAndTheChangesGoOutOnce) {
  Recorder r;
  r.writes.schedule(DelayedWrite::Levels);  // 200 ms
  runEventsFor(120);
  r.writes.schedule(DelayedWrite::Levels);
  runEventsFor(120);  // 240 ms after the first change: it would have gone out without the restart
  EXPECT_TRUE(r.written.empty());
  ASSERT_TRUE(waitUntil([&] { return !r.writes.pending(DelayedWrite::Levels); }));
  runEventsFor(50);
  EXPECT_EQ(r.written, std::vector<std::string>{"Writing the sensitivity"});
}

TEST(DelayedWrites, AngleSnappingIsWrittenOnlyWhileAMouseIsLoaded) {
  Recorder r;
  r.deviceCurrent = false;
  r.writes.schedule(DelayedWrite::AngleSnapping);
  r.writes.flush();
  EXPECT_TRUE(r.written.empty());
  r.deviceCurrent = true;
  r.writes.schedule(DelayedWrite::AngleSnapping);
  r.writes.flush();
  EXPECT_EQ(r.written, std::vector<std::string>{"Writing angle snapping"});
}

}  // namespace
}  // namespace qkal::app
