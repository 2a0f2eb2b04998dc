// The UI face read on a thread of its own, and the window's wait for it.
#include <gtest/gtest.h>

#include "WaitUntil.h"
#include "app/UiFaceReader.h"
#include "ui/MainWindow.h"
#include "ui/skin/UiFonts.h"

namespace qkal::app {
namespace {

TEST(UiFaceReader, EndsTheWindowsWaitOnceTheFaceIsRead) {
  ui::MainWindow window;
  window.setWaitingForFace(true);
  UiFaceReader reader(window);
  EXPECT_FALSE(reader.started());
  reader.start();
  reader.start();  // once
  EXPECT_TRUE(reader.started());
  ASSERT_TRUE(testing::waitUntil([&] { return !window.waitingForFace(); }));
  EXPECT_FALSE(ui::uiFonts().faceName().isEmpty());
}

// A reader ended before its window saw the end of the wait (the program quit at once) waits for
// its thread; the call it queued goes with the window.
TEST(UiFaceReader, EndedBeforeItsWindowLeavesNothingBehind) {
  for (int i = 0; i < 3; ++i) {
    ui::MainWindow window;
    window.setWaitingForFace(true);
    {
      UiFaceReader reader(window);
      reader.start();
    }
    EXPECT_TRUE(window.waitingForFace());
  }
}

}  // namespace
}  // namespace qkal::app
