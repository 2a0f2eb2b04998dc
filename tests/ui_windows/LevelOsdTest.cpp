// The level on-screen display: the fade in, the restart and the fade out.
#include <gtest/gtest.h>

#include "ui/LevelOsd.h"

namespace qkal::ui::testing {
namespace {

TEST(LevelOsd, ShowsFadesAndRestartsWithoutFlicker) {
  LevelOsd osd;
  osd.setRunning(false);
  LevelOsd::Shown values;
  values.level = 2;
  osd.showChange(LevelOsd::Change::Level, values);
  EXPECT_EQ(osd.countdown(), LevelOsd::kDisplaySteps);
  // Fades in by 25 per step up to 255.
  for (int i = 0; i < 11; ++i) osd.step();
  EXPECT_EQ(osd.fade(), 255);
  EXPECT_TRUE(osd.isVisible());
  // 500 ms (25 steps) into the display a second change restarts the countdown.
  for (int i = 0; i < 14; ++i) osd.step();
  osd.showChange(LevelOsd::Change::Profile, values);
  EXPECT_EQ(osd.countdown(), LevelOsd::kDisplaySteps);
  EXPECT_EQ(osd.changes(), LevelOsd::Change::Level | LevelOsd::Change::Profile);
  int hiddenSteps = 0;
  for (int i = 0; i < LevelOsd::kDisplaySteps; ++i) {
    osd.step();
    if (!osd.isVisible()) ++hiddenSteps;
  }
  EXPECT_EQ(hiddenSteps, 0);
  EXPECT_EQ(osd.fade(), 255);
  // Then it fades out (11 steps) and hides, forgetting what changed.
  for (int i = 0; i < 11; ++i) osd.step();
  EXPECT_EQ(osd.fade(), 0);
  EXPECT_TRUE(osd.isVisible());
  osd.step();
  EXPECT_FALSE(osd.isVisible());
  EXPECT_EQ(osd.changes(), LevelOsd::Changes{});
}

// The notification form of the display says what the window would: the level and its values
// with the angle snapping when the mouse reported it, the profile's name, the wheel hint.
TEST(LevelOsd, TextOfANotificationSaysWhatChanged) {
  LevelOsd::Shown shown;
  shown.level = 1;
  shown.x = 32;
  shown.y = 16;
  shown.profile = 2;
  shown.profileName = QStringLiteral("Game");
  struct Case {
    LevelOsd::Changes changes;
    int angleSnapping;
    const char* summary;
    const char* body;
  };
  const Case cases[] = {
      {LevelOsd::Change::Level, -1, "Lv.2", "X 1600   Y 800"},
      {LevelOsd::Change::Level, 1, "Lv.2", "X 1600   Y 800\nAngle snapping: ON"},
      {LevelOsd::Change::Profile, 0, "Game", ""},
      {LevelOsd::Change::Level | LevelOsd::Change::Profile | LevelOsd::Change::Hint, 0, "Lv.2  Game",
       "X 1600   Y 800\nAngle snapping: OFF\nScroll to change DPI"},
  };
  for (const Case& c : cases) {
    shown.angleSnapping = c.angleSnapping;
    const LevelOsdText text = levelOsdText(c.changes, shown);
    EXPECT_EQ(text.summary, QString::fromUtf8(c.summary)) << c.body;
    EXPECT_EQ(text.body, QString::fromUtf8(c.body)) << c.summary;
  }
}

}  // namespace
}  // namespace qkal::ui::testing
