// The level on-screen display: the fade in, the restart and the fade out.
#include <gtest/gtest.h>

#include "ui/CDispDlg.h"

namespace qkal::ui::testing {
namespace {

TEST(CDispDlgFade, ShowsFadesAndRestartsWithoutFlicker) {
    CDispDlg osd;
    osd.setRunning(false);
    CDispDlg::Shown values;
    values.level = 2;
    osd.showChange(CDispDlg::kLevel, values);
    EXPECT_EQ(osd.countdown(), CDispDlg::kDisplaySteps);
    // Fades in by 25 per step up to 255.
    for (int i = 0; i < 11; ++i) osd.step();
    EXPECT_EQ(osd.fade(), 255);
    EXPECT_TRUE(osd.isVisible());
    // 500 ms (25 steps) into the display a second change restarts the countdown.
    for (int i = 0; i < 14; ++i) osd.step();
    osd.showChange(CDispDlg::kProfile, values);
    EXPECT_EQ(osd.countdown(), CDispDlg::kDisplaySteps);
    EXPECT_EQ(osd.changeBits(), CDispDlg::kLevel | CDispDlg::kProfile);
    int hiddenSteps = 0;
    for (int i = 0; i < CDispDlg::kDisplaySteps; ++i) {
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
    EXPECT_EQ(osd.changeBits(), 0);
}

}  // namespace
}  // namespace qkal::ui::testing
